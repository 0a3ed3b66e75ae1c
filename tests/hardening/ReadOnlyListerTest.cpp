// The lister never writes the image it lists: a read-only image of every kind keeps its bytes,
// its times and its folder after a plain and a JSON listing, a checksum pass, every view, and
// every record taken out in every form (and once more onto the image's own name, forced); and
// the archive reader it starts opens nothing for writing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ReadOnlyFixtures.h"
#include "ReadOnlyWatch.h"

extern char** environ;

namespace {

std::string listerPath()
{
    const char* binary = std::getenv("VELTRANE_BINARY_DIR");
    return binary && *binary ? std::string(binary) + "/bin/veltrane-ls" : std::string();
}

// Runs the lister with stdout and stderr in files of another folder; returns its exit status.
int runLister(const std::vector<std::string>& args, const std::string& out, const std::string& err)
{
    std::vector<std::string> all{listerPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The formats the lister opens, by the extensions of the sample files.
bool listerOpens(const std::filesystem::path& fileName)
{
    const std::string ext = fileName.extension().string();
    return ext == ".trd" || ext == ".fdi" || ext == ".tap" || ext == ".spc" || ext == ".scl" || ext == ".tzx";
}

class ReadOnlyLister : public ::testing::TestWithParam<hardening::ImageFixture> {};

TEST_P(ReadOnlyLister, ListingsChecksAndViewsLeaveTheImageUntouched)
{
    if (listerPath().empty())
        GTEST_SKIP() << "VELTRANE_BINARY_DIR is not set: run through ctest";
    ASSERT_EQ(::access(listerPath().c_str(), X_OK), 0) << listerPath() << " is not built";
    imagebuilders::TempDir images;
    imagebuilders::TempDir output;
    const std::string image = hardening::writeReadOnly(images, GetParam());
    ASSERT_FALSE(image.empty()) << "the image cannot be made read-only";
    const hardening::FileSnapshot before = hardening::takeSnapshot(image);
    hardening::WriteWatch watch(image);
    ASSERT_TRUE(watch.ok()) << "inotify is not available";

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{image}, std::vector<std::string>{"--json", image}}) {
        const std::string out = output.file("out.txt");
        const std::string err = output.file("err.txt");
        EXPECT_EQ(runLister(args, out, err), 0) << readText(err);
        EXPECT_FALSE(readText(out).empty());
    }
    // The checksum pass and the views read the image again; a view that does not fit its record
    // ends with status 1, which is not what is watched here.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--check", image}, std::vector<std::string>{"--hex", "0", image},
          std::vector<std::string>{"--basic", "1", image}, std::vector<std::string>{"--text", "0", image},
          std::vector<std::string>{"--screen", "1", image}, std::vector<std::string>{"--font", "0", image}}) {
        const int status = runLister(args, output.file("out.bin"), output.file("err.txt"));
        EXPECT_TRUE(status == 0 || status == 1) << args.front() << ": " << status;
    }

    for (const char* form : {"raw", "hobeta", "tap"}) {
        const int status = runLister({"--extract-all", output.file(form), "--as", form, image}, output.file("out.txt"),
                                     output.file("err.txt"));
        EXPECT_TRUE(status == 0 || status == 1) << form << ": " << status << " " << readText(output.file("err.txt"));
    }
    EXPECT_FALSE(readText(output.file("out.txt")).empty()) << "nothing was taken out";
    // Record 0 of a TZX may be a text, which holds no bytes: status 1 then.
    const int toStdout =
        runLister({"--extract", "0", "-o", "-", image}, output.file("out.bin"), output.file("err.txt"));
    EXPECT_TRUE(toStdout == 0 || toStdout == 1) << readText(output.file("err.txt"));
    EXPECT_EQ(
        runLister({"--extract", "0", "-o", image, "--force", image}, output.file("out.txt"), output.file("err.txt")),
        1);

    EXPECT_EQ(hardening::compareSnapshots(before, hardening::takeSnapshot(image)), "");
    const std::string writes = watch.writesSeen();
    EXPECT_TRUE(writes.empty()) << "writes seen:" << writes;
}

INSTANTIATE_TEST_SUITE_P(Images, ReadOnlyLister, ::testing::ValuesIn(hardening::fixturesAndSamples(listerOpens)),
                         [](const ::testing::TestParamInfo<hardening::ImageFixture>& param) {
                             return hardening::testName(param.param.fileName);
                         });

#if VELTRANE_WITH_ARCHIVES
// As the system sees their opens (strace follows the lister into the archive reader it starts):
// the lister and its reader open nothing for writing but the unnamed file that a member may be
// inflated into, and the reader opens nothing for writing at all. A zip's member says its size
// and goes into memory; a gz's does not, and goes into the temporary folder.
TEST(ReadOnlyArchiveReader, OpensNothingForWritingButTheUnnamedMemberFile)
{
    if (listerPath().empty())
        GTEST_SKIP() << "VELTRANE_BINARY_DIR is not set: run through ctest";
    if (std::system("command -v strace > /dev/null") != 0)
        GTEST_SKIP() << "strace is not installed";
    imagebuilders::TempDir images;
    imagebuilders::TempDir output;
    const imagebuilders::Bytes tape = imagebuilders::TapeBuilder().file("Dizzy", 300).tap();
    for (const std::string& archive :
         {images.write("game.zip", testsupport::makeArchive(testsupport::ArchiveFormat::Zip, {{"game.tap", tape}})),
          images.write("game.tap.gz", testsupport::makeArchive(testsupport::ArchiveFormat::Gz, {{"x", tape}}))}) {
        SCOPED_TRACE(archive);
        const std::string trace = output.file("trace.txt");
        // LeakSanitizer cannot run under ptrace: a sanitized build's leak check is left out here.
        const std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -e "
                                    "trace=open,openat,openat2,creat -o '" +
                                    trace + "' '" + listerPath() + "' --check '" + archive + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string opens = readText(trace);
        ASSERT_NE(opens.find("libarchive"), std::string::npos) << "the reader ran under the trace";
        std::istringstream lines(opens);
        std::string line;
        int unnamed = 0;
        while (std::getline(lines, line)) {
            const bool writes = line.find("O_WRONLY") != std::string::npos ||
                                line.find("O_RDWR") != std::string::npos || line.find("O_CREAT") != std::string::npos ||
                                line.find("O_TRUNC") != std::string::npos ||
                                line.find("O_APPEND") != std::string::npos || line.find("creat(") != std::string::npos;
            if (writes && line.find("O_TMPFILE") != std::string::npos)
                ++unnamed;
            else
                EXPECT_FALSE(writes) << line;
        }
        EXPECT_GE(unnamed, 1) << "the member's unnamed file";
    }
}
#endif

// The evidence itself: a write through another open (root ignores 0444) is seen both ways.
TEST(ReadOnlyEvidence, AWriteToTheImageIsSeen)
{
    imagebuilders::TempDir images;
    const std::string image = images.write("seen.tap", imagebuilders::Bytes(64, 1));
    ASSERT_EQ(::chmod(image.c_str(), 0644), 0);
    const hardening::FileSnapshot before = hardening::takeSnapshot(image);
    hardening::WriteWatch watch(image);
    ASSERT_TRUE(watch.ok());
    ::usleep(20000); // a coarse file-system clock must tick for the times to differ
    {
        const int fd = ::open(image.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const unsigned char byte = 2;
        ASSERT_EQ(::pwrite(fd, &byte, 1, 10), 1);
        ::close(fd);
    }
    EXPECT_NE(hardening::compareSnapshots(before, hardening::takeSnapshot(image)), "");
    EXPECT_FALSE(watch.writes().empty());
}

} // namespace
