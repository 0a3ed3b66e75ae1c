// veltrane-bench-extract: how fast records are taken out and what it costs in memory.
//
//   1. every file of a full 128-file TRD, in each form, into a new folder of real files (the best
//      and the median of 20 runs);
//   2. every block of a tape of a million blocks (and of 100,000 blocks of 4 KB, 400 MB in all),
//      raw and as TAP, through a target that only counts what it is given, with the process's
//      peak resident memory after the load and after the extraction: the difference is what the
//      extraction holds, whatever the number and size of the records written;
//   3. 20,000 blocks into a folder of real files, for the cost of the writer per file.
//
// Goals: the TRD well under a second; the peak memory of the extraction not growing with the bytes
// written (the tape's own records and the table of names aside).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Extract.h"
#include "ReportUnitError.h"
#include "SafeWriter.h"
#include "TapeGenerator.h"
#include "zxMedia.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS"); -1 where there is none.
long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string wanted = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(wanted, 0) == 0)
            return std::stol(line.substr(wanted.size()));
    }
    return -1;
}

extern "C" char** environ;

// Starts the peak anew from what is resident now (Linux's clear_refs); false where it cannot.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

class CountingTarget : public extraction::Target {
public:
    bool exists(const std::string&) override { return false; }
    bool write(const std::string&, const extraction::Bytes& bytes, bool) override
    {
        ++files;
        bytes_ += bytes.size();
        return true;
    }
    std::size_t files = 0;
    std::size_t bytes_ = 0;
};

bool load(const std::string& path, zxMedia::MediaState& media)
{
    return zxMedia::LoadImageFile(path, media) == zxMedia::LoadResult::Loaded;
}

void fullDisk(const fs::path& work)
{
    const std::string path = (work / "full.trd").string();
    const benchgen::Bytes disk = benchgen::makeFullDisk();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(disk.data()), static_cast<std::streamsize>(disk.size()));
    zxMedia::MediaState media;
    if (!load(path, media)) {
        std::printf("the full disk does not load\n");
        return;
    }
    std::printf("Every file of a 128-file TRD into a new folder (20 runs):\n");
    for (const extraction::Form form : {extraction::Form::Hobeta, extraction::Form::Raw, extraction::Form::Tap}) {
        std::vector<double> runs;
        std::size_t written = 0;
        for (int run = 0; run < 20; ++run) {
            const fs::path folderPath =
                work / ("disk-" + std::string(extraction::FormWord(form)) + std::to_string(run));
            const auto start = Clock::now();
            extraction::OutputFolder folder;
            folder.open(folderPath.string(), true);
            extraction::FolderTarget target(folder);
            extraction::Plan plan(media, extraction::Selection::everything(), form);
            written = extraction::Run(media, plan, target, {}).written;
            runs.push_back(msSince(start));
            fs::remove_all(folderPath);
        }
        std::sort(runs.begin(), runs.end());
        std::printf("  %-6s %3zu files: best %7.2f ms, median %7.2f ms\n", extraction::FormWord(form), written,
                    runs.front(), runs[runs.size() / 2]);
    }
}

// In a process of its own, so that nothing but the load and the extraction is resident: loads the
// tape, then takes every block out in the form through a counting target, and prints the peak
// resident memory after the load and during the extraction.
int measureTape(const std::string& path, const std::string& formWord)
{
    extraction::Form form = extraction::Form::Raw;
    zxMedia::MediaState media;
    if (!extraction::ParseFormWord(formWord, form) || !load(path, media))
        return 1;
    malloc_trim(0);
    const bool reset = resetPeak();
    const long loaded = statusKiB(reset ? "VmHWM" : "VmRSS");
    const auto start = Clock::now();
    CountingTarget target;
    extraction::Plan plan(media, extraction::Selection::everything(), form);
    extraction::Run(media, plan, target, {});
    const double ms = msSince(start);
    const long peak = statusKiB("VmHWM");
    std::printf("  %-4s %8zu files, %7.1f MB written in %5.0f ms; peak resident %6.1f MiB loaded, %6.1f MiB "
                "extracting (+%.1f MiB, %.1f bytes a file)%s\n",
                formWord.c_str(), target.files, static_cast<double>(target.bytes_) / 1e6, ms,
                static_cast<double>(loaded) / 1024, static_cast<double>(peak) / 1024,
                static_cast<double>(peak - loaded) / 1024,
                target.files ? static_cast<double>(peak - loaded) * 1024 / static_cast<double>(target.files) : 0.0,
                reset ? "" : " (the peak could not be reset: the load's counts too)");
    return 0;
}

void bigTape(const fs::path& work, const char* label, const benchgen::Bytes& bytes)
{
    const std::string path = (work / "big.tap").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::printf("%s (%.1f MB), every block through a counting target, each run a process of its own:\n", label,
                static_cast<double>(bytes.size()) / 1e6);
    std::fflush(stdout);
    for (const char* form : {"raw", "tap"}) {
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string option = "--tape";
        std::string tape = path;
        std::string word = form;
        char* argv[] = {self.data(), option.data(), tape.data(), word.data(), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("  %s: the measuring process failed\n", form);
    }
    fs::remove(path);
}

// 100,000 blocks of 4 KB: the same count of names as a tape of 100,000 small blocks, 400 MB to write.
benchgen::Bytes largeBlocks(std::size_t blocks)
{
    imagebuilders::TapeBuilder tape;
    for (std::size_t i = 0; i < blocks; ++i)
        tape.data(4096);
    return tape.tap();
}

void realFiles(const fs::path& work)
{
    const std::string path = (work / "files.tap").string();
    const benchgen::Bytes bytes = benchgen::makeTape(20000);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    zxMedia::MediaState media;
    if (!load(path, media))
        return;
    const fs::path folderPath = work / "files";
    const auto start = Clock::now();
    extraction::OutputFolder folder;
    folder.open(folderPath.string(), true);
    extraction::FolderTarget target(folder);
    extraction::Plan plan(media, extraction::Selection::everything(), extraction::Form::Raw);
    const std::size_t written = extraction::Run(media, plan, target, {}).written;
    const double ms = msSince(start);
    std::printf("20,000 blocks into a folder of real files: %zu files in %.0f ms, %.1f us a file\n", written, ms,
                ms * 1000 / static_cast<double>(written ? written : 1));
    fs::remove_all(folderPath);
}

} // namespace

int main(int argc, char** argv)
{
    veltrane::SilentReportSink silent;
    veltrane::ScopedReportSink guard(silent);
    if (argc == 4 && std::string(argv[1]) == "--tape")
        return measureTape(argv[2], argv[3]);
    imagebuilders::TempDir work;
    fullDisk(work.path());
    bigTape(work.path(), "A tape of 1,000,000 blocks", benchgen::makeTape(1000000));
    bigTape(work.path(), "A tape of 100,000 blocks of 4 KB", largeBlocks(100000));
    realFiles(work.path());
    return 0;
}
