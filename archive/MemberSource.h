#pragma once
// The files a member is inflated into, and the bytes of one as the source of a file stream. Not
// part of the interface.
#include <cstdint>
#include <string>

#include "FileStreaming.h"

namespace Archive::detail {

// An open descriptor, closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset();

private:
    int m_fd = -1;
};

// The two files a member may be inflated into, both unnamed and writable by the archive reader
// only: one in memory for a member that says it is small, one in the temporary folder for any
// other (both in the temporary folder where the system has no file in memory). Nothing is ever
// written next to the archive.
struct MemberFiles {
    Descriptor small;
    Descriptor large;
};

// Makes both files; false after a report (the temporary folder and the system's reason).
bool MakeMemberFiles(MemberFiles& files);

// The unnamed file of systems without memfd and O_TMPFILE, and of those whose calls fail: a new
// file that mkstemp makes in `folder`, read-write, close-on-exec, whose name is unlinked before it
// is returned, so that it is gone with its descriptor. Empty, with errno set, when it cannot be
// made or its name cannot be taken away.
Descriptor MakeUnlinkedFile(const std::string& folder);

// A member's bytes in one of those files, read at offsets; its facts are the archive file's.
class MemberSource : public FileStreaming::StreamSource {
public:
    MemberSource(Descriptor file, const FileStreaming::TFileInformation& information);

    std::int64_t readAt(std::int64_t offset, std::uint8_t* destination, std::int64_t count) override;
    bool information(FileStreaming::TFileInformation& info) override;

private:
    Descriptor m_file;
    FileStreaming::TFileInformation m_information;
};

} // namespace Archive::detail
