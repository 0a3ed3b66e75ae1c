// The TR-DOS catalogue and system sector, shared by both disk loaders, and the TRD loader.
#include <cstdint>

#include "MediaInternal.h"
#include "SectorMap.h"
#include "ZxFormats.h"
#include "zxMedia.h"

namespace zxMedia {

using namespace detail;

namespace {

// Every TRD image is a whole number of 16-sector tracks; TR-DOS formats 40, 80 or 160 of them.
constexpr std::int32_t kTrdSize40 = 40 * zx::kTrackSize;
constexpr std::int32_t kTrdSize80 = 80 * zx::kTrackSize;
constexpr std::int32_t kTrdSize160 = 160 * zx::kTrackSize;

// The 16-bit mark that Disk Control Utility leaves at the format mark offset.
constexpr std::uint16_t kDcuFormatMark = 0xF009;

// Image size that a TR-DOS disk type implies; 0 for a value that is no disk type.
std::int32_t sizeForDiskType(std::uint8_t type)
{
    // Types 23 and 24 imply the same size, so an 80-track image fits either and its type has to
    // come from the system sector.
    switch (type) {
    case 22:
        return kTrdSize160;
    case 23:
    case 24:
        return kTrdSize80;
    case 25:
        return kTrdSize40;
    default:
        return 0;
    }
}

} // namespace

namespace detail {

// The caller's seek finds the sector, so the same read serves any image layout. A failed seek
// skips the read, and success leaves the stream just past the byte, where callers go on with
// readField or readName.
bool readSystemByte(LoadContext& load, SectorSeek seek, std::uint16_t offset, std::uint8_t& value)
{
    return seek(load, zx::kSystemTrack, zx::kSystemSector, offset) && readField(load, value);
}

bool readSystemWord(LoadContext& load, SectorSeek seek, std::uint16_t offset, std::uint16_t& value)
{
    return seek(load, zx::kSystemTrack, zx::kSystemSector, offset) && readField(load, value);
}

// Walks the catalogue from its first sector until the end mark or the last possible entry.
// FilesTotal must already be in MediaInfo, since zero skips the walk.
bool finishDiskLoad(LoadContext& load, SectorSeek seek, SectorBoundary boundary)
{
    StreamRelease release(load.stream);
    MediaState& s = load.media;
    TVMediaInfo& info = s.MediaInfo;

    // Nothing declared: the catalogue sectors are not read, whatever they hold.
    if (info.FilesTotal == 0) {
        s.DiskCatalogue.clear();
        info.FilesScanned = 0;
        info.ErasedScanned = 0;
        info.Autoboot = 0;
        return true;
    }

    load.progress.walkBegun = true;
    load.progress.recordsWhole = 0;
    if (!seek(load, 0, 0, 0))
        return false;
    // Sized for a full catalogue so that entries are filled by index, then cut to the count at the
    // end. After a failure part way the blank rows stay, and recordsWhole tells how many are
    // whole.
    s.DiskCatalogue.assign(zx::kCatalogueEntries, TDisk_FileHeader{});
    std::size_t count = 0;
    std::uint8_t erased = 0;
    constexpr std::size_t entriesPerSector = zx::kSectorSize / zx::kCatalogueEntrySize;
    while (count < zx::kCatalogueEntries) {
        // Runs before the first entry of the second and each later sector, with that sector's
        // number in the catalogue (1, 2, ...). Without a boundary the reads run straight on from
        // one sector to the next.
        if (boundary && count > 0 && count % entriesPerSector == 0 &&
            !boundary(load, static_cast<std::uint16_t>(count / entriesPerSector)))
            return false;
        std::string name;
        if (!readName(load, name, zx::kEntryNameLength))
            return false;
        // The first byte of the name doubles as the entry's state. An erased entry is counted but
        // still listed; the end mark leaves the loop before its entry is stored.
        const auto first = static_cast<std::uint8_t>(name[0]);
        if (first == zx::kErasedMark)
            ++erased;
        if (first == zx::kEndOfCatalogue)
            break;
        TDisk_FileHeader& entry = s.DiskCatalogue[count];
        entry.Name = std::move(name);
        if (!readField(load, entry.FileType) || !readField(load, entry.Start) || !readField(load, entry.Length) ||
            !readField(load, entry.SectorCount) || !readField(load, entry.FirstSector) ||
            !readField(load, entry.FirstTrack))
            return false;
        // Counted only once all its fields are read, so a half-read entry never shows in
        // recordsWhole.
        ++count;
        load.progress.recordsWhole = count;
    }

    info.FilesScanned = static_cast<std::uint8_t>(count);
    info.ErasedScanned = erased;
    // Both numbers include erased entries: five entries, two of them erased, match a declared
    // total of 5. A mismatch only warns, and the scanned count sets the list's length.
    if (static_cast<std::size_t>(info.FilesTotal) != count)
        warn(msgFileAmountDiffers);
    s.DiskCatalogue.resize(count);
    DetectAutoboot(s);
    return true;
}

} // namespace detail

// Takes its geometry from MediaInfo, so the sector size, sectors per track and track count must be
// set before the first call.
bool TrdSeek(LoadContext& load, std::uint16_t track, std::uint16_t sector, std::uint16_t offset)
{
    // Every sector of a TRD image has the same size: the offset is checked before the sector.
    const TVMediaInfo& info = load.media.MediaInfo;
    // Compared as signed int: 256-byte sectors accept offsets 0 to 255, and a sector size of 0
    // gives a limit of -1 that refuses even offset 0.
    if (static_cast<int>(offset) > static_cast<int>(info.BytesPerSector) - 1)
        return stop(load, msgIncorrectOffset);
    ImageBytes bytes(load.stream, false);
    TrdSectorMap map(bytes, {info.BytesPerSector, info.SectorsPerTrack, info.TrackCount});
    SectorPlace place;
    const SectorFault fault = map.Find(track, sector, place);
    if (fault == SectorFault::NoSector)
        return stop(load, msgIncorrectSector);
    if (fault == SectorFault::NoTrack)
        return stop(load, msgIncorrectTrack);
    return bytes.Seek(place.position + offset);
}

bool LoadTrdImage(LoadContext& load)
{
    StreamRelease release(load.stream);
    MediaState& s = load.media;
    TVMediaInfo& info = s.MediaInfo;

    info.BytesPerSector = zx::kSectorSize;
    info.SectorsPerTrack = zx::kSectorsPerTrack;

    const std::int32_t size = s.FileInfo.FileSize;
    if (size != kTrdSize40 && size != kTrdSize80 && size != kTrdSize160)
        return stop(load, msgInvalidFilesFormat);
    // The size check above leaves only 40, 80 or 160 here, which fit in a byte.
    info.TrackCount = static_cast<std::uint8_t>(size / zx::kTrackSize);

    std::uint8_t spt = 0;
    if (!readSystemByte(load, TrdSeek, kSysSectorsPerTrack, spt))
        return false;
    if (spt != zx::kSectorsPerTrack)
        return stop(load, msgInvalidSpt);

    if (!readSystemByte(load, TrdSeek, kSysDiskType, info.DiskType))
        return false;
    const std::int32_t typeSize = sizeForDiskType(info.DiskType);
    if (typeSize == 0)
        return stop(load, msgUnrecognizedDiskType);
    // The file's size wins over the declared type: an 80-track image marked 25 loads with a
    // warning and keeps TrackCount 80.
    if (typeSize != size)
        warn(msgSizeNotForDiskType);

    // The free sector and track are read on from the word without another seek, so the order of
    // these reads matters.
    if (!readSystemWord(load, TrdSeek, kSysFormatMark, info.DcuSectors) || !readField(load, info.FirstFreeSector) ||
        !readField(load, info.FirstFreeTrack))
        return false;
    if (!readSystemByte(load, TrdSeek, kSysFilesTotal, info.FilesTotal) || !readField(load, info.FreeSectors))
        return false;
    if (!readSystemByte(load, TrdSeek, kSysFilesErased, info.FilesErased) ||
        !readName(load, info.DiskName, kDiskLabelLength))
        return false;

    info.WriteProtected = static_cast<std::uint8_t>(s.FileInfo.Attributes & 0x01u);

    std::uint16_t mark = 0;
    if (!readSystemWord(load, TrdSeek, kSysFormatMark, mark))
        return false;
    info.FormattedBy = mark == kDcuFormatMark ? kFormattedByDcu : kFormattedByTrdos;

    return finishDiskLoad(load, TrdSeek);
}

void DetectAutoboot(MediaState& s)
{
    s.MediaInfo.Autoboot = 0;
    for (const TDisk_FileHeader& entry : s.DiskCatalogue) {
        std::string_view name = entry.Name;
        // Compared as unsigned, so that name bytes from 0x80 up are not taken for negative values
        // and trimmed as blanks.
        while (!name.empty() && static_cast<std::uint8_t>(name.back()) <= ' ')
            name.remove_suffix(1);
        if (name == zx::kBootName && entry.FileType == zx::kBasicType)
            s.MediaInfo.Autoboot = 1;
    }
}

// Returns the entry's length unless its sectors exceed it by nearly a sector or more; then the
// sectors' full size. With 256-byte sectors and a count of 2, length 300 leaves 212 spare and
// gives 300, while length 100 leaves 412 and gives 512. An index past the catalogue gives 0.
std::uint16_t FileOccupiedSize(const MediaState& s, std::uint16_t index)
{
    if (index >= s.DiskCatalogue.size())
        return 0;
    const TDisk_FileHeader& entry = s.DiskCatalogue[index];
    const std::int32_t bytesPerSector = s.MediaInfo.BytesPerSector;
    const std::int32_t full = static_cast<std::int32_t>(entry.SectorCount) * bytesPerSector;
    const std::int32_t slack = full - static_cast<std::int32_t>(entry.Length);
    if (slack < bytesPerSector - 1)
        return entry.Length;
    return static_cast<std::uint16_t>(full & 0xFFFF);
}

} // namespace zxMedia
