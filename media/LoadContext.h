#pragma once
// A load in progress: the records it fills, the host file's stream it reads, and the FDI headers
// that the last seek read. The loaders and the seeks work on it; tests drive a single step
// through it. The window and the lister open images with LoadImageFile instead.
#include <array>
#include <cstdint>

#include "FileStreaming.h"
#include "zxMedia.h"

namespace zxMedia {

struct TFdiHeader {
    std::array<char, 3> Signature{};
    std::uint8_t WriteProtect = 0;
    std::uint16_t Cylinders = 0;
    std::uint16_t Heads = 0;
    std::uint16_t CommentOffset = 0;
    std::uint16_t DataOffset = 0;
    std::uint16_t ExtraHeaderLength = 0;
};

struct TFdiTrackHeader {
    std::uint32_t TrackDataOffset = 0;
    std::uint8_t SectorsInTrack = 0;
};

struct TFdiSectorHeader {
    std::uint8_t Cylinder = 0;
    std::uint8_t Head = 0;
    std::uint8_t SectorNumber = 0;
    std::uint8_t SizeCode = 0;
    std::uint8_t SectorFlags = 0;
    std::uint16_t SectorDataOffset = 0;
};

struct LoadContext {
    LoadContext(MediaState& records, FileStreaming::FileStreamRef& hostStream) : media(records), stream(hostStream) {}

    MediaState& media;
    FileStreaming::FileStreamRef& stream; // released by every loader on every way out
    TFdiHeader FdiHeader;                 // read by the FDI loader, used by FdiSeek
    TFdiTrackHeader FdiTrackHeader;       // overwritten by every FdiSeek
    TFdiSectorHeader FdiSectorHeader;
    // The sector-number bytes of that track's sector headers, as far as the file holds them.
    std::array<std::uint8_t, 255> FdiSectorNumbers{};
    std::uint8_t FdiSectorsPresent = 0;
    LoadProgress progress; // filled by the catalogue and block walks as they go
};

bool LoadMedia(LoadContext& load);
bool LoadDiskImage(LoadContext& load);
bool LoadTrdImage(LoadContext& load);
bool LoadFdiImage(LoadContext& load);
bool LoadTapeImage(LoadContext& load); // TAP and SPC, and TZX by its own reader
bool LoadSclImage(LoadContext& load);
bool LoadTzxImage(LoadContext& load);

// Position the stream at a byte of a sector (a TRD image by arithmetic, an FDI image through its
// track and sector headers). A failed check reports, releases the stream and gives false.
bool TrdSeek(LoadContext& load, std::uint16_t track, std::uint16_t sector, std::uint16_t offset);
bool FdiSeek(LoadContext& load, std::uint16_t track, std::uint16_t sector, std::uint16_t offset);

} // namespace zxMedia
