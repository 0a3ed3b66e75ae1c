#pragma once
// The paths that a listing lists, in order: each path given, and with -r the images and archives
// of a folder given and of the folders inside it. The walk decides by names and file types alone
// and opens no file: what an image holds is the listing's business.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

struct WalkEntry {
    enum class Kind : unsigned char {
        Path,         // list it: a path given, or an image or an archive that the walk found
        FolderFailed, // a folder that could not be read (`reason` says why)
    };
    Kind kind = Kind::Path;
    std::string path;   // as the listing names it: the folder given, then the names below it
    std::string reason; // the system's words
};

// True for a file name whose extension names an image format or an archive. A name without an
// extension is no image in a walk (named alone it would be opened as an FDI).
bool isListedName(std::string_view name);

// Gives each entry to `visit` in the listing's order, until `visit` returns false. A path given is
// an entry as it is, unless it is a folder and `recursive` is set: the folder's entries are then
// taken in byte order of their names, a folder among them walked in its place. A symlink to a
// folder is not followed, and a file that isListedName does not name, a symlink that leads nowhere
// and anything that is no file are passed over, and counted into `passedOver`.
void walkPaths(const std::vector<std::string>& paths, bool recursive, const std::function<bool(WalkEntry&&)>& visit,
               std::size_t& passedOver);

} // namespace listing
