#pragma once
// A load in progress: the records it fills, the host file's stream it reads, and the FDI headers
// that the last seek read. The loaders and the seeks work on it; tests drive a single step
// through it. The window and the lister open images with LoadImageFile instead.
#include <cstdint>
#include <vector>

#include "FileStreaming.h"
#include "SectorMap.h"
#include "zxMedia.h"

namespace zxMedia {

struct LoadContext {
    LoadContext(MediaState& records, FileStreaming::FileStreamRef& hostStream) : media(records), stream(hostStream) {}

    MediaState& media;
    FileStreaming::FileStreamRef& stream; // released by every loader on every way out
    TFdiHeader FdiHeader;                 // read by the FDI loader, used by FdiSeek
    TFdiTrackHeader FdiTrackHeader;       // overwritten by every FdiSeek
    TFdiSectorHeader FdiSectorHeader;
    std::vector<std::uint8_t> FdiSectorNumbers; // of that track's sector headers inside the file
    LoadProgress progress;                      // filled by the catalogue and block walks as they go
};

bool LoadMedia(LoadContext& load);
bool LoadDiskImage(LoadContext& load);
bool LoadTrdImage(LoadContext& load);
bool LoadFdiImage(LoadContext& load);
bool LoadTapeImage(LoadContext& load); // TAP and SPC, and TZX by its own reader
bool LoadSclImage(LoadContext& load);
bool LoadTzxImage(LoadContext& load);
bool LoadContainerImage(LoadContext& load); // TeleDisk, IMD and CPC DSK: a TR-DOS or a +3 disk
bool LoadHobetaImage(LoadContext& load);

// Position the stream at a byte of a sector (a TRD image by arithmetic, an FDI image through its
// track and sector headers). A failed check reports, releases the stream and gives false.
bool TrdSeek(LoadContext& load, std::uint16_t track, std::uint16_t sector, std::uint16_t offset);
bool FdiSeek(LoadContext& load, std::uint16_t track, std::uint16_t sector, std::uint16_t offset);

} // namespace zxMedia
