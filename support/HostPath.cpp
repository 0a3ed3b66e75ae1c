/*
 * Cuts a path string at its last folder delimiter without asking the file system. The public
 * functions find that place through lastDelimiter, so the PathRules passed in decide what counts
 * as a delimiter.
 */
#include "HostPath.h"

namespace veltrane {

namespace {

std::size_t lastDelimiter(std::string_view path, PathRules rules)
{
    return path.find_last_of(rules == PathRules::Windows ? std::string_view("\\/:") : std::string_view("/"));
}

bool endsFolder(char c, PathRules rules) { return c == '/' || (rules == PathRules::Windows && c == '\\'); }

} // namespace

HostPathParts SplitHostPath(std::string_view path, PathRules rules)
{
    HostPathParts parts;
    const std::size_t last = lastDelimiter(path, rules);
    if (last == std::string_view::npos) {
        parts.name = std::string(path);
    } else {
        parts.name = std::string(path.substr(last + 1));
        // A root keeps its delimiter ("C:\", "\", "/", "//"); any other folder drops it ("C:\GAMES").
        std::size_t locationLength = last;
        // "C:\GAMES\A.TRD" is cut at 8, leaving "C:\GAMES"; "C:\A.TRD" is cut at 2, after a colon,
        // so 3 characters stay. Testing last == 0 first keeps path[last - 1] in range.
        if (!endsFolder(path[last], rules) || last == 0 || path[last - 1] == ':' || endsFolder(path[last - 1], rules))
            locationLength = last + 1;
        parts.location = std::string(path.substr(0, locationLength));
    }
    // The name keeps its extension too; ".profile" is all extension.
    const std::size_t dot = parts.name.rfind('.');
    if (dot != std::string::npos)
        parts.extension = parts.name.substr(dot);
    return parts;
}

std::string FileNamePart(std::string_view path, PathRules rules)
{
    const std::size_t last = lastDelimiter(path, rules);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string FolderPrefix(std::string_view path, PathRules rules)
{
    const std::size_t last = lastDelimiter(path, rules);
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string LowerExtension(std::string_view path, PathRules rules)
{
    const std::string name = FileNamePart(path, rules);
    // Searched in the name alone, so the dot of a folder such as "v1.2/GAME" is not taken for an
    // extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

} // namespace veltrane
