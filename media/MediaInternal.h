#pragma once
// Pieces shared by the loaders of zxMedia; not part of the module's interface.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LoadContext.h"
#include "zxMedia.h"

namespace zxMedia::detail {

// The offsets read from the system sector.
inline constexpr std::uint16_t kSysFormatMark = 223; // 16 bits; followed by first free sector and track
inline constexpr std::uint16_t kSysDiskType = 227;
inline constexpr std::uint16_t kSysFilesTotal = 228; // followed by the 16-bit free sector count
inline constexpr std::uint16_t kSysSectorsPerTrack = 231;
inline constexpr std::uint16_t kSysFilesErased = 244; // followed by the 8-byte label
inline constexpr int kDiskLabelLength = 8;

inline constexpr std::uint8_t kLowestDiskType = 22;
inline constexpr std::uint8_t kHighestDiskType = 25;

inline constexpr const char* kFormattedByDcu = "Disk Control Utility";
inline constexpr const char* kFormattedByTrdos = "TR-DOS service";

// The fields of a tape header from the zx::kHeaderBlockLength bytes of its block, flag first.
void decodeTapeHeader(const std::uint8_t* block, TTape_FileHeader& header);

// The end of a tape load that read every block: the counts, every record whole, and the stream
// released. Always true.
bool finishTapeLoad(LoadContext& load);

// Positions the load's stream at (track, sector, offset) of a disk image: TrdSeek or FdiSeek.
using SectorSeek = bool (*)(LoadContext& load, std::uint16_t track, std::uint16_t sector, std::uint16_t offset);

// The catalogue walk's boundary of an FDI image: the walk reads on where track 0 lists `sector`
// at its own index (or not at all), and seeks to the sector where the track lists it elsewhere.
bool FdiCatalogueSector(LoadContext& load, std::uint16_t sector);

// Reads one field from the stream's position into a local first, so that a failed read leaves
// the field as it was.
bool readField(LoadContext& load, std::uint8_t& field);
bool readField(LoadContext& load, std::uint16_t& field);
bool readName(LoadContext& load, std::string& field, int length);

// Reads the signature that an archive or a tape begins with, as far as the file holds it, and
// makes sure that the file holds the whole header of headerSize bytes that the signature starts.
// A file that begins otherwise stops with badSignature, one that is shorter with headerCut.
bool readSignature(LoadContext& load, std::string_view signature, std::int64_t headerSize, std::uint16_t badSignature,
                   std::uint16_t headerCut);

// Seeks to an offset of the system sector and reads one value there.
bool readSystemByte(LoadContext& load, SectorSeek seek, std::uint16_t offset, std::uint8_t& value);
bool readSystemWord(LoadContext& load, SectorSeek seek, std::uint16_t offset, std::uint16_t& value);

// Called as the catalogue walk reaches the first byte of sector `sector` of track 0, to seek
// there when the sector does not follow the one before it.
using SectorBoundary = bool (*)(LoadContext& load, std::uint16_t sector);

// The end of both disk loaders: the empty catalogue when no file is declared, the walk otherwise;
// then the counts, warning 12 and the autoboot flag. Releases the stream on every way out.
bool finishDiskLoad(LoadContext& load, SectorSeek seek, SectorBoundary boundary = nullptr);

// Releases the load's stream when the scope ends, whichever way; harmless once it is gone.
class StreamRelease {
public:
    explicit StreamRelease(FileStreaming::FileStreamRef& stream) : m_stream(stream) {}
    ~StreamRelease() { FileStreaming::ReleaseFileStream(m_stream); }
    StreamRelease(const StreamRelease&) = delete;
    StreamRelease& operator=(const StreamRelease&) = delete;

private:
    FileStreaming::FileStreamRef& m_stream;
};

// Where a sector lies, as the reports name it: "Trk: 001, Sec: 012".
std::string SectorText(unsigned track, unsigned sector);

// Empties the fields that a TR-DOS system sector and catalogue walk fill, for a loader of a
// medium that has none (an archive, a single file) or fills them all itself (a container).
void clearSystemSectorFields(TVMediaInfo& info);

// Reports one of the module's stopping errors and releases the load's stream; always false.
bool stop(LoadContext& load, std::uint16_t id, std::string_view callerText = {});

// Stops a tape's walk at what a medium holds at most (kMaxTapeBlocks, kMaxTzxTextBytes), with
// msgTapeTooLong saying what is listed: the progress says how far, and that what follows is not
// damaged. Always false.
bool stopTapeTooLong(LoadContext& load, std::string_view listed);
// "its first 4194304 blocks": what a walk stopped at kMaxTapeBlocks lists.
std::string firstBlocksListed();
void warn(std::uint16_t id, std::string_view callerText = {});

} // namespace zxMedia::detail
