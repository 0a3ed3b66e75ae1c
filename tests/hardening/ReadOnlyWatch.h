#pragma once
// Evidence that an image file was only read: its bytes and its status before and after, and the
// kernel's own record (inotify) of anything written, closed after writing, re-attributed, created,
// removed or renamed at the file or in its folder meanwhile. Works as root too, where 0444
// stops nobody.
#include <string>
#include <vector>

#include <sys/stat.h>

namespace hardening {

struct FileSnapshot {
    std::vector<unsigned char> bytes;
    struct stat status {};
};

// Reads the whole file and its status; throws std::runtime_error when it cannot.
FileSnapshot takeSnapshot(const std::string& path);

// Empty when the file is unchanged: bytes, size, inode, mode, modification and change times.
std::string compareSnapshots(const FileSnapshot& before, const FileSnapshot& after);

// Watches one file and its folder from construction on.
class WriteWatch {
public:
    explicit WriteWatch(const std::string& path);
    ~WriteWatch();
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    bool ok() const { return m_fd >= 0 && m_fileWatch >= 0 && m_folderWatch >= 0; }
    // Every writing event seen so far, one line each ("file: modified" ...).
    std::vector<std::string> writes();
    // The same, each after a new line and an indent, for a test's message; empty when none.
    std::string writesSeen();

private:
    int m_fd = -1;
    int m_fileWatch = -1;
    int m_folderWatch = -1;
};

} // namespace hardening
