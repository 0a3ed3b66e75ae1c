#pragma once
// The parts of a host path: its file name, the extension of that name, and its folder.
#include <string>
#include <string_view>

namespace veltrane {

// Which characters end a folder: Windows has "\", "/" and the drive colon, POSIX only "/", so that
// "12:30.tap" or "a\b.trd" is a whole file name there.
enum class PathRules { Windows, Posix };
#ifdef _WIN32
inline constexpr PathRules NativePathRules = PathRules::Windows;
#else
inline constexpr PathRules NativePathRules = PathRules::Posix;
#endif

struct HostPathParts {
    std::string name;      // file-name part: after the last folder delimiter
    std::string extension; // of the name, from its last "." on, as written; empty without a dot
    std::string location;  // the folder; keeps its delimiter only for a root ("C:\", "/", "C:")
};
HostPathParts SplitHostPath(std::string_view path, PathRules rules = NativePathRules);

// The file-name part alone.
std::string FileNamePart(std::string_view path, PathRules rules = NativePathRules);

// Everything up to and including the last folder delimiter ("" when there is none): the prefix
// that names a file in the same folder.
std::string FolderPrefix(std::string_view path, PathRules rules = NativePathRules);

// The extension of the file-name part with ASCII letters lower-cased: ".trd" for "GAME.TRD".
std::string LowerExtension(std::string_view path, PathRules rules = NativePathRules);

} // namespace veltrane
