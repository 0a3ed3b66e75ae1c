/*
 * A member's inflated bytes served as a file stream's source: reads go to the descriptor it owns,
 * facts come from the copy taken at construction.
 */
#include "MemberSource.h"

#include <cerrno>

#include <unistd.h>

namespace Archive::detail {

void Descriptor::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

MemberSource::MemberSource(Descriptor file, const FileStreaming::TFileInformation& information)
    : m_file(std::move(file)), m_information(information)
{
}

std::int64_t MemberSource::readAt(std::int64_t offset, std::uint8_t* destination, std::int64_t count)
{
    for (;;) {
        const ssize_t got =
            ::pread(m_file.get(), destination, static_cast<std::size_t>(count), static_cast<off_t>(offset));
        // A signal that interrupts the read is no failure; the same offset is read again.
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

bool MemberSource::information(FileStreaming::TFileInformation& info)
{
    info = m_information;
    return true;
}

} // namespace Archive::detail
