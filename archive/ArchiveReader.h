#pragma once
// libarchive over an archive's descriptor: the one place that opens a libarchive reader, walks its
// entries and turns its failures into the unit's numbered reports, which go into the answer.
// Runs in the archive reader (veltrane-unpack), and in the fuzz target. Not part of the interface.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Archive.h"
#include "UnpackProtocol.h"

struct archive;
struct archive_entry;

namespace Archive::detail {

// A reader of the archive open in `fd` (read at offsets only, so the descriptor's position is
// left alone): the formats and filters of the archive's kind only, entry names decoded to UTF-8
// whatever the process's locale.
class Reader {
public:
    Reader(int fd, const ArchiveName& name, AnswerWriter& answer);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the archive from its start; false after a report.
    bool open();

    // The next entry that is no folder, as a member; false at the end (`atEnd`) or after a report.
    bool next(Member& member, bool& atEnd);

    // Up to `count` bytes of the current entry's data: the number given, 0 at its end, -1 after a
    // report naming the member.
    std::int64_t read(std::uint8_t* destination, std::int64_t count, const Member& member);

    // Moves to the entry of wanted.index and checks that it has that name; `found` is the entry as
    // the archive gives it. False after a report.
    bool seekMember(const Member& wanted, Member& found);

    std::int64_t fileSize() const { return m_size; }
    // The archive's bytes read so far, as its file holds them (before any inflation).
    std::int64_t fileBytesRead() const;
    bool isZip() const;      // the archive read is a zip
    bool compressed() const; // a filter (gz, bz2, xz) lies around the archive

    void report(ReportUnit unit, std::uint16_t id, std::string_view text, veltrane::DialogType type);

    // The file's callbacks, for libarchive.
    std::int64_t readBlock(const void** block);
    std::int64_t skipBytes(std::int64_t request);
    std::int64_t seekTo(std::int64_t offset, int whence);

private:
    // Reports what libarchive said last, as the unit's message: encrypted, cut, unsupported,
    // a size that disagrees, or damage; nothing more when the file itself failed (it reported).
    void reportFailure(std::string_view memberName);

    int m_fd;
    ArchiveName m_name;
    AnswerWriter& m_answer;
    struct archive* m_archive = nullptr;
    std::vector<std::uint8_t> m_block;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    std::int64_t m_entry = -1;   // index of the current entry, folders included
    bool m_metEnd = false;       // a read of the file met its end
    bool m_streamFailed = false; // the file failed, and reported
};

} // namespace Archive::detail
