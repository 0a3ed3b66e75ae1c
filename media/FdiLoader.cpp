// The FDI loader: the same TR-DOS catalogue as a TRD image, found through track and sector headers.
#include <cstdint>
#include <string>

#include "MediaInternal.h"
#include "SectorMap.h"
#include "ZxFormats.h"
#include "zxMedia.h"

namespace zxMedia {

using namespace detail;

namespace {

constexpr std::string_view kFdiSignature = "FDI";

constexpr std::uint16_t kStandardCylinders40 = 40;
constexpr std::uint16_t kStandardCylinders80 = 80;

std::string decimal(unsigned value) { return std::to_string(value); }

} // namespace

namespace detail {

bool FdiCatalogueSector(LoadContext& load, std::uint16_t sector)
{
    const int index = FdiSectorHeaderIndex(load.FdiSectorNumbers.data(), static_cast<int>(load.FdiSectorNumbers.size()),
                                           load.FdiTrackHeader.SectorsInTrack, sector);
    if (index < 0 || index == sector)
        return true;
    return FdiSeek(load, zx::kSystemTrack, sector, 0);
}

} // namespace detail

bool FdiSeek(LoadContext& load, std::uint16_t track, std::uint16_t sector, std::uint16_t offset)
{
    ImageBytes bytes(load.stream, false);
    FdiSectorMap map(bytes, load.FdiHeader);
    SectorPlace place;
    const SectorFault fault = map.Find(track, sector, place);
    load.FdiTrackHeader = map.TrackHeader();
    load.FdiSectorHeader = map.SectorHeader();
    load.FdiSectorNumbers = map.SectorNumbers();
    switch (fault) {
    case SectorFault::None:
        break;
    case SectorFault::NoTrack:
        return stop(load, msgIncorrectTrack);
    case SectorFault::NoSector:
        return stop(load, msgIncorrectSector);
    case SectorFault::BadSector:
        return stop(load, msgBadBlock, SectorText(track, sector));
    case SectorFault::PastEnd: // the stream's to report: an unchecked map meets no end of its own
    case SectorFault::ReadFailed:
        return false; // reported, and the stream released
    }
    if (static_cast<std::int32_t>(offset) > place.size - 1)
        return stop(load, msgIncorrectOffset);
    return bytes.Seek(place.position + offset);
}

bool LoadFdiImage(LoadContext& load)
{
    StreamRelease release(load.stream);
    TVMediaInfo& info = load.media.MediaInfo;

    std::uint8_t bytes[kFdiHeaderSize];
    if (!FileStreaming::ReadFileStream(load.stream, bytes, kFdiHeaderSize))
        return false;
    load.FdiHeader = DecodeFdiHeader(bytes);
    const TFdiHeader& header = load.FdiHeader;

    if (std::string_view(header.Signature.data(), header.Signature.size()) != kFdiSignature)
        return stop(load, msgInvalidFileFormat);
    if (header.ExtraHeaderLength != 0)
        warn(msgFdiModification);

    info.WriteProtected = header.WriteProtect;

    // One byte more than is kept tells a comment that is cut from one that ends right there.
    std::string comment;
    if (!FileStreaming::SeekFileStream(load.stream, header.CommentOffset) ||
        !FileStreaming::ReadZString(load.stream, comment, static_cast<std::uint32_t>(kMaxFdiComment + 1)))
        return false;
    if (comment.size() > kMaxFdiComment) {
        comment.resize(kMaxFdiComment);
        warn(msgFdiCommentCut, std::to_string(kMaxFdiComment));
    }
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
    if (spt != zx::kSectorsPerTrack)
        warn(msgNonstandardFdi);
    info.SectorsPerTrack = spt;
    info.BytesPerSector = zx::kSectorSize;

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
