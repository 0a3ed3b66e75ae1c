#pragma once
// The bytes of one member as the source of a file stream. Not part of the interface.
#include <cstdint>
#include <memory>
#include <vector>

#include "Archive.h"
#include "ArchiveReader.h"
#include "FileStreaming.h"

namespace Archive::detail {

// Members up to this size are held in memory once inflated; a larger one is inflated again, from
// the archive, as far as each read needs it, so that no member costs more memory than this.
inline constexpr std::int64_t kHeldLimit = 64 * 1024 * 1024;

class MemberSource : public FileStreaming::StreamSource {
public:
    // A member held whole.
    MemberSource(std::vector<std::uint8_t> bytes, const FileStreaming::TFileInformation& information);
    // A member read again from the archive in `archive`, whose stream the source then owns.
    MemberSource(FileStreaming::FileStreamRef archive, const ArchiveName& name, const Member& member,
                 const FileStreaming::TFileInformation& information);
    ~MemberSource() override;

    std::int64_t readAt(std::int64_t offset, std::uint8_t* destination, std::int64_t count) override;
    bool information(FileStreaming::TFileInformation& info) override;

private:
    bool restart();

    std::vector<std::uint8_t> m_held;
    bool m_isHeld = true;
    FileStreaming::FileStreamRef m_archive;
    ArchiveName m_name;
    Member m_member;
    FileStreaming::TFileInformation m_information;
    std::unique_ptr<Reader> m_reader; // positioned in the member's data at m_position
    std::int64_t m_position = 0;
};

} // namespace Archive::detail
