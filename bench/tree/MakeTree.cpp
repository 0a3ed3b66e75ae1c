// veltrane-mktree FOLDER COUNT SAMPLE...   writes a collection for scripts/bench-tree.sh: COUNT
// images, copies of the samples in turn, 100 to a folder and 100 folders to a folder above them
// (FOLDER/a00/b00/0000000-name), every tenth of them alone in a zip archive (deflated) in place
// of the bare file. Prints the images and archives it wrote.
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads each sample into memory once, then writes numbered copies from those buffers, so the loop
// in main never goes back to the source files. The running number alone decides an image's sample,
// its folder and whether writeZip packs it, so the same arguments give the same tree. The first
// failed read or write ends the run with status 1 and leaves what was already written.
struct Sample {
    std::string name;
    std::vector<char> bytes;
};

bool writeZip(const fs::path& path, const Sample& sample)
{
    archive* zip = archive_write_new();
    bool ok = archive_write_set_format_zip(zip) == ARCHIVE_OK &&
              archive_write_set_options(zip, "zip:compression=deflate") == ARCHIVE_OK &&
              archive_write_open_filename(zip, path.c_str()) == ARCHIVE_OK;
    if (ok) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, sample.name.c_str());
        // libarchive takes no more data for an entry than the size declared here, so it has to be
        // set before the header is written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(sample.bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        ok = archive_write_header(zip, entry) == ARCHIVE_OK &&
             archive_write_data(zip, sample.bytes.data(), sample.bytes.size()) ==
                 static_cast<la_ssize_t>(sample.bytes.size());
        archive_entry_free(entry);
    }
    // Closing writes the zip's central directory and can fail by itself. It stands before ok so
    // that it runs even after an earlier failure.
    ok = archive_write_close(zip) == ARCHIVE_OK && ok;
    archive_write_free(zip);
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: veltrane-mktree FOLDER COUNT SAMPLE...\n");
        return 2;
    }
    const fs::path root = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    std::vector<Sample> samples;
    for (int i = 3; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        Sample sample{fs::path(argv[i]).filename().string(),
                      std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
        // A file that does not open has failbit set but not eofbit, and is caught here.
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "veltrane-mktree: cannot read %s\n", argv[i]);
            return 1;
        }
        samples.push_back(std::move(sample));
    }
    long archives = 0;
    for (long i = 0; i < count; ++i) {
        // There is at least one sample by now, so the remainder is defined.
        const Sample& sample = samples[static_cast<std::size_t>(i) % samples.size()];
        char folder[64];
        // Image 12345 goes to a01/b23 as 0012345-name.
        std::snprintf(folder, sizeof folder, "a%02ld/b%02ld", i / 10000, i / 100 % 100);
        char number[32];
        std::snprintf(number, sizeof number, "%07ld-", i);
        const fs::path dir = root / folder;
        fs::create_directories(dir);
        const fs::path path = dir / (number + sample.name);
        // Images 9, 19, 29 and so on are zipped. With two samples those numbers are all odd, so
        // only the second sample is ever zipped.
        if (i % 10 == 9) {
            ++archives;
            if (!writeZip(path.string() + ".zip", sample)) {
                std::fprintf(stderr, "veltrane-mktree: cannot write %s.zip\n", path.c_str());
                return 1;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out.write(sample.bytes.data(), static_cast<std::streamsize>(sample.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "veltrane-mktree: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%ld images, %ld of them zipped\n", count, archives);
    return 0;
}
