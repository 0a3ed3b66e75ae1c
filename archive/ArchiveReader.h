#pragma once
// libarchive over a checked file stream: the one place that opens a libarchive reader, walks its
// entries and turns its failures into the unit's numbered reports. Not part of the interface.
#include <cstdint>
#include <string>
#include <string_view>

#include "Archive.h"
#include "FileStreaming.h"

struct archive;
struct archive_entry;

namespace Archive::detail {

// A reader of the archive in a stream that stays the caller's: the formats and filters of the
// archive's kind only, entry names decoded to UTF-8 whatever the process's locale.
class Reader {
public:
    Reader(FileStreaming::FileStreamRef& file, const ArchiveName& name);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the archive from the start of the stream; false after a report.
    bool open();

    // The next entry that is no folder, as a member; false at the end (`atEnd`) or after a report.
    bool next(Member& member, bool& atEnd);

    // Up to `count` bytes of the current entry's data: the number given, 0 at its end, -1 after a
    // report naming the member.
    std::int64_t read(std::uint8_t* destination, std::int64_t count, const Member& member);

    // Moves to the entry of wanted.index and checks that it has that name; `found` is the entry as
    // the archive gives it. False after a report.
    bool seekMember(const Member& wanted, Member& found);

    // The archive's bytes read so far, as its file holds them (before any inflation).
    std::int64_t fileBytesRead() const;
    bool isZip() const;      // the archive read is a zip
    bool compressed() const; // a filter (gz, bz2, xz) lies around the archive

    // The stream's callbacks, for libarchive.
    std::int64_t readBlock(const void** block);
    std::int64_t skipBytes(std::int64_t request);
    std::int64_t seekTo(std::int64_t offset, int whence);

private:
    // Reports what libarchive said last, as the unit's message: encrypted, cut, unsupported,
    // a size that disagrees, or damage; nothing more when the stream itself failed (it reported).
    void reportFailure(std::string_view memberName);

    FileStreaming::FileStreamRef& m_file;
    ArchiveName m_name;
    struct archive* m_archive = nullptr;
    std::int64_t m_entry = -1;   // index of the current entry, folders included
    bool m_metEnd = false;       // a read of the file met its end
    bool m_streamFailed = false; // the file stream failed, and reported
};

} // namespace Archive::detail
