#pragma once
// Images inside archives: the members of a zip, 7z, rar or tar archive (plain, gz, bz2 or xz
// compressed), and the one image of a file compressed by gz, bz2 or xz. Only reads. libarchive
// runs in a process of its own, the archive reader veltrane-unpack, under limits of memory and
// time that it sets itself, and reads the archive from the program's own open stream; it inflates
// a member once, no further than the image size limit whatever the archive's headers claim, into
// memory (a member that says it is small) or an unnamed file in the temporary folder, from which
// the member's stream reads. Nothing is ever written next to the archive. A build without
// archives (VELTRANE_WITH_ARCHIVES off, as on Windows) still knows their names, and refuses every
// one of them with msgNotInThisBuild.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FileStreaming.h"
#include "ReportUnitError.h"

namespace Archive {

inline constexpr const char* UnitName = "Archive";

// All errors but the one warning. A member over the image size limit is refused with the message
// of a file over it (FileStreaming's msgFileTooLarge).
enum MessageId : std::uint16_t {
    msgEncryptedMember = 1,   // a member that needs a password
    msgDamagedArchive = 2,    // the archive's structure cannot be read; the library's reason follows
    msgUnsupportedMethod = 3, // a member compressed by a method that cannot be inflated here
    msgArchiveCut = 4,        // the archive ends before its last member's data does
    msgSizeDisagrees = 5,     // the size in the archive's directory is not what the member inflates to
    msgNoImage = 6,           // no member is an image
    msgMemberNotFound = 7,    // no member of the name asked for
    msgNestedArchive = 8,     // warning: a member that is an archive itself, which is not opened
    msgSeveralImages = 9,     // several images, and none chosen
    msgTooManyMembers = 10,   // warning: more members than are listed
    msgReaderLimits = 11,     // the archive reader met its memory or time limit
    msgReaderFailed = 12,     // the archive reader died, or answered out of protocol; what happened follows
    msgReaderMissing = 13,    // the archive reader cannot be started; its path and the system's reason follow
    msgTemporaryFile = 14,    // no file to inflate a member into, or no room in it; the reason follows
    msgNotInThisBuild = 15,   // a build without archives (VELTRANE_WITH_ARCHIVES off) opens none
};
extern const veltrane::UnitReporter Reporter;

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type);

// How an archive holds its images.
enum class Kind : std::uint8_t {
    None,     // no archive
    Members,  // zip, 7z, rar, tar (.tar.gz, .tgz, .tar.bz2, .tar.xz): members with names
    OneImage, // .gz, .bz2, .xz around one image, named by the file's name without that extension
};

struct ArchiveName {
    Kind kind = Kind::None;
    std::string imageName; // Kind::OneImage: the file-name part without the compressor's extension
};

// The kind of archive that a path's file name says, by its extension, case-insensitively.
ArchiveName ArchiveNameOf(std::string_view path);

// One entry of an archive that is no folder.
struct Member {
    std::int64_t index = 0; // among the archive's entries, folders included, from 0
    std::string name;       // the path as stored, decoded to UTF-8 (from CP437 where the entry does not say UTF-8)
    std::int64_t size = -1; // as the archive's directory says; -1 where it says nothing
    bool encrypted = false; // the entry says it needs a password
    bool sizeInconsistent = false; // the archive gives two sizes for it (a zip's directory and local header)
};

// At most this many members are listed; the rest are passed over after a warning.
inline constexpr std::size_t kMemberLimit = 65536;

// The members of the archive open in `archive`, in the archive's order. The stream stays the
// caller's. False after a report when the archive cannot be read up to its last entry; the
// members listed until then stay listed.
bool ListMembers(FileStreaming::FileStreamRef& archive, const ArchiveName& name, std::vector<Member>& members);

// What reading a member found.
struct MemberFacts {
    std::int64_t size = 0;        // the bytes it inflated to
    std::int64_t packedSize = -1; // the bytes it takes in the archive; -1 where the archive does not tell
};

// Member `member` (found by its index and name; its size and flags are taken from the archive
// itself) of the archive in `archive` as a stream of its own bytes. The member is inflated whole
// first: it is refused, after a report, when it is encrypted, damaged, cut short,
// over the image size limit, or not of the size its directory says. The archive's stream is
// released either way; on success the member's stream (which the loaders release as they release
// a file's) gives `information` as its file's facts.
bool OpenMember(FileStreaming::FileStreamRef& archive, const ArchiveName& name, const Member& member,
                const FileStreaming::TFileInformation& information, FileStreaming::FileStreamRef& memberStream,
                MemberFacts& facts);

// The first member of that name (as decoded) among `members`, or nullptr.
const Member* FindMember(const std::vector<Member>& members, std::string_view name);

// True when a name's extension is one of an archive's: a member so named is not opened.
bool IsArchiveName(std::string_view name);

} // namespace Archive
