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

// TR-DOS geometry.
inline constexpr std::uint16_t kTrdosBytesPerSector = 256;
inline constexpr std::uint16_t kTrdosSectorsPerTrack = 16;
inline constexpr std::int32_t kTrdosTrackSize = kTrdosBytesPerSector * kTrdosSectorsPerTrack;

// The catalogue: 128 entries of 16 bytes in sectors 0 to 7 of track 0.
inline constexpr std::size_t kCatalogueEntries = 128;
inline constexpr std::size_t kCatalogueEntrySize = 16;
inline constexpr int kEntryNameLength = 8;
inline constexpr std::uint8_t kEndOfCatalogue = 0;
inline constexpr std::uint8_t kErasedMark = 1;

// The system sector (sector index 8 of track 0) and the offsets read from it.
inline constexpr std::uint16_t kSystemTrack = 0;
inline constexpr std::uint16_t kSystemSector = 8;
inline constexpr std::uint16_t kSysFormatMark = 223; // 16 bits; followed by first free sector and track
inline constexpr std::uint16_t kSysDiskType = 227;
inline constexpr std::uint16_t kSysFilesTotal = 228; // followed by the 16-bit free sector count
inline constexpr std::uint16_t kSysSectorsPerTrack = 231;
inline constexpr std::uint16_t kSysFilesErased = 244; // followed by the 8-byte label
inline constexpr int kDiskLabelLength = 8;

inline constexpr std::uint8_t kStandardSpt = 16;
inline constexpr std::uint8_t kLowestDiskType = 22;
inline constexpr std::uint8_t kHighestDiskType = 25;

inline constexpr const char* kFormattedByDcu = "Disk Control Utility";
inline constexpr const char* kFormattedByTrdos = "TR-DOS service";

// Tape blocks.
inline constexpr std::uint8_t kHeaderFlag = 0;
inline constexpr std::uint16_t kHeaderBlockLength = 19; // flag, 17 header bytes, checksum
inline constexpr int kTapeNameLength = 10;
inline constexpr std::uint16_t kFlagAndChecksum = 2;

// The fields of a tape header from the kHeaderBlockLength bytes of its block, flag first.
void decodeTapeHeader(const std::uint8_t* block, TTape_FileHeader& header);

// The end of a tape load that read every block: the counts, every record whole, and the stream
// released. Always true.
bool finishTapeLoad(LoadContext& load);

// Positions the load's stream at (track, sector, offset) of a disk image: TrdSeek or FdiSeek.
using SectorSeek = bool (*)(LoadContext& load, std::uint16_t track, std::uint16_t sector, std::uint16_t offset);

// The FDI layout: a fixed header, then for each logical track a track header followed by the
// track's sector headers. Offsets of the fields that more than the loader reads.
inline constexpr std::int32_t kFdiHeaderSize = 14;
inline constexpr std::int32_t kFdiTrackHeaderSize = 7;
inline constexpr std::int32_t kFdiSectorHeaderSize = 7;
inline constexpr int kHdrCylinders = 4;
inline constexpr int kHdrHeads = 6;
inline constexpr int kHdrDataOffset = 10;
inline constexpr int kHdrExtraHeaderLength = 12;
inline constexpr int kTrkDataOffset = 0; // bytes 4 and 5 are reserved
inline constexpr int kTrkSectorCount = 6;
inline constexpr int kSecNumber = 2;
inline constexpr int kSecFlags = 4;
inline constexpr int kSecDataOffset = 5;

// Bits 0 to 5 of the sector flags: the sizes, from 128 bytes up, that the sector was read with.
inline constexpr int kFdiSizeFlagBits = 6;
inline constexpr std::int32_t kFdiSmallestSectorSize = 128;

// The size of a sector with these flags: the lowest size it was read with (bits 6 and 7 count
// for nothing); 0 when it was read with none, a bad sector.
std::int32_t FdiSectorSize(std::uint8_t flags);

// Where the bytes of one sector of an FDI image lie: the file offset of its first byte and the
// sector's size (128 to 4096 bytes).
struct FdiSectorData {
    std::int64_t position = 0;
    std::int32_t size = 0;
};

// Finds TR-DOS sector index `sector` (0-based) of logical track `track` of an FDI image through
// its track and sector headers: the sector header whose sector-number byte is sector + 1, or,
// when no header of the track carries that number, the header at index `sector` of the track's
// list. load.FdiHeader must hold the image's header; the track's and the sector's headers are
// left in load. A failed check reports (16, 17 or 11), releases the stream and gives false, as a
// failed read or seek does.
bool LocateFdiSector(LoadContext& load, std::uint16_t track, std::uint16_t sector, FdiSectorData& data);

// The index in a track's list of sector headers of TR-DOS sector index `sector`: the header
// whose sector-number byte is sector + 1 (the one at that index when it does, else the first),
// or, when none of the `present` numbers is, the index itself if the track lists `count` > sector
// headers; -1 when neither exists.
int FdiSectorHeaderIndex(const std::uint8_t* numbers, int present, int count, std::uint16_t sector);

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

// Reports one of the module's stopping errors and releases the load's stream; always false.
bool stop(LoadContext& load, std::uint16_t id, std::string_view callerText = {});
void warn(std::uint16_t id, std::string_view callerText = {});

} // namespace zxMedia::detail
