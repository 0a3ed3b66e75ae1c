// The Hobeta loader: one TR-DOS file behind a 17-byte header, read as a disk of that one file,
// placed where a copier would write it on an empty disk (track 1, sector 0).
#include <cstdio>
#include <string>

#include "LittleEndian.h"
#include "MediaInternal.h"
#include "SectorMap.h"
#include "ZxFormats.h"
#include "zxMedia.h"

namespace zxMedia {

using namespace detail;

namespace {

constexpr int kSumOffset = 15; // the checksum covers the 15 bytes before it

std::string hex16(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
    return text;
}

} // namespace

std::uint16_t HobetaChecksum(const std::uint8_t* header)
{
    unsigned sum = 0;
    for (unsigned i = 0; i < kSumOffset; ++i)
        sum += header[i] * 257u + i;
    return static_cast<std::uint16_t>(sum);
}

bool LoadHobetaImage(LoadContext& load)
{
    StreamRelease release(load.stream);
    MediaState& s = load.media;
    TVMediaInfo& info = s.MediaInfo;
    // A single file has no system sector: nothing of one is kept from a disk loaded before.
    info.BytesPerSector = zx::kSectorSize;
    info.SectorsPerTrack = zx::kSectorsPerTrack;
    clearSystemSectorFields(info);
    info.HobetaStoredSum = 0;
    info.HobetaComputedSum = 0;
    s.DiskCatalogue.clear();

    const std::int64_t size = s.FileInfo.FileSize;
    if (size < kHobetaHeaderSize)
        return stop(load, msgHobetaCut);
    std::uint8_t header[kHobetaHeaderSize];
    if (!FileStreaming::ReadFileStream(load.stream, header, kHobetaHeaderSize))
        return false;
    const veltrane::LittleEndianRecord<kHobetaHeaderSize> fields(header);
    info.HobetaStoredSum = fields.u16<kSumOffset>();
    info.HobetaComputedSum = HobetaChecksum(header);
    const std::uint8_t sectors = fields.u8<14>();
    if (kHobetaHeaderSize + std::int64_t{sectors} * zx::kSectorSize > size)
        return stop(load, msgHobetaSectorsPastEnd, std::to_string(sectors));
    if (info.HobetaStoredSum != info.HobetaComputedSum)
        warn(msgHobetaWrongSum,
             "stored " + hex16(info.HobetaStoredSum) + ", the bytes give " + hex16(info.HobetaComputedSum));

    load.progress.walkBegun = true;
    TDisk_FileHeader& entry = s.DiskCatalogue.emplace_back();
    entry.Name.assign(reinterpret_cast<const char*>(header), zx::kEntryNameLength);
    entry.FileType = fields.u8<8>();
    entry.Start = fields.u16<9>();
    entry.Length = fields.u16<11>();
    entry.SectorCount = sectors;
    entry.FirstTrack = 1;
    entry.FirstSector = 0;
    load.progress.recordsWhole = 1;
    info.FilesTotal = 1;
    info.FilesScanned = 1;
    info.ErasedScanned = entry.Name[0] == static_cast<char>(zx::kErasedMark) ? 1 : 0;
    DetectAutoboot(s);
    return true;
}

} // namespace zxMedia
