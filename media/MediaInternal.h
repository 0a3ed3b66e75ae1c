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

// Positions the load's stream at (track, sector, offset) of a disk image: TrdSeek or FdiSeek.
using SectorSeek = bool (*)(LoadContext& load, std::uint16_t track, std::uint16_t sector, std::uint16_t offset);

// Reads one field from the stream's position into a local first, so that a failed read leaves
// the field as it was.
bool readField(LoadContext& load, std::uint8_t& field);
bool readField(LoadContext& load, std::uint16_t& field);
bool readName(LoadContext& load, std::string& field, int length);

// Seeks to an offset of the system sector and reads one value there.
bool readSystemByte(LoadContext& load, SectorSeek seek, std::uint16_t offset, std::uint8_t& value);
bool readSystemWord(LoadContext& load, SectorSeek seek, std::uint16_t offset, std::uint16_t& value);

// The end of both disk loaders: the empty catalogue when no file is declared, the walk otherwise;
// then the counts, warning 12 and the autoboot flag. Releases the stream on every way out.
bool finishDiskLoad(LoadContext& load, SectorSeek seek);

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

// Reports one of the module's stopping errors and releases the load's stream; always false.
bool stop(LoadContext& load, std::uint16_t id, std::string_view callerText = {});
void warn(std::uint16_t id, std::string_view callerText = {});

} // namespace zxMedia::detail
