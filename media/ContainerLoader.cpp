// The loader of TeleDisk, IMD and CPC DSK containers: the container is opened through libdsk,
// the disk on it is recognised by its sectors, and a TR-DOS disk is read exactly as a TRD image
// is, through the container's sector map; a +3 disk goes to its own directory reader. What
// DiskContainer.h offers besides the library's side is here too, for builds with and without it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "DiskContainer.h"
#include "MediaInternal.h"
#include "Plus3Disk.h"
#include "ZxFormats.h"
#include "zxMedia.h"

namespace zxMedia {

using namespace detail;

namespace {

// LoadContainerImage drives the load. It clears the old disk's fields, copies the stream into
// memory, has DiskContainer check and open that copy, and lets reportOpen turn a failure into a
// message. Sector size and count then choose the file system, and keepContainerFacts reads the
// whole disk once to count damage before the catalogue is read. TR-DOS reads go through
// ContainerSectorMap, which turns a logical track and sector into a cylinder, head and sector
// number. Results gather in load.media. OpenContainer and the map also serve the later reading of
// single files, so their results matter beyond loading.
constexpr std::uint16_t kDcuFormatMark = 0xF009;
constexpr unsigned kTrdosSectorSize = zx::kSectorSize;
constexpr unsigned kPlus3SectorSize = 512;

// Tracks that a TR-DOS disk type stands for; 0 for a byte that is none.
unsigned tracksForDiskType(std::uint8_t type)
{
    // The count is cylinders times heads, because loadTrdosDisk compares it with that product.
    // Types 23 and 24 therefore accept the same disks: 40 cylinders with 2 heads and 80 with 1
    // both make 80.
    switch (type) {
    case 22:
        return 160;
    case 23:
    case 24:
        return 80;
    case 25:
        return 40;
    default:
        return 0;
    }
}

// Low byte first: the bytes 0x09, 0xF0 give 0xF009. The caller must have two readable bytes there.
std::uint16_t word(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

std::string plural(unsigned count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The container's own facts, and what its dump lacks.
void keepContainerFacts(TVMediaInfo& info, DiskContainer& container)
{
    TContainerInfo& facts = info.Container;
    const ContainerCheck& check = container.Check();
    const ContainerGeometry& g = container.Geometry();
    facts.Driver = check.driver;
    facts.Description = container.DriverDescription();
    facts.Cylinders = static_cast<std::uint16_t>(g.cylinders);
    facts.Heads = static_cast<std::uint16_t>(g.heads);
    facts.SectorsPerTrack = static_cast<std::uint16_t>(g.sectors);
    facts.SectorSize = static_cast<std::uint16_t>(g.sectorSize);
    facts.FirstSector = static_cast<std::uint16_t>(g.firstSector);
    facts.Cut = check.cut;
    facts.TeleDisk = check.kind == ContainerKind::TeleDisk;
    const TeleDiskFacts& td = check.teleDisk;
    facts.TeleDiskAdvanced = td.advanced;
    // A TeleDisk comment was already decoded by the check, while the other kinds get theirs from
    // the container object.
    facts.Comment = facts.TeleDisk ? td.comment : container.Comment();
    if (facts.TeleDisk && td.hasComment) {
        char date[32];
        // The remainders hold each field to two digits, so a corrupt month of 113 prints as 13 and
        // the text fits the buffer whatever the header held.
        std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", td.year, td.month % 100, td.day % 100,
                      td.hour % 100, td.minute % 100, td.second % 100);
        facts.TeleDiskDate = date;
    }
    unsigned missing = 0;
    unsigned bad = 0;
    // This reads every sector of the geometry, so the container must already be open, and it is
    // the costly step here.
    container.CountDamage(missing, bad);
    facts.MissingSectors = missing;
    facts.BadSectors = bad;
    // A cut file is reported even when no sector is lost, as in "0 sectors missing, 0 bad; the
    // file is cut short after 12 whole tracks".
    if (missing > 0 || bad > 0 || check.cut) {
        std::string text = plural(missing, "sector") + " missing, " + std::to_string(bad) + " bad";
        if (check.cut)
            text += "; the file is cut short after " + plural(check.tracksInFile, "whole track");
        warn(msgContainerDamage, text);
    }
    std::string crcs;
    auto add = [&crcs](const std::string& what) { crcs += (crcs.empty() ? "" : ", ") + what; };
    if (facts.TeleDisk) {
        if (!td.headerCrcOk)
            add("the header");
        if (!td.commentCrcOk)
            add("the comment");
        if (td.badTrackHeaders > 0)
            add(plural(td.badTrackHeaders, "track header"));
        if (td.badSectorCrcs > 0)
            add(plural(td.badSectorCrcs, "sector"));
        // The header and the comment add at most one each, so a bad header with three bad sectors
        // makes 4. An image without a comment adds nothing, as commentCrcOk starts out true.
        facts.TeleDiskCrcErrors =
            (td.headerCrcOk ? 0 : 1) + (td.commentCrcOk ? 0 : 1) + td.badTrackHeaders + td.badSectorCrcs;
    }
    if (!crcs.empty())
        warn(msgTeleDiskCrc, crcs);
}

bool reportOpen(LoadContext& load, ContainerOpen opened, const DiskContainer& container)
{
    const ContainerCheck& check = container.Check();
    switch (opened) {
    case ContainerOpen::Opened:
        return true;
    case ContainerOpen::Refused:
        switch (check.fault) {
        case ContainerFault::TooLarge:
            // The figure is the fixed bound, 4 << 20 = 4194304, not the size of this file.
            return stop(load, msgContainerTooLarge, "more than " + std::to_string(kMaxContainerBytes) + " bytes");
        case ContainerFault::BadHeader:
            return stop(load, msgContainerBadHeader, check.detail);
        case ContainerFault::Compressed:
            return stop(load, msgContainerUnknown, "a squeezed image");
        case ContainerFault::NoTracks:
            return stop(load, msgContainerNoTracks);
        case ContainerFault::None:
        case ContainerFault::Unknown:
            break;
        }
        return stop(load, msgContainerUnknown, "no TeleDisk, IMD or CPC DSK signature");
    case ContainerOpen::LibraryFailed:
        return stop(load, msgContainerUnreadable, container.LibraryError());
    case ContainerOpen::BadGeometry: {
        const ContainerGeometry& g = container.Geometry();
        return stop(load, msgContainerGeometry,
                    std::to_string(g.cylinders) + " cylinders, " + std::to_string(g.heads) + " heads, " +
                        std::to_string(g.sectors) + " sectors of " + std::to_string(g.sectorSize) + " bytes");
    }
    // Leaves the switch for the last message, the one that says no copy could be made.
    case ContainerOpen::Unavailable:
        break;
    case ContainerOpen::NotInThisBuild:
        return stop(load, msgContainersNotInThisBuild);
    }
    return stop(load, msgContainerUnreadable, "no copy of it can be made for the library: " + container.LibraryError());
}

// One sector of track 0 through the map, or the report of what is wrong with it.
bool readTrackZeroSector(LoadContext& load, ContainerSectorMap& map, std::uint16_t sector, std::uint8_t* bytes)
{
    // The sector counts from 0 here. Whatever fault Find or Read gives, the user sees the same
    // message naming the place.
    SectorPlace place;
    SectorFault fault = map.Find(0, sector, place);
    if (fault == SectorFault::None)
        fault = map.Read(place, 0, bytes, zx::kSectorSize);
    if (fault == SectorFault::None)
        return true;
    return stop(load, msgContainerSectorLost, SectorText(0, sector));
}

// A TR-DOS disk on the container: the system sector's checks and facts as a TRD image's, then
// the catalogue walk, sector by sector, so that a missing one still lists the entries before it.
bool loadTrdosDisk(LoadContext& load, DiskContainer& container)
{
    MediaState& s = load.media;
    TVMediaInfo& info = s.MediaInfo;
    ContainerSectorMap map(container);
    info.BytesPerSector = zx::kSectorSize;
    info.SectorsPerTrack = zx::kSectorsPerTrack;
    const unsigned tracks = container.Geometry().cylinders * container.Geometry().heads;
    // Within the bounds of ContainerCheck.h the product is at most 96 * 2 = 192, which fits the
    // byte.
    info.TrackCount = static_cast<std::uint8_t>(tracks);

    std::uint8_t system[zx::kSectorSize];
    if (!readTrackZeroSector(load, map, zx::kSystemSector, system))
        return false;
    // Sixteen sectors of 256 bytes do not prove a TR-DOS disk, so its own system sector has to
    // confirm the layout before other fields are believed.
    if (system[kSysSectorsPerTrack] != zx::kSectorsPerTrack)
        return stop(load, msgInvalidSpt);
    info.DiskType = system[kSysDiskType];
    const unsigned typeTracks = tracksForDiskType(info.DiskType);
    if (typeTracks == 0)
        return stop(load, msgUnrecognizedDiskType);
    // An unknown type stops the load, but a known one that disagrees only warns, and TrackCount
    // keeps the container's figure. Type 22 on 40 cylinders with 2 heads, 160 against 80, is such
    // a case.
    if (typeTracks != tracks)
        warn(msgSizeNotForDiskType);
    // This word is stored as it stands and also compared with kDcuFormatMark below to choose
    // FormattedBy.
    info.DcuSectors = word(system + kSysFormatMark);
    info.FirstFreeSector = system[kSysFormatMark + 2];
    info.FirstFreeTrack = system[kSysFormatMark + 3];
    info.FilesTotal = system[kSysFilesTotal];
    info.FreeSectors = word(system + kSysFilesTotal + 1);
    info.FilesErased = system[kSysFilesErased];
    // The label is copied at its fixed length, so padding and zero bytes stay in the name.
    info.DiskName.assign(reinterpret_cast<const char*>(system + kSysFilesErased + 1), kDiskLabelLength);
    // Comes from the image file's attributes, not from anything on the disk.
    info.WriteProtected = static_cast<std::uint8_t>(s.FileInfo.Attributes & 0x01u);
    info.FormattedBy = info.DcuSectors == kDcuFormatMark ? kFormattedByDcu : kFormattedByTrdos;

    // An empty disk needs no catalogue sectors, so damage there does not fail the load. The walk's
    // results are set by hand because the code that fills them is skipped.
    if (info.FilesTotal == 0) {
        info.FilesScanned = 0;
        info.ErasedScanned = 0;
        info.Autoboot = 0;
        return true;
    }
    // Set before the first read, so that a walk stopped by a lost sector can be told from one that
    // never started.
    load.progress.walkBegun = true;
    load.progress.recordsWhole = 0;
    s.DiskCatalogue.reserve(zx::kCatalogueEntries);
    std::uint8_t erased = 0;
    std::uint8_t sector[zx::kSectorSize];
    constexpr std::size_t perSector = zx::kSectorSize / zx::kCatalogueEntrySize;
    bool ended = false;
    // A sector holds 256 / 16 = 16 entries, so a full catalogue of 128 takes k from 0 to 7.
    for (std::uint16_t k = 0; k * perSector < zx::kCatalogueEntries && !ended; ++k) {
        if (!readTrackZeroSector(load, map, k, sector))
            return false;
        for (std::size_t e = 0; e < perSector; ++e) {
            const std::uint8_t* entry = sector + e * zx::kCatalogueEntrySize;
            // An erased entry is counted but still stored below, so an index into DiskCatalogue
            // matches the entry's position on the disk.
            if (entry[0] == zx::kErasedMark)
                ++erased;
            if (entry[0] == zx::kEndOfCatalogue) {
                ended = true;
                break;
            }
            TDisk_FileHeader& file = s.DiskCatalogue.emplace_back();
            file.Name.assign(reinterpret_cast<const char*>(entry), zx::kEntryNameLength);
            file.FileType = entry[8];
            file.Start = word(entry + 9);
            file.Length = word(entry + 11);
            file.SectorCount = entry[13];
            file.FirstSector = entry[14];
            file.FirstTrack = entry[15];
            // Raised only once the entry is filled in: if sector 1 is lost after a full sector 0,
            // this stays at 16.
            load.progress.recordsWhole = s.DiskCatalogue.size();
        }
    }
    info.FilesScanned = static_cast<std::uint8_t>(s.DiskCatalogue.size());
    info.ErasedScanned = erased;
    // Both sides include erased files: a total of 5 matches four live entries and one erased.
    if (static_cast<std::size_t>(info.FilesTotal) != s.DiskCatalogue.size())
        warn(msgFileAmountDiffers);
    DetectAutoboot(s);
    return true;
}

// Nothing of a disk loaded before stays: the container's fields are all written here.
void clearDiskFields(MediaState& s)
{
    // Runs before the image is opened, so a failed load leaves no earlier catalogue or facts
    // behind. TR-DOS is the default that the +3 branch later overrides.
    TVMediaInfo& info = s.MediaInfo;
    clearSystemSectorFields(info);
    info.Container = TContainerInfo{};
    info.Plus3 = TPlus3Info{};
    info.FileSystem = DiskSystem::TrDos;
    s.DiskCatalogue.clear();
    s.Plus3Files.clear();
}

} // namespace

void DiskContainer::CountDamage(unsigned& missing, unsigned& bad)
{
    missing = 0;
    bad = 0;
    std::vector<std::uint8_t> sector;
    for (unsigned c = 0; c < m_geometry.cylinders; ++c) {
        for (unsigned h = 0; h < m_geometry.heads; ++h) {
            for (unsigned s = 0; s < m_geometry.sectors; ++s) {
                // Numbers run from the geometry's first sector, unlike the map's fixed start at 1.
                // Any fault other than BadSector counts as missing.
                const SectorFault fault = ReadSector(c, h, m_geometry.firstSector + s, sector);
                if (fault == SectorFault::BadSector)
                    ++bad;
                else if (fault != SectorFault::None)
                    ++missing;
            }
        }
    }
}

bool ReadWholeImage(FileStreaming::FileStreamRef& stream, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    const std::int32_t size = FileStreaming::FileStreamSize(stream);
    // An empty file counts as read, with `bytes` empty; false is kept for a failed seek or read.
    if (size <= 0)
        return true;
    bytes.resize(static_cast<std::size_t>(size));
    if (!FileStreaming::SeekFileStream(stream, 0) || !FileStreaming::ReadFileStream(stream, bytes.data(), size)) {
        bytes.clear();
        return false;
    }
    return true;
}

SectorFault ContainerSectorMap::Find(std::uint16_t track, std::uint16_t sector, SectorPlace& place)
{
    // Filled in before the checks, so a caller can name the track and sector even when a fault
    // comes back.
    place = SectorPlace{track, sector};
    const ContainerGeometry& g = m_container.Geometry();
    // Read asks for sector + 1, so this limit keeps that number within a byte: 254 becomes 255.
    if (sector >= 255)
        return SectorFault::NoSector;
    // The test for zero heads must come first, as it guards the division. With 80 cylinders and 2
    // heads, track 159 lies on cylinder 79 and passes, while 160 gives 80 and is refused.
    if (g.heads == 0 || track / g.heads >= g.cylinders)
        return SectorFault::NoTrack;
    place.size = static_cast<std::int32_t>(g.sectorSize);
    place.position = 0; // the container is read by place, not by offset
    return SectorFault::None;
}

SectorFault ContainerSectorMap::Read(const SectorPlace& place, std::int32_t offset, std::uint8_t* bytes,
                                     std::int32_t count)
{
    const ContainerGeometry& g = m_container.Geometry();
    if (g.heads == 0)
        return SectorFault::NoTrack;
    // Tracks alternate between heads: with two heads, track 5 is cylinder 2, head 1. Logical
    // sector 8 is asked for as number 9.
    const SectorFault fault =
        m_container.ReadSector(place.track / g.heads, place.track % g.heads, place.sector + 1u, m_sector);
    if (fault != SectorFault::None)
        return fault;
    // Negative values are ruled out before the casts, which would turn them into huge sizes;
    // adding as size_t also avoids signed overflow.
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > m_sector.size())
        return SectorFault::PastEnd;
    std::copy_n(m_sector.begin() + offset, count, bytes);
    return SectorFault::None;
}

bool OpenContainer(FileStreaming::FileStreamRef& stream, DiskContainer& container, ContainerOpen& opened)
{
    std::vector<std::uint8_t> bytes;
    // Tested before reading, so an oversized file is never brought into memory. The return value
    // is still true: false means the stream failed, while a refusal is told through `opened`.
    if (FileStreaming::FileStreamSize(stream) > static_cast<std::int64_t>(kMaxContainerBytes)) {
        opened = container.Refuse(ContainerFault::TooLarge);
        return true;
    }
    if (!ReadWholeImage(stream, bytes))
        return false;
    opened = container.Open(std::move(bytes));
    return true;
}

bool LoadContainerImage(LoadContext& load)
{
    StreamRelease release(load.stream);
    MediaState& s = load.media;
    clearDiskFields(s);
    DiskContainer container;
    ContainerOpen opened = ContainerOpen::Refused;
    if (!OpenContainer(load.stream, container, opened))
        return false;
    // The container works from its own copy from here on, so the image file need not stay open
    // during the sector reads. The guard above covers the earlier return.
    FileStreaming::ReleaseFileStream(load.stream);
    if (!reportOpen(load, opened, container))
        return false;
    const unsigned size = container.Geometry().sectorSize;
    std::string geometry =
        std::to_string(container.Geometry().sectors) + " sectors of " + std::to_string(size) + " bytes a track";
    // TR-DOS needs both the sector size and the count to match, while 512-byte sectors go to the
    // +3 loader whatever their count. Ten sectors of 256 bytes match neither and are refused with
    // that geometry in the message.
    if (size == kTrdosSectorSize && container.Geometry().sectors == zx::kSectorsPerTrack) {
        // Kept before the disk is read, so the container's facts and damage warnings remain even
        // if its file system then fails to load.
        keepContainerFacts(s.MediaInfo, container);
        return loadTrdosDisk(load, container);
    }
    if (size == kPlus3SectorSize) {
        keepContainerFacts(s.MediaInfo, container);
        s.MediaInfo.FileSystem = DiskSystem::Plus3;
        return LoadPlus3Disk(load, container);
    }
    return stop(load, msgContainerNoSystem, geometry);
}

} // namespace zxMedia
