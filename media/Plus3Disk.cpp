// The +3 directory reader and the loader of a +3 disk on a container.
#include "Plus3Disk.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "ContainerCheck.h"
#include "DiskContainer.h"
#include "MediaInternal.h"
#include "ZxFormats.h"

namespace zxMedia {

using namespace detail;

namespace {

// Sixteen bytes of user number, name and counters, then sixteen bytes of block numbers.
constexpr unsigned kEntrySize = 32;
// User numbers above this that are not the erased mark belong to entries that are not files, and
// the directory walk skips them.
constexpr unsigned kMaxUser = 15;
// At 32 bytes an entry this is a directory of 16 KB; readFormat refuses a larger one.
constexpr unsigned kMaxDirectoryEntries = 512;
constexpr std::uint8_t kBlank = 0xE5;
constexpr char kHeaderSignature[] = "PLUS3DOS\x1A";
// Eight letters and the 0x1A byte, without the terminating zero that the array also holds.
constexpr std::size_t kSignatureLength = 9;

// The format record's bytes.
constexpr std::size_t kSpecFormat = 0;
constexpr std::size_t kSpecSides = 1;
constexpr std::size_t kSpecTracks = 2;
constexpr std::size_t kSpecSectors = 3;
// A shift over 128 bytes: 2 means sectors of 512. The block size is held in the same way.
constexpr std::size_t kSpecSectorShift = 4;
constexpr std::size_t kSpecReserved = 5;
constexpr std::size_t kSpecBlockShift = 6;
constexpr std::size_t kSpecDirectoryBlocks = 7;

// Low byte first, as the directory and the PLUS3DOS header store their 16-bit numbers.
std::uint16_t word(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

std::string trimmed(const std::string& text)
{
    std::string out = text;
    while (!out.empty() && (out.back() == ' ' || out.back() == '\0'))
        out.pop_back();
    return out;
}

// At least 1 for a format record that readFormat accepted, since it refuses blocks smaller than a
// sector; both sizes are powers of two, so the division leaves nothing over.
unsigned sectorsPerBlock(const TPlus3Info& info) { return info.BlockSize / info.SectorSize; }

// The format from the format record in the first sector, or the +3's own when it has none.
bool readFormat(const std::vector<std::uint8_t>& first, unsigned sectorSize, Plus3Listing& listing)
{
    TPlus3Info& info = listing.info;
    info.SectorSize = static_cast<std::uint16_t>(sectorSize);
    // An unreadable first sector arrives here empty and counts as filler, so the disk falls back
    // to the default format instead of failing.
    const std::uint8_t format = first.empty() ? kBlank : first[kSpecFormat];
    // Only the +3's (0) and the PCW's double-sided (3) format records describe a disk of this
    // kind; a disk formatted without one is of the +3's own format.
    if (first.size() < 16 || (format != 0 && format != 3))
        return true;
    info.HasSpec = true;
    info.SpecFormat = format;
    // Only the low two bits tell the sides: 0 is one side, any other value two.
    const unsigned sides = (first[kSpecSides] & 0x03) == 0 ? 1 : 2;
    const unsigned tracks = first[kSpecTracks];
    const unsigned sectors = first[kSpecSectors];
    const unsigned sectorShift = first[kSpecSectorShift];
    const unsigned reserved = first[kSpecReserved];
    const unsigned blockShift = first[kSpecBlockShift];
    const unsigned directoryBlocks = first[kSpecDirectoryBlocks];
    // Each refusal records its reason and leaves in `info` whatever was already filled in; the
    // caller must look at specOk before using the rest.
    auto bad = [&listing](std::string detail) {
        listing.specOk = false;
        listing.specDetail = std::move(detail);
        return false;
    };
    if (tracks == 0 || tracks > kMaxContainerCylinders)
        return bad(std::to_string(tracks) + " tracks");
    if (sectors == 0 || sectors > kMaxTrackSectors)
        return bad(std::to_string(sectors) + " sectors a track");
    // The range is tested first so that the shift after it stays defined; the message guards its
    // own shift for the same reason. A shift of 2 gives 512 and must match the sector size the
    // container reports.
    if (sectorShift > kMaxSectorSizeCode || (128u << sectorShift) != sectorSize)
        return bad("sectors of " + std::to_string(sectorShift <= 16 ? 128u << sectorShift : 0u) +
                   " bytes on a disk of " + std::to_string(sectorSize));
    // Blocks of 1 to 16 KB, each a whole number of sectors.
    if (blockShift < 3 || blockShift > 7 || (128u << blockShift) < sectorSize)
        return bad("blocks of " + std::to_string(blockShift <= 16 ? 128u << blockShift : 0u) + " bytes");
    // Keeps at least one track for data, without which the subtraction in completeFormat would
    // wrap below zero.
    if (reserved >= tracks * sides)
        return bad(std::to_string(reserved) + " reserved tracks");
    info.Sides = static_cast<std::uint16_t>(sides);
    info.Tracks = static_cast<std::uint16_t>(tracks);
    info.Sectors = static_cast<std::uint16_t>(sectors);
    info.ReservedTracks = static_cast<std::uint16_t>(reserved);
    info.BlockSize = static_cast<std::uint16_t>(128u << blockShift);
    // Two directory blocks of 1024 bytes, for example, hold 2048 / 32 = 64 entries.
    const unsigned entries = directoryBlocks * info.BlockSize / kEntrySize;
    if (directoryBlocks == 0 || entries > kMaxDirectoryEntries)
        return bad(std::to_string(directoryBlocks) + " directory blocks");
    info.DirectoryBlocks = static_cast<std::uint16_t>(directoryBlocks);
    return true;
}

// Derives the counts that follow from the format, so it must run before anything uses
// DirectoryEntries or Blocks.
void completeFormat(TPlus3Info& info)
{
    info.DirectoryEntries = static_cast<std::uint16_t>(info.DirectoryBlocks * info.BlockSize / kEntrySize);
    // With 40 tracks, one side, one reserved track and 9 sectors of 512 bytes this is 39 x 9 = 351
    // sectors; in blocks of 1 KB that makes 175 blocks, and the odd sector belongs to none.
    const std::uint32_t dataSectors = (std::uint32_t{info.Tracks} * info.Sides - info.ReservedTracks) * info.Sectors;
    info.Blocks = static_cast<std::uint16_t>(dataSectors / sectorsPerBlock(info));
}

// Logical sector `n` after the reserved tracks, as a track and an index.
void placeOf(const TPlus3Info& info, std::uint32_t n, std::uint16_t& track, std::uint16_t& sector)
{
    // With one reserved track of 9 sectors, n = 10 is logical sector 19, which is track 2, index
    // 1.
    const std::uint32_t logical = std::uint32_t{info.ReservedTracks} * info.Sectors + n;
    track = static_cast<std::uint16_t>(logical / info.Sectors);
    sector = static_cast<std::uint16_t>(logical % info.Sectors);
}

// One directory entry's share of a file. A long file has several, which may lie in the directory
// in any order.
struct Extent {
    unsigned number = 0; // S2 x 32 + EX
    unsigned records = 0;
    std::uint8_t lastBytes = 0; // S1: the bytes of its last record that count, 0 for all
    std::vector<std::uint16_t> blocks;
};

// A file under assembly: its name, user and attributes come from the first entry met, its extents
// from every entry with the same key.
struct Gathered {
    TPlus3_File file;
    std::vector<Extent> extents;
};

} // namespace

// The user area goes in front only when it is neither 0 nor the erased mark: "3:GAME.BAS", but
// "GAME.BAS" in area 0. The dot is left out when there is no extension.
std::string Plus3FileName(const TPlus3_File& file)
{
    std::string name;
    if (file.User != 0 && file.User != kPlus3ErasedUser)
        name = std::to_string(file.User) + ":";
    name += trimmed(file.Name);
    const std::string extension = trimmed(file.Extension);
    if (!extension.empty())
        name += "." + extension;
    return name;
}

bool Plus3FilePlace(const TPlus3Info& info, const TPlus3_File& file, std::uint32_t offset, std::uint16_t& track,
                    std::uint16_t& sector)
{
    // All three are divisors here or in placeOf, so an unfilled format gives false rather than a
    // division by zero. On false `track` and `sector` stay as they were.
    if (info.BlockSize == 0 || info.SectorSize == 0 || info.Sectors == 0)
        return false;
    // With blocks of 1024 and sectors of 512 bytes, offset 1536 is in the file's second block, one
    // sector in. If that block is number 5, the place is sector 5 x 2 + 1 = 11 after the reserved
    // tracks.
    const std::size_t block = offset / info.BlockSize;
    if (block >= file.Blocks.size() || file.Blocks[block] >= info.Blocks)
        return false;
    const std::uint32_t within = (offset % info.BlockSize) / info.SectorSize;
    placeOf(info, std::uint32_t{file.Blocks[block]} * sectorsPerBlock(info) + within, track, sector);
    return true;
}

SectorFault ReadPlus3File(Plus3Sectors& sectors, const TPlus3Info& info, const TPlus3_File& file,
                          std::vector<std::uint8_t>& bytes, std::uint16_t& track, std::uint16_t& sector)
{
    bytes.clear();
    // The header occupies the start of the first block, so it is read along with the data and cut
    // off at the end; that keeps every step of the loop on a sector boundary.
    const std::uint32_t skip = file.HasHeader ? kPlus3HeaderSize : 0;
    const std::uint32_t wanted = skip + Plus3FileSize(file);
    const std::uint32_t held = static_cast<std::uint32_t>(file.Blocks.size()) * info.BlockSize;
    // A file that claims more than its blocks hold is cut to what they hold, and this is not a
    // fault.
    const std::uint32_t end = std::min(wanted, held);
    std::vector<std::uint8_t> data;
    for (std::uint32_t at = 0; at < end; at += info.SectorSize) {
        // Cleared each time because Plus3FilePlace leaves them alone when it fails; otherwise
        // PastEnd would name the sector read before.
        track = 0;
        sector = 0;
        if (!Plus3FilePlace(info, file, at, track, sector))
            return SectorFault::PastEnd;
        // On a fault `bytes` keeps the sectors read so far, with the header still in front.
        const SectorFault fault = sectors.Read(track, sector, data);
        if (fault != SectorFault::None)
            return fault;
        // The last sector usually counts only in part: for an end of 700 the second sector of 512
        // gives 188 bytes.
        const std::uint32_t take = std::min<std::uint32_t>(info.SectorSize, end - at);
        bytes.insert(bytes.end(), data.begin(), data.begin() + std::min<std::size_t>(take, data.size()));
    }
    bytes.erase(bytes.begin(), bytes.begin() + std::min<std::size_t>(skip, bytes.size()));
    return SectorFault::None;
}

Plus3Listing ReadPlus3Directory(Plus3Sectors& sectors, unsigned sectorSize)
{
    Plus3Listing listing;
    std::vector<std::uint8_t> sector;
    // Not reported as a fault: it only means that there is no format record. A directory sector
    // that cannot be read is recorded further on.
    if (sectors.Read(0, 0, sector) != SectorFault::None)
        sector.clear();
    if (!readFormat(sector, sectorSize, listing))
        return listing;
    TPlus3Info& info = listing.info;
    completeFormat(info);
    // 8-bit block numbers on a disk of at most 256 blocks, 16-bit ones above.
    const bool wide = info.Blocks > 256;

    std::vector<Gathered> gathered;
    // Holds positions in `gathered`, not pointers, because the vector moves its elements as it
    // grows. The vector itself keeps the files in directory order.
    std::map<std::tuple<std::uint8_t, std::string, std::string>, std::size_t> byName;
    const unsigned perSector = info.SectorSize / kEntrySize;
    // Rounded up to whole sectors: 64 entries at 16 a sector take 4.
    const unsigned directorySectors = (info.DirectoryEntries + perSector - 1) / perSector;
    for (unsigned n = 0; n < directorySectors; ++n) {
        std::uint16_t track = 0;
        std::uint16_t index = 0;
        placeOf(info, n, track, index);
        const SectorFault fault = sectors.Read(track, index, sector);
        if (fault != SectorFault::None || sector.size() < info.SectorSize) {
            // A sector that came back short is treated as missing. The files gathered before it
            // are still put together below.
            listing.fault = fault == SectorFault::None ? SectorFault::NoSector : fault;
            listing.faultTrack = track;
            listing.faultSector = index;
            break;
        }
        for (unsigned e = 0; e < perSector; ++e) {
            const std::uint8_t* entry = sector.data() + e * kEntrySize;
            const std::uint8_t user = entry[0];
            const bool erased = user == kPlus3ErasedUser;
            if (!erased && user > kMaxUser)
                continue; // labels, time stamps, passwords
            // An entry never written is all filler; an erased one keeps its name.
            if (erased && std::all_of(entry + 1, entry + 12, [](std::uint8_t b) { return b == kBlank; }))
                continue;
            // Counts entries, not files: each extent of a long file counts, and so do the erased
            // entries that still have a name.
            ++info.EntriesUsed;
            TPlus3_File file;
            file.User = user;
            for (int i = 1; i <= 8; ++i)
                file.Name += static_cast<char>(entry[i] & 0x7F);
            for (int i = 9; i <= 11; ++i)
                file.Extension += static_cast<char>(entry[i] & 0x7F);
            // The top bits of the three extension letters are flags, not text: they go to bits 0,
            // 1 and 2 in letter order. The name above is stripped of them so that they do not show
            // or split a file in two.
            file.Attributes =
                static_cast<std::uint8_t>((entry[9] >> 7) | (entry[10] >> 7) << 1 | (entry[11] >> 7) << 2);
            Extent extent;
            // With S2 = 1 and EX = 2 this is extent 34.
            extent.number = (entry[14] & 0x3Fu) * 32u + (entry[12] & 0x1Fu);
            extent.records = entry[15];
            extent.lastBytes = entry[13];
            // The same 16 bytes hold sixteen 8-bit numbers or eight 16-bit ones.
            for (int b = 0; b < 16; b += wide ? 2 : 1) {
                const std::uint16_t block = wide ? word(entry + 16 + b) : entry[16 + b];
                // Zero marks an unused slot; block 0 itself always belongs to the directory.
                if (block != 0)
                    extent.blocks.push_back(block);
            }
            // The user number is part of the key, so files of one name in two user areas, or a
            // live and an erased one, stay apart.
            const auto key = std::make_tuple(user, file.Name, file.Extension);
            auto found = byName.find(key);
            if (found == byName.end()) {
                // The position is taken before the push that fills it, so the two statements must
                // keep this order.
                found = byName.emplace(key, gathered.size()).first;
                gathered.push_back(Gathered{std::move(file), {}});
            }
            gathered[found->second].extents.push_back(std::move(extent));
        }
    }

    std::vector<std::uint8_t> first;
    listing.filesFound = gathered.size();
    // The directory's own blocks count as used. Those of erased files are not added, so they show
    // as free.
    unsigned used = info.DirectoryBlocks;
    for (Gathered& g : gathered) {
        TPlus3_File& file = g.file;
        // Blocks must be joined in extent order, whatever the order of the entries; extents of
        // equal number keep their directory order.
        std::stable_sort(g.extents.begin(), g.extents.end(),
                         [](const Extent& a, const Extent& b) { return a.number < b.number; });
        std::uint32_t records = 0;
        for (const Extent& extent : g.extents) {
            file.Blocks.insert(file.Blocks.end(), extent.blocks.begin(), extent.blocks.end());
            // An extent number stands for 128 records of 128 bytes, 16 KB: number 2 with 10
            // records reaches record 266.
            const std::uint32_t upTo = extent.number * 128u + extent.records;
            if (upTo >= records) {
                records = upTo;
                // Taken from the extent that reaches furthest, as only the file's last record can
                // be partly filled. 0 means that the whole record counts.
                file.LastRecordBytes = extent.lastBytes < kPlus3RecordSize ? extent.lastBytes : 0;
            }
        }
        file.Extents = static_cast<std::uint16_t>(std::min<std::size_t>(g.extents.size(), 0xFFFF));
        file.Records = records;
        file.Sectors = static_cast<std::uint32_t>(file.Blocks.size()) * sectorsPerBlock(info);
        for (const std::uint16_t block : file.Blocks) {
            if (block >= info.Blocks)
                file.PastDisk = true;
        }
        if (file.User != kPlus3ErasedUser)
            used += static_cast<unsigned>(file.Blocks.size());
        if (file.PastDisk)
            listing.pastDisk.push_back(Plus3FileName(file));
        // False for a file without blocks or whose first block is beyond the disk; no header is
        // then looked for.
        file.HasPlace = Plus3FilePlace(info, file, 0, file.FirstTrack, file.FirstSector);
        if (file.HasPlace && sectors.Read(file.FirstTrack, file.FirstSector, first) == SectorFault::None &&
            first.size() >= kPlus3HeaderSize && std::memcmp(first.data(), kHeaderSignature, kSignatureLength) == 0) {
            // The header's last byte is the sum of the 127 before it, modulo 256. A wrong sum is
            // only reported: the header's fields are used all the same.
            std::uint8_t sum = 0;
            for (std::size_t i = 0; i < kPlus3HeaderSize - 1; ++i)
                sum = static_cast<std::uint8_t>(sum + first[i]);
            file.HasHeader = true;
            file.HeaderSumOk = sum == first[kPlus3HeaderSize - 1];
            file.Issue = first[9];
            file.Version = first[10];
            // Four bytes, low first. The top one is widened to unsigned before its shift, which
            // could overflow a signed int.
            file.TotalLength = static_cast<std::uint32_t>(first[11] | first[12] << 8 | first[13] << 16) |
                               static_cast<std::uint32_t>(first[14]) << 24;
            file.HeaderType = first[15];
            file.DataLength = word(first.data() + 16);
            file.Param1 = word(first.data() + 18);
            file.Param2 = word(first.data() + 20);
            if (!file.HeaderSumOk)
                listing.badSums.push_back(Plus3FileName(file));
        }
        // Files past the catalogue's room are dropped only here, so their blocks and their
        // warnings have already been counted.
        if (listing.files.size() < zx::kCatalogueEntries)
            listing.files.push_back(std::move(file));
    }
    info.BlocksUsed = static_cast<std::uint16_t>(std::min<unsigned>(used, 0xFFFF));
    return listing;
}

SectorFault ContainerPlus3Sectors::Read(unsigned track, unsigned index, std::vector<std::uint8_t>& bytes)
{
    const unsigned sides = m_sides == 0 ? 1 : m_sides;
    // With two sides, logical track 5 is cylinder 2, head 1. Sector numbers on the disk start at
    // the container's first number, while `index` starts at 0.
    return m_container.ReadSector(track / sides, track % sides, m_container.Geometry().firstSector + index, bytes);
}

namespace {

// The TR-DOS view of a +3 file, which the rows, the sorting and the views share with TR-DOS
// files: the letter of its kind, its start and length, and where it begins.
TDisk_FileHeader catalogueEntry(const TPlus3_File& file)
{
    // The TR-DOS fields are narrower than the +3's, so large values stop at the field's limit
    // instead of wrapping: a file of 70000 bytes shows a length of 65535. The exact figures remain
    // in the TPlus3_File.
    TDisk_FileHeader entry;
    entry.Name = file.Name;
    if (!file.HasHeader)
        entry.FileType = ' ';
    else if (file.HeaderType == zx::kProgramHeader)
        entry.FileType = 'B';
    else if (file.HeaderType == zx::kBytesHeader)
        entry.FileType = 'C';
    else if (file.HeaderType == zx::kNumberArrayHeader || file.HeaderType == zx::kCharacterArrayHeader)
        entry.FileType = 'D';
    else
        entry.FileType = ' ';
    entry.Start = file.HasHeader ? file.Param1 : 0;
    entry.Length = static_cast<std::uint16_t>(std::min<std::uint32_t>(Plus3FileSize(file), 0xFFFF));
    entry.SectorCount = static_cast<std::uint8_t>(std::min<std::uint32_t>(file.Sectors, 0xFF));
    entry.FirstTrack = static_cast<std::uint8_t>(std::min<unsigned>(file.FirstTrack, 0xFF));
    entry.FirstSector = static_cast<std::uint8_t>(file.FirstSector);
    return entry;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

bool LoadPlus3Disk(LoadContext& load, DiskContainer& container)
{
    MediaState& s = load.media;
    TVMediaInfo& info = s.MediaInfo;
    // The sides in the format record are not known yet, so the container's heads serve for the
    // first reading. Logical track 0 is cylinder 0, head 0 for any number of sides, so the record
    // is found either way.
    ContainerPlus3Sectors sectors(container, container.Geometry().heads);
    Plus3Listing listing = ReadPlus3Directory(sectors, container.Geometry().sectorSize);
    info.Plus3 = listing.info;
    if (!listing.specOk)
        return stop(load, msgPlus3BadSpec, listing.specDetail);
    // The sides of the format record decide where a logical track lies.
    if (listing.info.Sides != container.Geometry().heads) {
        // With another number of sides the first listing took its later tracks from the wrong
        // places, so the whole directory is read again and replaces it.
        ContainerPlus3Sectors bySpec(container, listing.info.Sides);
        listing = ReadPlus3Directory(bySpec, container.Geometry().sectorSize);
        info.Plus3 = listing.info;
    }
    info.BytesPerSector = listing.info.SectorSize;
    info.SectorsPerTrack = listing.info.Sectors;
    info.TrackCount = static_cast<std::uint8_t>(std::min<unsigned>(listing.info.Tracks * listing.info.Sides, 0xFF));
    info.WriteProtected = static_cast<std::uint8_t>(s.FileInfo.Attributes & 0x01u);

    load.progress.walkBegun = true;
    std::uint8_t erased = 0;
    std::uint8_t live = 0;
    for (TPlus3_File& file : listing.files) {
        s.DiskCatalogue.push_back(catalogueEntry(file));
        if (file.User == kPlus3ErasedUser)
            ++erased;
        else
            ++live;
        // The +3's Loader runs the program DISK of user area 0.
        if (file.User == 0 && trimmed(file.Name) == "DISK" && trimmed(file.Extension).empty() && file.HasHeader &&
            file.HeaderType == zx::kProgramHeader)
            info.Autoboot = 1;
        // Moved last, since the catalogue entry and the autoboot test above still read it. Both
        // lists grow together, so one index serves for a file in either.
        s.Plus3Files.push_back(std::move(file));
    }
    load.progress.recordsWhole = s.DiskCatalogue.size();
    // As on a TR-DOS disk, the files' total counts the erased ones.
    info.FilesTotal = static_cast<std::uint8_t>(live + erased);
    info.FilesErased = erased;
    info.FilesScanned = static_cast<std::uint8_t>(s.DiskCatalogue.size());
    info.ErasedScanned = erased;
    // Free blocks turned into sectors: 175 blocks with 100 used, at 2 sectors each, give 150.
    // Overlapping files can make the used count exceed the disk, which shows as 0 rather than
    // wrapping.
    info.FreeSectors = static_cast<std::uint16_t>(std::min<std::uint32_t>(
        (listing.info.Blocks > listing.info.BlocksUsed ? listing.info.Blocks - listing.info.BlocksUsed : 0) *
            std::uint32_t{sectorsPerBlock(listing.info)},
        0xFFFF));
    // Tested only now, so that the files found before the lost sector are already in the catalogue
    // when loading stops.
    if (listing.fault != SectorFault::None)
        return stop(load, msgContainerSectorLost, SectorText(listing.faultTrack, listing.faultSector));
    // This and the two findings below are warnings only; the disk still counts as loaded.
    if (listing.filesFound > listing.files.size())
        warn(msgPlus3TooManyFiles, std::to_string(listing.filesFound));
    if (!listing.pastDisk.empty())
        warn(msgPlus3PastDisk, joined(listing.pastDisk));
    if (!listing.badSums.empty())
        warn(msgPlus3HeaderSum, joined(listing.badSums));
    return true;
}

} // namespace zxMedia
