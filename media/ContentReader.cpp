// Reading a record's bytes back from its image. A disk file's sectors are found one at a time
// through the sector map of its image format, which says only where sector k of a file lies; the
// reading, the cutting and the reports are the same for all of them.
#include "ContentReader.h"

#include <algorithm>
#include <memory>
#include <string>

#include "DiskContainer.h"
#include "FileStreaming.h"
#include "HostPath.h"
#include "ImageSource.h"
#include "MediaInternal.h"
#include "Plus3Disk.h"
#include "SectorMap.h"
#include "ZxFormats.h"

namespace ContentReader {

namespace {

using zxMedia::MediaState;
using zxMedia::TDisk_FileHeader;
using namespace zxMedia::detail;

constexpr veltrane::MessageCause kCauses[] = {
    {msgImageChanged, "Image file ", veltrane::Embed::Quoted, " changed since it was loaded"},
    {msgNoSuchRecord, "No record ", veltrane::Embed::Text, " in the catalogue"},
    {msgSectorPastEnd, "Sector past the end of the image: ", veltrane::Embed::Text},
    {msgSectorMissing, "Sector not found on the disk: ", veltrane::Embed::Text},
    {msgBadSector, "Bad sector in the file: ", veltrane::Embed::Text},
    {msgShortSector, "Sector shorter than 256 bytes: ", veltrane::Embed::Text},
    {msgBlockCutShort, "Tape block cut short: block ", veltrane::Embed::Text},
    {msgLengthPastSectors, "The file's sectors hold only ", veltrane::Embed::Text},
    {msgNoTapeData, "No data of a tape block in block ", veltrane::Embed::Text},
    {msgImageUnreadable, "Image file cannot be read again: ", veltrane::Embed::Text},
    {msgContainerUnreadable, "The disk container could not be read again: ", veltrane::Embed::Text},
};

bool fail(std::uint16_t id, std::string_view callerText = {})
{
    ReportUnitError(id, callerText, veltrane::DialogType::Error);
    return false;
}

// Opens the image of the loaded medium again, and keeps it open only when it still is the file
// (or the archive's member) that was loaded.
bool openLoadedImage(const MediaState& media, FileStreaming::FileStreamRef& stream)
{
    std::string reason;
    switch (zxMedia::ReopenLoadedImage(media, stream, reason)) {
    case zxMedia::Reopened::Same:
        return true;
    case zxMedia::Reopened::Changed:
        return fail(msgImageChanged, veltrane::FileNamePart(media.FileInfo.FileName));
    case zxMedia::Reopened::Unreadable:
        return fail(msgImageUnreadable, reason);
    case zxMedia::Reopened::Failed:
        break;
    }
    return false;
}

// How many of a disk file's bytes its kind says it holds, before its sectors are read: its Length,
// or for BASIC the program and variables with the mark and line that may follow them. Start and
// Length both count: the mark is looked for after either, as the listing does.
std::size_t wantedLength(const TDisk_FileHeader& entry)
{
    if (entry.FileType == zx::kBasicType)
        return std::size_t{std::max(entry.Start, entry.Length)} + zx::kBasicTrailerLength;
    return entry.Length;
}

// A BASIC file ends after its mark and auto-start line where it has them, else after the longer
// of its two lengths.
void cutBasic(const TDisk_FileHeader& entry, Bytes& bytes)
{
    for (const std::size_t mark : {std::size_t{entry.Start}, std::size_t{entry.Length}}) {
        if (mark + zx::kBasicTrailerLength <= bytes.size() && bytes[mark] == zx::kBasicMark0 &&
            bytes[mark + 1] == zx::kBasicMark1) {
            bytes.resize(mark + zx::kBasicTrailerLength);
            return;
        }
    }
    bytes.resize(std::min(bytes.size(), std::size_t{std::max(entry.Start, entry.Length)}));
}

// The map of the image's sectors, null for a medium that is no disk of these formats; false when
// the FDI header that the map goes by could not be read (the stream has reported it).
bool mapFor(const MediaState& media, FileStreaming::FileStreamRef& stream, zxMedia::ImageBytes& bytes,
            std::unique_ptr<zxMedia::SectorMap>& map)
{
    switch (media.MediaInfo.Format) {
    case zxMedia::MediaFormat::Trd: {
        // The tracks that the image holds, the last one as far as it goes.
        const auto tracks = static_cast<std::uint32_t>((bytes.Size() + zx::kTrackSize - 1) / zx::kTrackSize);
        map = std::make_unique<zxMedia::TrdSectorMap>(
            bytes, zxMedia::TrdGeometry{zx::kSectorSize, zx::kSectorsPerTrack, tracks});
        return true;
    }
    case zxMedia::MediaFormat::Fdi: {
        std::uint8_t header[zxMedia::kFdiHeaderSize];
        if (!FileStreaming::SeekFileStream(stream, 0) ||
            !FileStreaming::ReadFileStream(stream, header, zxMedia::kFdiHeaderSize))
            return false;
        map = std::make_unique<zxMedia::FdiSectorMap>(bytes, zxMedia::DecodeFdiHeader(header));
        return true;
    }
    case zxMedia::MediaFormat::Scl:
        map = std::make_unique<zxMedia::SclSectorMap>(bytes, media);
        return true;
    case zxMedia::MediaFormat::Hobeta:
        map = std::make_unique<zxMedia::HobetaSectorMap>(bytes, media);
        return true;
    default:
        return true;
    }
}

// Reports why sector k of the file could not be read, in the reader's own words; always false.
bool failSector(zxMedia::SectorFault fault, const zxMedia::SectorPlace& place)
{
    const std::string where = SectorText(place.track, place.sector);
    switch (fault) {
    case zxMedia::SectorFault::NoSector:
        return fail(msgSectorMissing, where);
    case zxMedia::SectorFault::BadSector:
        return fail(msgBadSector, where);
    case zxMedia::SectorFault::ReadFailed:
        return false;                   // the stream has reported it
    case zxMedia::SectorFault::NoTrack: // a track the image does not hold
    case zxMedia::SectorFault::PastEnd:
    case zxMedia::SectorFault::None:
        break;
    }
    return fail(msgSectorPastEnd, where);
}

bool isContainer(zxMedia::MediaFormat format)
{
    return format == zxMedia::MediaFormat::Td0 || format == zxMedia::MediaFormat::Imd ||
           format == zxMedia::MediaFormat::Dsk;
}

// Opens the loaded container again from the open image.
bool openContainer(FileStreaming::FileStreamRef& stream, zxMedia::DiskContainer& container)
{
    zxMedia::ContainerOpen opened = zxMedia::ContainerOpen::Refused;
    if (!zxMedia::OpenContainer(stream, container, opened))
        return false;
    if (opened != zxMedia::ContainerOpen::Opened)
        return fail(msgContainerUnreadable, container.LibraryError());
    return true;
}

// A +3 file: its blocks through the directory's block list, its header left out.
bool readPlus3File(const MediaState& media, std::size_t index, zxMedia::DiskContainer& container, Bytes& bytes)
{
    if (index >= media.Plus3Files.size())
        return fail(msgNoSuchRecord, std::to_string(index));
    const zxMedia::TPlus3_File& file = media.Plus3Files[index];
    const zxMedia::TPlus3Info& info = media.MediaInfo.Plus3;
    zxMedia::ContainerPlus3Sectors sectors(container, info.Sides);
    std::uint16_t track = 0;
    std::uint16_t sector = 0;
    Bytes read;
    const zxMedia::SectorFault fault = zxMedia::ReadPlus3File(sectors, info, file, read, track, sector);
    if (fault != zxMedia::SectorFault::None)
        return failSector(fault, zxMedia::SectorPlace{track, sector});
    const std::uint32_t declared = zxMedia::Plus3FileSize(file);
    if (read.size() < declared) {
        ReportUnitError(msgLengthPastSectors,
                        std::to_string(read.size()) + " of its " + std::to_string(declared) + " bytes",
                        veltrane::DialogType::Warning);
    }
    bytes = std::move(read);
    return true;
}

// A disk image opened again to read its files: the stream, its bytes, and the map of its sectors;
// for a container, the container the map reads. A +3 disk has no map: its files are read through
// its own directory.
struct OpenedDisk {
    FileStreaming::FileStreamRef stream;
    StreamRelease release{stream};
    zxMedia::ImageBytes image{stream, true};
    zxMedia::DiskContainer container;
    bool inContainer = false;
    std::unique_ptr<zxMedia::SectorMap> map;

    // False after a report when the image is not the one loaded, or its FDI header or its
    // container cannot be read.
    bool open(const MediaState& media)
    {
        if (!openLoadedImage(media, stream))
            return false;
        inContainer = isContainer(media.MediaInfo.Format);
        if (!inContainer)
            return mapFor(media, stream, image, map);
        if (!openContainer(stream, container))
            return false;
        if (media.MediaInfo.FileSystem != zxMedia::DiskSystem::Plus3)
            map = std::make_unique<zxMedia::ContainerSectorMap>(container);
        return true;
    }
};

} // namespace

constexpr veltrane::UnitReporter Reporter{UnitName, true, kCauses};

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(Reporter, id, callerText, type);
}

} // namespace ContentReader

namespace ContentReader {

namespace {

bool isDiskFile(const MediaState& media, std::size_t index)
{
    return media.MediaInfo.MediaType == zxMedia::mtDisk && index < media.DiskCatalogue.size();
}

bool isPlus3(const MediaState& media)
{
    return isContainer(media.MediaInfo.Format) && media.MediaInfo.FileSystem == zxMedia::DiskSystem::Plus3;
}

// The first `count` bytes of disk file `index`'s sectors, read one sector at a time through the map
// of its image format, once the image is known to be the one loaded; a file said to hold more bytes
// (`declared`) than its sectors do is warned of then. A +3 file is read through its directory.
bool readFileSectors(const MediaState& media, std::size_t index, std::size_t count, std::size_t declared, Bytes& bytes)
{
    OpenedDisk disk;
    if (!disk.open(media))
        return false;
    if (isPlus3(media))
        return readPlus3File(media, index, disk.container, bytes);
    if (!disk.map)
        return fail(msgNoSuchRecord, std::to_string(index));
    zxMedia::SectorMap* const map = disk.map.get();

    const TDisk_FileHeader& entry = media.DiskCatalogue[index];
    const std::size_t held = std::size_t{entry.SectorCount} * zx::kSectorSize;
    if (declared > held) {
        ReportUnitError(msgLengthPastSectors, std::to_string(held) + " of its " + std::to_string(declared) + " bytes",
                        veltrane::DialogType::Warning);
    }
    Bytes read(std::min(count, held));
    for (unsigned k = 0; std::size_t{k} * zx::kSectorSize < read.size(); ++k) {
        const std::size_t from = std::size_t{k} * zx::kSectorSize;
        const auto part = static_cast<std::int32_t>(std::min<std::size_t>(zx::kSectorSize, read.size() - from));
        zxMedia::SectorPlace place;
        zxMedia::SectorFault fault = map->FindFileSector(entry, index, k, place);
        if (fault == zxMedia::SectorFault::None && place.size < zx::kSectorSize)
            return fail(msgShortSector, SectorText(place.track, place.sector));
        if (fault == zxMedia::SectorFault::None)
            fault = map->Read(place, 0, read.data() + from, part);
        if (fault != zxMedia::SectorFault::None)
            return failSector(fault, place);
    }
    bytes = std::move(read);
    return true;
}

} // namespace

bool ReadDiskFile(const MediaState& media, std::size_t index, Bytes& bytes)
{
    if (!isDiskFile(media, index))
        return fail(msgNoSuchRecord, std::to_string(index));
    const TDisk_FileHeader& entry = media.DiskCatalogue[index];
    const std::size_t wanted = wantedLength(entry);
    const std::size_t declared = entry.FileType == zx::kBasicType ? wanted - zx::kBasicTrailerLength : wanted;
    Bytes read;
    if (!readFileSectors(media, index, wanted, declared, read))
        return false;
    if (entry.FileType == zx::kBasicType && !isPlus3(media))
        cutBasic(entry, read);
    bytes = std::move(read);
    return true;
}

bool ReadDiskFileSectors(const MediaState& media, std::size_t index, Bytes& bytes)
{
    if (!isDiskFile(media, index))
        return fail(msgNoSuchRecord, std::to_string(index));
    const std::size_t whole = std::size_t{media.DiskCatalogue[index].SectorCount} * zx::kSectorSize;
    return readFileSectors(media, index, whole, 0, bytes);
}

bool CheckDiskFiles(const MediaState& media, std::vector<SectorCheck>& checks)
{
    checks.assign(media.MediaInfo.MediaType == zxMedia::mtDisk ? media.DiskCatalogue.size() : 0,
                  SectorCheck::Unchecked);
    if (checks.empty())
        return true;
    OpenedDisk disk;
    if (!disk.open(media))
        return false;
    if (!disk.map)
        return true;
    zxMedia::SectorMap* const map = disk.map.get();
    const std::int64_t size = disk.image.Size();
    std::uint8_t sector[zx::kSectorSize];
    for (std::size_t index = 0; index < checks.size(); ++index) {
        const TDisk_FileHeader& entry = media.DiskCatalogue[index];
        SectorCheck verdict = SectorCheck::Whole;
        zxMedia::SectorPlace place;
        for (unsigned k = 0; k < entry.SectorCount && verdict == SectorCheck::Whole; ++k) {
            zxMedia::SectorFault fault = map->FindFileSector(entry, index, k, place);
            // A container's map finds every sector of its geometry: whether the dump holds it
            // whole, only reading it tells.
            if (fault == zxMedia::SectorFault::None && disk.inContainer && place.size >= zx::kSectorSize)
                fault = map->Read(place, 0, sector, zx::kSectorSize);
            switch (fault) {
            case zxMedia::SectorFault::None:
                if (place.size < zx::kSectorSize)
                    verdict = SectorCheck::Short;
                // A container's places are no offsets of its file: reading them has told.
                else if (!disk.inContainer && place.position + zx::kSectorSize > size)
                    verdict = SectorCheck::PastEnd;
                break;
            case zxMedia::SectorFault::NoSector:
                verdict = SectorCheck::Missing;
                break;
            case zxMedia::SectorFault::BadSector:
                verdict = SectorCheck::Bad;
                break;
            case zxMedia::SectorFault::NoTrack:
            case zxMedia::SectorFault::PastEnd:
                verdict = SectorCheck::PastEnd;
                break;
            case zxMedia::SectorFault::ReadFailed:
                return false; // the stream has reported it
            }
        }
        checks[index] = verdict;
        const std::string where = SectorText(place.track, place.sector) + " of file " + std::to_string(index);
        switch (verdict) {
        case SectorCheck::Unchecked:
        case SectorCheck::Whole:
            break;
        case SectorCheck::PastEnd:
            fail(msgSectorPastEnd, where);
            break;
        case SectorCheck::Missing:
            fail(msgSectorMissing, where);
            break;
        case SectorCheck::Bad:
            fail(msgBadSector, where);
            break;
        case SectorCheck::Short:
            fail(msgShortSector, where);
            break;
        }
    }
    return true;
}

bool ReadTapeBlock(const MediaState& media, std::size_t index, TapeBlockBytes& block)
{
    if (media.MediaInfo.MediaType != zxMedia::mtTape || index >= media.TapeBlocks.size())
        return fail(msgNoSuchRecord, std::to_string(index));
    FileStreaming::FileStreamRef stream;
    if (!openLoadedImage(media, stream))
        return false;
    StreamRelease release(stream);

    // The record's Offset is the byte after the flag; flag, payload and checksum are its length.
    const zxMedia::TTape_BlockDescriptor& record = media.TapeBlocks[index];
    if (record.TzxNamedBlock)
        return fail(msgNoTapeData, std::to_string(index));
    const std::int64_t start = static_cast<std::int64_t>(record.Offset) - 1;
    const std::int32_t length = record.BlockLength;
    if (length < 2 || start < 0 || start + length > FileStreaming::FileStreamSize(stream))
        return fail(msgBlockCutShort, std::to_string(index));
    Bytes bytes(static_cast<std::size_t>(length));
    if (!FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(start)) ||
        !FileStreaming::ReadFileStream(stream, bytes.data(), length))
        return false;
    block.Flag = bytes.front();
    block.Checksum = bytes.back();
    block.Payload.assign(bytes.begin() + 1, bytes.end() - 1);
    return true;
}

bool HoldsBytes(const MediaState& media, std::size_t index)
{
    if (media.MediaInfo.MediaType == zxMedia::mtDisk)
        return index < media.DiskCatalogue.size();
    return media.MediaInfo.MediaType == zxMedia::mtTape && index < media.TapeBlocks.size() &&
           !media.TapeBlocks[index].TzxNamedBlock;
}

bool VisitTapeBlocks(const MediaState& media, const TapeBlockVisitor& visit)
{
    return WalkTapeBlocks(media, 0, [&visit](std::size_t index, const std::uint8_t* bytes, std::size_t length) {
        visit(index, bytes, length);
        return index + 1;
    });
}

bool WalkTapeBlocks(const MediaState& media, std::size_t first, const TapeBlockWalker& walk)
{
    if (media.MediaInfo.MediaType != zxMedia::mtTape || first >= media.TapeBlocks.size())
        return true;
    FileStreaming::FileStreamRef stream;
    if (!openLoadedImage(media, stream))
        return false;
    StreamRelease release(stream);
    const std::int64_t size = FileStreaming::FileStreamSize(stream);
    Bytes spanning; // a block that the stream's buffer does not hold whole
    for (std::size_t index = first; index < media.TapeBlocks.size();) {
        const zxMedia::TTape_BlockDescriptor& record = media.TapeBlocks[index];
        if (record.TzxNamedBlock) {
            ++index;
            continue;
        }
        const std::int64_t start = static_cast<std::int64_t>(record.Offset) - 1;
        const std::int32_t length = record.BlockLength;
        if (start < 0 || start + length > size)
            return fail(msgBlockCutShort, std::to_string(index));
        if (!FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(start)))
            return false;
        const std::uint8_t* data = nullptr;
        std::int32_t available = 0;
        if (length > 0 && !FileStreaming::ViewFileStream(stream, data, available))
            return false;
        std::size_t next = 0;
        if (available >= length) {
            next = walk(index, data, static_cast<std::size_t>(length));
        } else {
            spanning.resize(static_cast<std::size_t>(length));
            if (!FileStreaming::ReadFileStream(stream, spanning.data(), length))
                return false;
            next = walk(index, spanning.data(), spanning.size());
        }
        // A walker that asks for a block it has passed ends the walk, as one that asks for none does.
        if (next <= index)
            break;
        index = next;
    }
    return true;
}

} // namespace ContentReader
