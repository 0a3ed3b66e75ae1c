#include "MemberSource.h"

#include <algorithm>
#include <cstring>

namespace Archive::detail {

MemberSource::MemberSource(std::vector<std::uint8_t> bytes, const FileStreaming::TFileInformation& information)
    : m_held(std::move(bytes)), m_information(information)
{
}

MemberSource::MemberSource(FileStreaming::FileStreamRef archive, const ArchiveName& name, const Member& member,
                           const FileStreaming::TFileInformation& information)
    : m_isHeld(false), m_archive(std::move(archive)), m_name(name), m_member(member), m_information(information)
{
}

MemberSource::~MemberSource() = default;

bool MemberSource::restart()
{
    m_reader = std::make_unique<Reader>(m_archive, m_name);
    m_position = 0;
    Member found;
    if (m_reader->open() && m_reader->seekMember(m_member, found))
        return true;
    m_reader.reset();
    return false;
}

std::int64_t MemberSource::readAt(std::int64_t offset, std::uint8_t* destination, std::int64_t count)
{
    if (m_isHeld) {
        if (offset >= static_cast<std::int64_t>(m_held.size()))
            return 0;
        const std::int64_t n = std::min<std::int64_t>(count, static_cast<std::int64_t>(m_held.size()) - offset);
        std::memcpy(destination, m_held.data() + offset, static_cast<std::size_t>(n));
        return n;
    }
    // Inflation only goes forward: a read before the position starts the member again.
    if ((!m_reader || offset < m_position) && !restart())
        return -1;
    std::uint8_t skipped[16 * 1024];
    while (m_position < offset) {
        const std::int64_t got =
            m_reader->read(skipped, std::min<std::int64_t>(sizeof skipped, offset - m_position), m_member);
        if (got <= 0)
            return got;
        m_position += got;
    }
    const std::int64_t got = m_reader->read(destination, count, m_member);
    if (got > 0)
        m_position += got;
    return got;
}

bool MemberSource::information(FileStreaming::TFileInformation& info)
{
    info = m_information;
    return true;
}

} // namespace Archive::detail
