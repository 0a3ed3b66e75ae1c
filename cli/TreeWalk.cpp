#include "TreeWalk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "HostPath.h"
#include "zxMedia.h"

namespace listing {

namespace {

namespace fs = std::filesystem;

enum class Found : unsigned char { Folder, File, Other };

struct FolderEntry {
    std::string name;
    Found found = Found::Other;
};

// A folder's contents at one level of the walk, and where the walk is in them.
struct Frame {
    std::string folder;
    std::vector<FolderEntry> entries;
    std::size_t next = 0;
};

std::string joined(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// What an entry is, from the type the folder gives with it where it can: only a symlink costs a
// look at what it leads to. A symlink to a folder is not followed, so no link makes a loop.
Found foundAs(const fs::directory_entry& entry)
{
    std::error_code error;
    if (entry.is_symlink(error))
        return fs::is_regular_file(entry.status(error)) ? Found::File : Found::Other;
    if (entry.is_directory(error))
        return Found::Folder;
    return entry.is_regular_file(error) ? Found::File : Found::Other;
}

// The folder's entries in byte order of their names. False with the system's reason when the
// folder cannot be read; a read that stops part-way keeps what it read.
bool readFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& reason)
{
    std::error_code error;
    fs::directory_iterator it(fs::path(folder), error);
    const fs::directory_iterator end;
    for (; !error && it != end; it.increment(error))
        entries.push_back(FolderEntry{it->path().filename().string(), foundAs(*it)});
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    if (!error)
        return true;
    reason = error.message();
    return false;
}

// Walks the folder given, depth first: a folder's entries in order, each folder among them in its
// place. False when `visit` asked to stop.
bool walkFolder(const std::string& root, const std::function<bool(WalkEntry&&)>& visit, std::size_t& passedOver)
{
    std::vector<Frame> frames;
    auto enter = [&](const std::string& folder) {
        Frame frame;
        frame.folder = folder;
        std::string reason;
        const bool read = readFolder(folder, frame.entries, reason);
        frames.push_back(std::move(frame));
        return read || visit(WalkEntry{WalkEntry::Kind::FolderFailed, folder, reason});
    };
    if (!enter(root))
        return false;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.entries.size()) {
            frames.pop_back();
            continue;
        }
        const FolderEntry& entry = frame.entries[frame.next++];
        const std::string path = joined(frame.folder, entry.name);
        switch (entry.found) {
        case Found::Folder:
            if (!enter(path))
                return false;
            break;
        case Found::File:
            if (!isListedName(entry.name)) {
                ++passedOver;
                break;
            }
            if (!visit(WalkEntry{WalkEntry::Kind::Path, path, {}}))
                return false;
            break;
        case Found::Other:
            ++passedOver;
            break;
        }
    }
    return true;
}

} // namespace

bool isListedName(std::string_view name)
{
    const std::string extension = veltrane::LowerExtension(name);
    if (extension.empty())
        return false;
    const zxMedia::ImageName image = zxMedia::ResolveImageName(name);
    if (image.format != nullptr)
        return true;
    if (!image.archive)
        return false;
    // A file compressed alone is an image when the name under the compressor's extension is one
    // (game.tap.gz, or a tar); notes.txt.gz is a compressed text, which a walk passes over.
    for (const std::string_view compressor : {".gz", ".bz2", ".xz"}) {
        if (extension == compressor)
            return isListedName(name.substr(0, name.size() - extension.size()));
    }
    return true;
}

void walkPaths(const std::vector<std::string>& paths, bool recursive, const std::function<bool(WalkEntry&&)>& visit,
               std::size_t& passedOver)
{
    for (const std::string& path : paths) {
        std::error_code error;
        if (recursive && fs::is_directory(fs::path(path), error)) {
            if (!walkFolder(path, visit, passedOver))
                return;
        } else if (!visit(WalkEntry{WalkEntry::Kind::Path, path, {}})) {
            return;
        }
    }
}

} // namespace listing
