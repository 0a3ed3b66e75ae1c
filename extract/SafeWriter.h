#pragma once
// Writing extracted files into one folder, and nowhere else: each file is made new under a
// temporary name inside the folder (never through a symlink, never over a file that is there), its
// bytes written, and then renamed to its name, so that a name is never seen half written; an
// existing file is replaced only when asked, and never when it is the image being read. A write
// that fails leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ExtractReports.h"

namespace extraction {

// Which file a path names, whatever the path: its device and inode (volume serial and file index
// on Windows). Unknown for a path that names nothing.
struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity& other) const
    {
        return known && other.known && device == other.device && inode == other.inode;
    }
};
FileIdentity IdentityOf(const std::string& hostPath);

// A host name of the user's (the last part of an -o path) as the UTF-8 that names are kept in.
std::string HostNameToUtf8(const std::string& hostName);

class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Opens the folder (host text), made first when `create` is set and it does not exist (its
    // parent must). False after a report.
    bool open(const std::string& hostPath, bool create = false);
    bool isOpen() const;
    const std::string& path() const { return m_path; }

    // No file that is this one is ever replaced (the image the files come from).
    void protect(const FileIdentity& identity) { m_protected = identity; }

    enum class Entry { None, File, Other }; // Other: a folder, a device ... anything not replaced
    // What the folder holds under the UTF-8 name; a symlink counts as a File, not followed.
    Entry entry(const std::string& name) const;

    // The path of name inside the folder, in host text, for reports and listings.
    std::string pathOf(const std::string& name) const;

    // Writes the bytes as the file `name` (UTF-8, one component). False after a report: the name
    // exists and replace is false, it is the protected file or no file, or creating, writing or
    // renaming failed; then no trace of the file is left.
    bool write(const std::string& name, const std::uint8_t* data, std::size_t size, bool replace);

    // How many writes were refused because their name was taken and nothing was to be replaced.
    std::size_t refusedAsTaken() const { return m_refusedAsTaken; }

private:
    bool refuseTaken(const std::string& name);
    bool fail(std::uint16_t id, const std::string& callerText) const;
    bool failWith(std::uint16_t id, const std::string& name, int error) const;

    std::string m_path;
    FileIdentity m_protected;
#ifdef _WIN32
    std::wstring m_wide; // the folder, with a separator at its end
#else
    int m_fd = -1;
#endif
    unsigned m_serial = 0; // makes the temporary names of one folder differ
    std::size_t m_refusedAsTaken = 0;
};

} // namespace extraction
