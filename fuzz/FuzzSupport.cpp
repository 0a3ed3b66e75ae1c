/*
 * Gives the fuzz targets a real file to load from and a way to exercise the table. writeInput puts
 * the input into a scratch file, one per extension and process, and returns the path that
 * loadThroughFile takes; tableRows then builds the rows and cell texts of the loaded media. The
 * scratch files stay open in one shared map until exit. A failed file operation in writeInput
 * aborts the run.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace fuzzsupport {

namespace {

struct ScratchFile {
    std::string path;
    int fd = -1;
};

std::map<std::string, ScratchFile>& scratchFiles()
{
    static std::map<std::string, ScratchFile> files;
    return files;
}

void removeScratchFiles()
{
    for (auto& [extension, file] : scratchFiles()) {
        if (file.fd >= 0)
            ::close(file.fd);
        ::unlink(file.path.c_str());
    }
}

// /dev/shm keeps the writes in memory; a temp folder serves where it is missing.
std::string scratchFolder()
{
    if (::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

ScratchFile& scratchFor(const char* extension)
{
    auto& files = scratchFiles();
    auto found = files.find(extension);
    if (found != files.end())
        return found->second;
    // Registered after the map was constructed, so the handler runs before the map is destroyed.
    if (files.empty())
        std::atexit(removeScratchFiles);
    ScratchFile file;
    file.path = scratchFolder() + "/veltrane-fuzz-" + std::to_string(::getpid()) + extension;
    file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file.fd < 0) {
        std::perror(file.path.c_str());
        std::abort();
    }
    // A std::map never moves its elements, so this reference, and the path writeInput returns,
    // stay valid as other extensions are added.
    return files.emplace(extension, file).first->second;
}

} // namespace

const std::string& writeInput(const char* extension, const std::uint8_t* data, std::size_t size)
{
    ScratchFile& file = scratchFor(extension);
    // Emptied first, or a 10-byte input after a 100-byte one would keep 90 old bytes.
    if (::ftruncate(file.fd, 0) != 0) {
        std::perror("ftruncate");
        std::abort();
    }
    std::size_t done = 0;
    while (done < size) {
        // The explicit offset makes each input start at 0, wherever the last one ended.
        const ssize_t n = ::pwrite(file.fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) {
            std::perror("pwrite");
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
    return file.path;
}

bool loadThroughFile(const std::string& path, zxMedia::MediaState& media)
{
    return zxMedia::LoadImageFile(path, media) == zxMedia::LoadResult::Loaded;
}

std::vector<catalogue::CatalogueRow> tableRows(const zxMedia::MediaState& media, bool showErased)
{
    std::vector<catalogue::CatalogueRow> rows = catalogue::FillRows(media, showErased);
    for (const catalogue::CatalogueRow& row : rows)
        for (int column = 0; column <= catalogue::ColumnCount; ++column)
            (void)catalogue::CellText(media, row, column);
    return rows;
}

} // namespace fuzzsupport
