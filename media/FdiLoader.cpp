// The FDI loader: the same TR-DOS catalogue as a TRD image, found through track and sector headers.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "LittleEndian.h"
#include "MediaInternal.h"
#include "zxMedia.h"

namespace zxMedia {

using namespace detail;

namespace {

constexpr std::string_view kFdiSignature = "FDI";

// Offsets in the fixed header that only the loader reads.
constexpr int kHdrWriteProtect = 3;
constexpr int kHdrCommentOffset = 8;

// Offsets in a sector header that only the loader keeps.
constexpr int kSecCylinder = 0;
constexpr int kSecHead = 1;
constexpr int kSecSizeCode = 3;

constexpr std::uint16_t kStandardCylinders40 = 40;
constexpr std::uint16_t kStandardCylinders80 = 80;

// Offsets that a hostile header pushes past 32 bits lie outside the file: the seek reports them
// instead of wrapping round to some other byte.
bool seekTo(LoadContext& load, std::int64_t position)
{
    const std::int32_t checked =
        position > std::numeric_limits<std::int32_t>::max() || position < 0 ? -1 : static_cast<std::int32_t>(position);
    return FileStreaming::SeekFileStream(load.stream, checked);
}

bool readBytes(LoadContext& load, std::uint8_t* buffer, std::int32_t count)
{
    return FileStreaming::ReadFileStream(load.stream, buffer, count);
}

std::string decimal(unsigned value) { return std::to_string(value); }

} // namespace

namespace detail {

std::int32_t FdiSectorSize(std::uint8_t flags)
{
    for (int bit = 0; bit < kFdiSizeFlagBits; ++bit) {
        if ((flags >> bit) & 1)
            return kFdiSmallestSectorSize << bit;
    }
    return 0;
}

int FdiSectorHeaderIndex(const std::uint8_t* numbers, int present, int count, std::uint16_t sector)
{
    // A dump lists a track's sectors in the order they passed the head (15, 16, 1, ... or an
    // interleave such as 1, 9, 2, 10, ...). The header at the sector's own index is taken first
    // when it carries the number, so that a track in order reads exactly as it always has.
    const int index = sector;
    const int wanted = index + 1;
    if (index < present && numbers[index] == wanted)
        return index;
    for (int k = 0; k < present; ++k) {
        if (numbers[k] == wanted)
            return k;
    }
    return index < count ? index : -1;
}

bool LocateFdiSector(LoadContext& load, std::uint16_t track, std::uint16_t sector, FdiSectorData& data)
{
    const TFdiHeader& header = load.FdiHeader;
    const std::int64_t tracks = static_cast<std::int64_t>(header.Cylinders) * header.Heads;
    if (static_cast<std::int64_t>(track) > tracks - 1)
        return stop(load, msgIncorrectTrack);

    // Track headers lie back to back, each followed by its sector headers, so the way to track t
    // leads through every header before it. At most 65536 steps, each one seek and one read
    // that must stay inside the file.
    std::int64_t position = kFdiHeaderSize + header.ExtraHeaderLength;
    for (std::uint32_t k = 0;; ++k) {
        std::uint8_t bytes[kFdiTrackHeaderSize];
        if (!seekTo(load, position) || !readBytes(load, bytes, kFdiTrackHeaderSize))
            return false;
        const veltrane::LittleEndianRecord<kFdiTrackHeaderSize> fields(bytes);
        load.FdiTrackHeader.TrackDataOffset = fields.u32<kTrkDataOffset>();
        load.FdiTrackHeader.SectorsInTrack = fields.u8<kTrkSectorCount>();
        if (k == track)
            break;
        position +=
            kFdiTrackHeaderSize + kFdiSectorHeaderSize * static_cast<std::int64_t>(load.FdiTrackHeader.SectorsInTrack);
    }

    // Only the headers that lie inside the file are searched for the sector's number.
    const std::int64_t listStart = position + kFdiTrackHeaderSize;
    const int count = load.FdiTrackHeader.SectorsInTrack;
    const std::int64_t fileSize = FileStreaming::FileStreamSize(load.stream);
    const int present =
        static_cast<int>(std::clamp<std::int64_t>((fileSize - listStart) / kFdiSectorHeaderSize, 0, count));
    std::uint8_t list[kFdiSectorHeaderSize * 255];
    load.FdiSectorsPresent = 0;
    if (present > 0) {
        if (!seekTo(load, listStart) || !readBytes(load, list, kFdiSectorHeaderSize * present))
            return false;
        for (int index = 0; index < present; ++index)
            load.FdiSectorNumbers[static_cast<std::size_t>(index)] = list[kFdiSectorHeaderSize * index + kSecNumber];
        load.FdiSectorsPresent = static_cast<std::uint8_t>(present);
    }
    const int chosen = FdiSectorHeaderIndex(load.FdiSectorNumbers.data(), present, count, sector);
    if (chosen < 0)
        return stop(load, msgIncorrectSector);

    std::uint8_t bytes[kFdiSectorHeaderSize];
    if (chosen < present) {
        std::copy_n(list + kFdiSectorHeaderSize * chosen, kFdiSectorHeaderSize, bytes);
    } else if (!seekTo(load, listStart + kFdiSectorHeaderSize * static_cast<std::int64_t>(chosen)) ||
               !readBytes(load, bytes, kFdiSectorHeaderSize)) {
        return false;
    }
    const veltrane::LittleEndianRecord<kFdiSectorHeaderSize> fields(bytes);
    TFdiSectorHeader& sectorHeader = load.FdiSectorHeader;
    sectorHeader.Cylinder = fields.u8<kSecCylinder>();
    sectorHeader.Head = fields.u8<kSecHead>();
    sectorHeader.SectorNumber = fields.u8<kSecNumber>();
    sectorHeader.SizeCode = fields.u8<kSecSizeCode>();
    sectorHeader.SectorFlags = fields.u8<kSecFlags>();
    sectorHeader.SectorDataOffset = fields.u16<kSecDataOffset>();

    const std::int32_t sectorSize = FdiSectorSize(sectorHeader.SectorFlags);
    if (sectorSize == 0)
        return stop(load, msgBadBlock, SectorText(track, sector));
    data.position = static_cast<std::int64_t>(header.DataOffset) + load.FdiTrackHeader.TrackDataOffset +
                    sectorHeader.SectorDataOffset;
    data.size = sectorSize;
    return true;
}

bool FdiCatalogueSector(LoadContext& load, std::uint16_t sector)
{
    const int index = FdiSectorHeaderIndex(load.FdiSectorNumbers.data(), load.FdiSectorsPresent,
                                           load.FdiTrackHeader.SectorsInTrack, sector);
    if (index < 0 || index == sector)
        return true;
    return FdiSeek(load, kSystemTrack, sector, 0);
}

} // namespace detail

bool FdiSeek(LoadContext& load, std::uint16_t track, std::uint16_t sector, std::uint16_t offset)
{
    FdiSectorData data;
    if (!LocateFdiSector(load, track, sector, data))
        return false;
    if (static_cast<std::int32_t>(offset) > data.size - 1)
        return stop(load, msgIncorrectOffset);
    return seekTo(load, data.position + offset);
}

bool LoadFdiImage(LoadContext& load)
{
    StreamRelease release(load.stream);
    TVMediaInfo& info = load.media.MediaInfo;

    std::uint8_t bytes[kFdiHeaderSize];
    if (!readBytes(load, bytes, kFdiHeaderSize))
        return false;
    const veltrane::LittleEndianRecord<kFdiHeaderSize> fields(bytes);
    TFdiHeader& header = load.FdiHeader;
    header.Signature = {static_cast<char>(fields.u8<0>()), static_cast<char>(fields.u8<1>()),
                        static_cast<char>(fields.u8<2>())};
    header.WriteProtect = fields.u8<kHdrWriteProtect>();
    header.Cylinders = fields.u16<kHdrCylinders>();
    header.Heads = fields.u16<kHdrHeads>();
    header.CommentOffset = fields.u16<kHdrCommentOffset>();
    header.DataOffset = fields.u16<kHdrDataOffset>();
    header.ExtraHeaderLength = fields.u16<kHdrExtraHeaderLength>();

    if (std::string_view(header.Signature.data(), header.Signature.size()) != kFdiSignature)
        return stop(load, msgInvalidFileFormat);
    if (header.ExtraHeaderLength != 0)
        warn(msgFdiModification);

    info.WriteProtected = header.WriteProtect;

    std::string comment;
    if (!seekTo(load, header.CommentOffset) || !FileStreaming::ReadZString(load.stream, comment))
        return false;
    info.Comment = std::move(comment);

    if (header.Cylinders != kStandardCylinders40 && header.Cylinders != kStandardCylinders80)
        warn(msgNonTypicalCylinders, decimal(header.Cylinders));
    if (header.Heads != 1 && header.Heads != 2)
        return stop(load, msgBadHeadCount, decimal(header.Heads));

    // TrackCount is 8 bits wide. A header with more than 255 tracks (a hostile or exotic one:
    // standard disks have 40, 80 or 160) shows 255, the most the field can hold, rather than a
    // low byte that could read as a small or empty disk. Seeking uses the header, not this field.
    const unsigned tracks = static_cast<unsigned>(header.Cylinders) * header.Heads;
    info.TrackCount = static_cast<std::uint8_t>(tracks > 255u ? 255u : tracks);

    std::uint8_t spt = 0;
    if (!readSystemByte(load, FdiSeek, kSysSectorsPerTrack, spt))
        return false;
    if (spt != kStandardSpt)
        warn(msgNonstandardFdi);
    info.SectorsPerTrack = spt;
    info.BytesPerSector = kTrdosBytesPerSector;

    if (!readSystemByte(load, FdiSeek, kSysDiskType, info.DiskType))
        return false;
    if (info.DiskType < kLowestDiskType || info.DiskType > kHighestDiskType)
        return stop(load, msgUnrecognizedDiskType);

    if (!readSystemWord(load, FdiSeek, kSysFormatMark, info.DcuSectors))
        return false;
    info.FormattedBy = info.DcuSectors != 0 ? kFormattedByDcu : kFormattedByTrdos;
    if (!readField(load, info.FirstFreeSector) || !readField(load, info.FirstFreeTrack))
        return false;
    if (!readSystemByte(load, FdiSeek, kSysFilesTotal, info.FilesTotal) || !readField(load, info.FreeSectors))
        return false;
    if (!readSystemByte(load, FdiSeek, kSysFilesErased, info.FilesErased) ||
        !readName(load, info.DiskName, kDiskLabelLength))
        return false;

    return finishDiskLoad(load, FdiSeek, FdiCatalogueSector);
}

} // namespace zxMedia
