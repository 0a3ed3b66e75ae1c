// Where the sectors of a TR-DOS disk lie in a TRD image, an FDI image and an SCL archive.
#include "SectorMap.h"

#include <algorithm>
#include <limits>

#include "LittleEndian.h"
#include "ZxFormats.h"

namespace zxMedia {

namespace {

// Offsets in the FDI header, a track header and a sector header.
constexpr int kHdrWriteProtect = 3;
constexpr int kHdrCylinders = 4;
constexpr int kHdrHeads = 6;
constexpr int kHdrCommentOffset = 8;
constexpr int kHdrDataOffset = 10;
constexpr int kHdrExtraHeaderLength = 12;
// The seven bytes are the 32-bit data offset, the two reserved bytes and the sector count.
constexpr std::int32_t kFdiTrackHeaderSize = 7;
constexpr int kTrkDataOffset = 0; // bytes 4 and 5 are reserved
constexpr int kTrkSectorCount = 6;
constexpr std::int32_t kFdiSectorHeaderSize = 7;
constexpr int kSecCylinder = 0;
constexpr int kSecHead = 1;
constexpr int kSecNumber = 2;
constexpr int kSecSizeCode = 3;
constexpr int kSecFlags = 4;
constexpr int kSecDataOffset = 5;

// Bits 0 to 5 of the sector flags: the sizes, from 128 bytes up, that the sector was read with.
constexpr int kFdiSizeFlagBits = 6;
constexpr std::int32_t kFdiSmallestSectorSize = 128;

// The size of a sector with these flags: the lowest size it was read with (bits 6 and 7 count
// for nothing); 0 when it was read with none, a bad sector.
std::int32_t fdiSectorSize(std::uint8_t flags)
{
    // The scan runs from bit 0 up, so the lowest bit set decides. Flags 0x06 have bits 1 and 2 set
    // and give 128 << 1 = 256; flags 0xC0 give 0.
    for (int bit = 0; bit < kFdiSizeFlagBits; ++bit) {
        if ((flags >> bit) & 1)
            return kFdiSmallestSectorSize << bit;
    }
    return 0;
}

} // namespace

bool FileSector(std::uint8_t firstTrack, std::uint8_t firstSector, unsigned k, std::uint16_t& track,
                std::uint16_t& sector)
{
    // On false, track and sector stay as the caller set them; FindFileSector in the SCL map relies
    // on this.
    if (firstSector >= zx::kSectorsPerTrack)
        return false;
    // With 16 sectors per track, a start at track 1 sector 15 and k = 1 gives 16 + 15 + 1 = 32,
    // which is track 2 sector 0. The track may pass 255 here, hence the 16-bit results.
    const unsigned linear = firstTrack * zx::kSectorsPerTrack + firstSector + k;
    track = static_cast<std::uint16_t>(linear / zx::kSectorsPerTrack);
    sector = static_cast<std::uint16_t>(linear % zx::kSectorsPerTrack);
    return true;
}

// The index is not needed here: the entry's first track and sector lead to the sector through the
// map's own Find. A map whose files are better found by their index overrides this.
SectorFault SectorMap::FindFileSector(const TDisk_FileHeader& entry, std::size_t, unsigned k, SectorPlace& place)
{
    std::uint16_t track = 0;
    std::uint16_t sector = 0;
    if (!FileSector(entry.FirstTrack, entry.FirstSector, k, track, sector)) {
        place = SectorPlace{entry.FirstTrack, entry.FirstSector};
        return SectorFault::NoSector;
    }
    return Find(track, sector, place);
}

ImageBytes::ImageBytes(FileStreaming::FileStreamRef& stream, bool checkEnd) : m_stream(stream), m_checkEnd(checkEnd) {}

std::int64_t ImageBytes::Size() const { return FileStreaming::FileStreamSize(m_stream); }

bool ImageBytes::Seek(std::int64_t position)
{
    // The range is tested before the cast, because a large position could otherwise narrow to a
    // valid one: 2^32 + 100 would become 100.
    const std::int32_t checked =
        position > std::numeric_limits<std::int32_t>::max() || position < 0 ? -1 : static_cast<std::int32_t>(position);
    return FileStreaming::SeekFileStream(m_stream, checked);
}

SectorFault ImageBytes::ReadAt(std::int64_t position, std::uint8_t* bytes, std::int32_t count)
{
    // A read that ends exactly at Size() passes. The sum is made in 64 bits, so a position near
    // the 32-bit limit does not overflow.
    if (m_checkEnd && (position < 0 || position + count > Size()))
        return SectorFault::PastEnd;
    // Each read seeks first, so it does not depend on where an earlier read left the stream.
    if (!Seek(position) || !FileStreaming::ReadFileStream(m_stream, bytes, count))
        return SectorFault::ReadFailed;
    return SectorFault::None;
}

SectorFault ImageSectorMap::Read(const SectorPlace& place, std::int32_t offset, std::uint8_t* bytes, std::int32_t count)
{
    // Only the position of the place is used, so the place must come from a Find that returned
    // None.
    return m_bytes.ReadAt(place.position + offset, bytes, count);
}

// ---- TRD ----

SectorFault TrdSectorMap::Find(std::uint16_t track, std::uint16_t sector, SectorPlace& place)
{
    place = SectorPlace{track, sector};
    // Counts of 0 reject every value.
    if (static_cast<std::int64_t>(sector) > static_cast<std::int64_t>(m_geometry.sectorsPerTrack) - 1)
        return SectorFault::NoSector;
    // In signed 64 bits a count of 0 becomes -1, below every track; in unsigned 32 bits it would
    // wrap to 4294967295 and let every track through.
    if (static_cast<std::int64_t>(track) > static_cast<std::int64_t>(m_geometry.trackCount) - 1)
        return SectorFault::NoTrack;
    place.size = m_geometry.bytesPerSector;
    // With 16 sectors of 256 bytes, track 1 sector 2 lies at (16 + 2) x 256 = 4608. The cast
    // widens the whole product.
    place.position =
        (static_cast<std::int64_t>(track) * m_geometry.sectorsPerTrack + sector) * m_geometry.bytesPerSector;
    return SectorFault::None;
}

// ---- FDI ----

TFdiHeader DecodeFdiHeader(const std::uint8_t (&bytes)[kFdiHeaderSize])
{
    // The fields are only decoded: the signature and the counts are returned as stored, for the
    // caller to judge.
    const veltrane::LittleEndianRecord<kFdiHeaderSize> fields(bytes);
    TFdiHeader header;
    header.Signature = {static_cast<char>(fields.u8<0>()), static_cast<char>(fields.u8<1>()),
                        static_cast<char>(fields.u8<2>())};
    header.WriteProtect = fields.u8<kHdrWriteProtect>();
    header.Cylinders = fields.u16<kHdrCylinders>();
    header.Heads = fields.u16<kHdrHeads>();
    header.CommentOffset = fields.u16<kHdrCommentOffset>();
    header.DataOffset = fields.u16<kHdrDataOffset>();
    header.ExtraHeaderLength = fields.u16<kHdrExtraHeaderLength>();
    return header;
}

int FdiSectorHeaderIndex(const std::uint8_t* numbers, int present, int count, std::uint16_t sector)
{
    // A dump lists a track's sectors in the order they passed the head (15, 16, 1, ... or an
    // interleave such as 1, 9, 2, 10, ...). The header at the sector's own index is taken first
    // when it carries the number, so that a track in order reads exactly as it always has.
    const int index = sector;
    // Worked out as int, so sector 65535 does not wrap to 0. The numbers are bytes, so from sector
    // 255 on none can match.
    const int wanted = index + 1;
    if (index < present && numbers[index] == wanted)
        return index;
    // For numbers 1, 9, 2, 10 and sector 1, the header at index 1 carries 9, so the search for
    // number 2 ends at index 2.
    for (int k = 0; k < present; ++k) {
        if (numbers[k] == wanted)
            return k;
    }
    // The result may be at or past present: with 3 of 5 headers present, sector 3 that is not
    // found by number gives 3, and Find must then read that header itself.
    return index < count ? index : -1;
}

SectorFault FdiSectorMap::walkTo(std::uint16_t track)
{
    if (m_haveTrack && m_track == track)
        return SectorFault::None;
    // A header already passed can only be reached from the start again. After track 5 m_walked is
    // 6: track 8 goes on from there, track 3 starts over. A track whose sector headers failed to
    // read is also behind m_walked, so it is walked to afresh.
    if (m_nextTrackAt == 0 || track < m_walked) {
        m_walked = 0;
        m_nextTrackAt = kFdiHeaderSize + m_header.ExtraHeaderLength;
    }
    // The walk overwrites m_trackHeader at each step, so the old track must stop counting as kept
    // before the first read; otherwise a failed walk would leave it paired with another track's
    // header.
    m_haveTrack = false;
    // Track headers lie back to back, each followed by its sector headers, so the way to track t
    // leads through every header before it: at most 65536 steps, each one read that must stay
    // inside the file.
    for (;;) {
        const std::int64_t at = m_nextTrackAt;
        std::uint8_t bytes[kFdiTrackHeaderSize];
        // A failure here leaves m_walked and m_nextTrackAt unchanged, so a later call for this
        // track or a further one resumes at the same header.
        if (const SectorFault fault = m_bytes.ReadAt(at, bytes, kFdiTrackHeaderSize); fault != SectorFault::None)
            return fault;
        const veltrane::LittleEndianRecord<kFdiTrackHeaderSize> fields(bytes);
        m_trackHeader.TrackDataOffset = fields.u32<kTrkDataOffset>();
        m_trackHeader.SectorsInTrack = fields.u8<kTrkSectorCount>();
        // A track header at 14 that lists 16 sectors puts the next one at 14 + 7 + 7 x 16 = 133.
        m_nextTrackAt = at + kFdiTrackHeaderSize + kFdiSectorHeaderSize * std::int64_t{m_trackHeader.SectorsInTrack};
        // The comparison uses the number of the header just read, and the increment counts the
        // sought track too, so m_walked ends as track + 1, in step with m_nextTrackAt.
        if (m_walked++ < track)
            continue;

        // Only the sector headers that lie inside the file are kept.
        m_listStart = at + kFdiTrackHeaderSize;
        const int count = m_trackHeader.SectorsInTrack;
        // The division drops a header that is cut short: 40 bytes left hold 5 whole headers, even
        // if the track lists 16.
        const auto present = static_cast<std::size_t>(
            std::clamp<std::int64_t>((m_bytes.Size() - m_listStart) / kFdiSectorHeaderSize, 0, count));
        m_headers.resize(present * kFdiSectorHeaderSize);
        m_numbers.clear();
        if (present > 0) {
            const SectorFault fault =
                m_bytes.ReadAt(m_listStart, m_headers.data(), static_cast<std::int32_t>(m_headers.size()));
            if (fault != SectorFault::None)
                return fault;
            for (std::size_t index = 0; index < present; ++index)
                m_numbers.push_back(m_headers[kFdiSectorHeaderSize * index + kSecNumber]);
        }
        // Set only once the headers and numbers are complete, since the shortcut at the top trusts
        // them without reading again.
        m_track = track;
        m_haveTrack = true;
        return SectorFault::None;
    }
}

SectorFault FdiSectorMap::Find(std::uint16_t track, std::uint16_t sector, SectorPlace& place)
{
    place = SectorPlace{track, sector};
    const std::int64_t tracks = static_cast<std::int64_t>(m_header.Cylinders) * m_header.Heads;
    if (static_cast<std::int64_t>(track) > tracks - 1)
        return SectorFault::NoTrack;
    if (const SectorFault fault = walkTo(track); fault != SectorFault::None)
        return fault;

    const int count = m_trackHeader.SectorsInTrack;
    const int present = static_cast<int>(m_numbers.size());
    // Unchecked, the search goes on with the headers that are there, and a sector among them is
    // still found.
    if (present < count && m_bytes.ChecksEnd())
        return SectorFault::PastEnd;
    const int chosen = FdiSectorHeaderIndex(m_numbers.data(), present, count, sector);
    if (chosen < 0)
        return SectorFault::NoSector;
    std::uint8_t bytes[kFdiSectorHeaderSize];
    // A kept header is decoded from memory. One beyond them is read from its place in the list, so
    // that the stream reports the read past the end.
    if (chosen < present) {
        std::copy_n(m_headers.begin() + kFdiSectorHeaderSize * chosen, kFdiSectorHeaderSize, bytes);
    } else if (const SectorFault fault = m_bytes.ReadAt(m_listStart + kFdiSectorHeaderSize * std::int64_t{chosen},
                                                        bytes, kFdiSectorHeaderSize);
               fault != SectorFault::None) {
        return fault;
    }
    const veltrane::LittleEndianRecord<kFdiSectorHeaderSize> fields(bytes);
    m_sectorHeader.Cylinder = fields.u8<kSecCylinder>();
    m_sectorHeader.Head = fields.u8<kSecHead>();
    m_sectorHeader.SectorNumber = fields.u8<kSecNumber>();
    m_sectorHeader.SizeCode = fields.u8<kSecSizeCode>();
    m_sectorHeader.SectorFlags = fields.u8<kSecFlags>();
    m_sectorHeader.SectorDataOffset = fields.u16<kSecDataOffset>();

    // The header is stored before this test, so SectorHeader() also describes a bad sector. The
    // size comes from the flags, not from SizeCode.
    place.size = fdiSectorSize(m_sectorHeader.SectorFlags);
    if (place.size == 0)
        return SectorFault::BadSector;
    // Three offsets add up: the data area in the file, the track in that area, the sector in the
    // track. The cast keeps the sum from wrapping at 32 bits.
    place.position = static_cast<std::int64_t>(m_header.DataOffset) + m_trackHeader.TrackDataOffset +
                     m_sectorHeader.SectorDataOffset;
    return SectorFault::None;
}

// ---- SCL ----

SectorFault SclSectorMap::Find(std::uint16_t track, std::uint16_t sector, SectorPlace& place)
{
    place = SectorPlace{track, sector};
    if (sector >= zx::kSectorsPerTrack)
        return SectorFault::NoSector;
    const std::uint32_t wanted = std::uint32_t{track} * zx::kSectorsPerTrack + sector;
    std::uint32_t first = zx::kSectorsPerTrack; // the first file's sectors start on track 1
    for (std::size_t index = 0; index < m_media.DiskCatalogue.size(); ++index) {
        const std::uint32_t count = m_media.DiskCatalogue[index].SectorCount;
        // The first test keeps the unsigned subtraction from wrapping. With files of 5 and 3
        // sectors, track 1 sector 6 is wanted = 22: the first file covers 16 to 20, the second
        // starts at 21, so it is that file's sector 1. A file of no sectors never matches.
        if (wanted >= first && wanted - first < count) {
            place.size = zx::kSectorSize;
            place.position = SclFileOffset(m_media, static_cast<std::uint16_t>(index)) +
                             static_cast<std::int64_t>(wanted - first) * zx::kSectorSize;
            return SectorFault::None;
        }
        first += count;
    }
    return SectorFault::NoSector;
}

SectorFault SclSectorMap::FindFileSector(const TDisk_FileHeader& entry, std::size_t index, unsigned k,
                                         SectorPlace& place)
{
    // Named as the disk that a copier writes from the archive names it.
    place = SectorPlace{entry.FirstTrack, entry.FirstSector};
    // The result can be ignored: on false the place keeps the file's first track and sector, set
    // just above.
    FileSector(entry.FirstTrack, entry.FirstSector, k, place.track, place.sector);
    // The position comes from the index, not from the track, because FirstTrack is one byte and
    // wraps in a long archive, so two files may name the same track.
    const std::int64_t start = SclFileOffset(m_media, static_cast<std::uint16_t>(index));
    if (start < 0)
        return SectorFault::NoSector;
    place.size = zx::kSectorSize;
    place.position = start + static_cast<std::int64_t>(k) * zx::kSectorSize;
    return SectorFault::None;
}

// ---- Hobeta ----

SectorFault HobetaSectorMap::Find(std::uint16_t track, std::uint16_t sector, SectorPlace& place)
{
    place = SectorPlace{track, sector};
    if (sector >= zx::kSectorsPerTrack || m_media.DiskCatalogue.empty())
        return SectorFault::NoSector;
    // Only the first entry counts, as the file's sectors follow its one header.
    const TDisk_FileHeader& entry = m_media.DiskCatalogue.front();
    const std::uint32_t first = std::uint32_t{entry.FirstTrack} * zx::kSectorsPerTrack + entry.FirstSector;
    const std::uint32_t wanted = std::uint32_t{track} * zx::kSectorsPerTrack + sector;
    // The order matters: once wanted is known not to be below first, the unsigned difference
    // cannot wrap.
    if (wanted < first || wanted - first >= entry.SectorCount)
        return SectorFault::NoSector;
    place.size = zx::kSectorSize;
    // For a file that starts at track 1 sector 0, track 1 sector 2 lies at 17 + 2 x 256 = 529.
    place.position = kHobetaHeaderSize + static_cast<std::int64_t>(wanted - first) * zx::kSectorSize;
    return SectorFault::None;
}

} // namespace zxMedia
