#include "ModuleMedium.h"

#include "LoadContext.h"

namespace zxMedia {

MediaState& state()
{
    static MediaState instance;
    return instance;
}

const MediaState& media() { return state(); }

namespace {

// The load in progress of the module's medium: the stream from OpenMediaFile to the loader, and
// the FDI headers, which the seeks go on using after the load.
LoadContext& moduleLoad()
{
    static FileStreaming::FileStreamRef stream;
    static LoadContext load(state(), stream);
    return load;
}

} // namespace

bool OpenMediaFile(const std::string& fullPath) { return OpenMediaFile(fullPath, state(), moduleLoad().stream); }
bool LoadMedia() { return LoadMedia(moduleLoad()); }
bool LoadDiskImage() { return LoadDiskImage(moduleLoad()); }
bool LoadTrdImage() { return LoadTrdImage(moduleLoad()); }
bool LoadFdiImage() { return LoadFdiImage(moduleLoad()); }
bool LoadTapeImage() { return LoadTapeImage(moduleLoad()); }
bool LoadSclImage() { return LoadSclImage(moduleLoad()); }
bool LoadTzxImage() { return LoadTzxImage(moduleLoad()); }

bool TrdSeek(std::uint16_t track, std::uint16_t sector, std::uint16_t offset)
{
    return TrdSeek(moduleLoad(), track, sector, offset);
}

bool FdiSeek(std::uint16_t track, std::uint16_t sector, std::uint16_t offset)
{
    return FdiSeek(moduleLoad(), track, sector, offset);
}

void DetectAutoboot() { DetectAutoboot(state()); }
std::uint16_t FileOccupiedSize(std::uint16_t index) { return FileOccupiedSize(state(), index); }
std::string DescribeNativeType(std::uint16_t index) { return DescribeNativeType(state(), index); }
std::string ZxToDisplayText(std::string_view bytes) { return ZxToDisplayText(bytes, state().MediaInfo.MediaType); }

} // namespace zxMedia
