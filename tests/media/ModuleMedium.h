#pragma once
// The module's one medium, and the open, the loaders, the seeks and the catalogue texts over it
// by their plain names: OpenMediaFile(path), LoadMedia(), LoadTrdImage(), TrdSeek(track, sector,
// offset), DescribeNativeType(index) ... The programs have no use for them: the window and the
// lister each hold a MediaState of their own and pass it. They serve the tests that show these
// names at work and tests that want one medium at hand, and only tests link them.
#include <cstdint>
#include <string>
#include <string_view>

#include "zxMedia.h"

namespace zxMedia {

MediaState& state();
const MediaState& media(); // read-only view of it

// The host file's stream and the FDI headers of the load in progress stay in the module between
// these calls: OpenMediaFile leaves the stream open for the loader that follows.
bool OpenMediaFile(const std::string& fullPath);
bool LoadMedia();
bool LoadDiskImage();
bool LoadTrdImage();
bool LoadFdiImage();
bool LoadTapeImage();
bool LoadSclImage();
bool LoadTzxImage();
bool TrdSeek(std::uint16_t track, std::uint16_t sector, std::uint16_t offset);
bool FdiSeek(std::uint16_t track, std::uint16_t sector, std::uint16_t offset);
void DetectAutoboot();

std::uint16_t FileOccupiedSize(std::uint16_t index);
std::string DescribeNativeType(std::uint16_t index);
std::string ZxToDisplayText(std::string_view bytes);

} // namespace zxMedia
