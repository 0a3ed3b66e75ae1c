#pragma once
// Where the sectors of a TR-DOS disk lie: one map per layout that answers where sector s of
// logical track t is and how big it is, where sector k of a file is, and reads its bytes. The
// disk loaders position their stream through a map, the content reader reads files through one,
// and a reader of another container plugs in as one more SectorMap.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FileStreaming.h"
#include "zxMedia.h"

namespace zxMedia {

// Why a sector could not be had. Each caller reports it in its own words.
enum class SectorFault : std::uint8_t {
    None,
    NoTrack,    // the disk has no such track
    NoSector,   // the track holds no such sector
    BadSector,  // the sector was read with no size: a bad block
    PastEnd,    // the sector, or the headers that lead to it, lie past the end of the image
    ReadFailed, // the image could not be read; the stream has reported it and is released
};

// One sector of the disk: which one, how big, and where the map finds its bytes (in an image
// file, the offset of its first byte).
struct SectorPlace {
    std::uint16_t track = 0;
    std::uint16_t sector = 0; // 0-based: TR-DOS sector number 1 is sector 0
    std::int32_t size = 0;
    std::int64_t position = 0;
};

// Sector k of a file that starts at (firstTrack, firstSector): TR-DOS counts on from the first
// sector, on to the next track after sector 16, whatever the disk's own geometry. False when
// the first sector is none that a track has.
bool FileSector(std::uint8_t firstTrack, std::uint8_t firstSector, unsigned k, std::uint16_t& track,
                std::uint16_t& sector);

class SectorMap {
public:
    virtual ~SectorMap() = default;

    // Sector `sector` of logical track `track`. place names the sector sought, whatever the result.
    virtual SectorFault Find(std::uint16_t track, std::uint16_t sector, SectorPlace& place) = 0;

    // Sector k of catalogue file `index`: by FileSector from its first track and sector. place
    // names the sector as TR-DOS counts it (the file's first sector when that is none).
    virtual SectorFault FindFileSector(const TDisk_FileHeader& entry, std::size_t index, unsigned k,
                                       SectorPlace& place);

    // count bytes of a found sector from offset, which the sector must hold.
    virtual SectorFault Read(const SectorPlace& place, std::int32_t offset, std::uint8_t* bytes,
                             std::int32_t count) = 0;
};

// The bytes of an image file as the maps read them, through the checked stream. Unchecked, a
// read past the end is the stream's to report, as the loaders' reads are; checked, it is the
// caller's PastEnd, and the stream is not asked.
class ImageBytes {
public:
    ImageBytes(FileStreaming::FileStreamRef& stream, bool checkEnd);

    std::int64_t Size() const;
    bool ChecksEnd() const { return m_checkEnd; }
    // Positions the stream; a position past 32 bits is one outside the file, which the stream reports.
    bool Seek(std::int64_t position);
    SectorFault ReadAt(std::int64_t position, std::uint8_t* bytes, std::int32_t count);

private:
    FileStreaming::FileStreamRef& m_stream;
    bool m_checkEnd;
};

// A map over an image file: every sector it finds is read at its place's position.
class ImageSectorMap : public SectorMap {
public:
    explicit ImageSectorMap(ImageBytes& bytes) : m_bytes(bytes) {}
    SectorFault Read(const SectorPlace& place, std::int32_t offset, std::uint8_t* bytes, std::int32_t count) override;

protected:
    ImageBytes& m_bytes;
};

// The geometry of a disk whose tracks follow each other, each of the same sectors of one size.
struct TrdGeometry {
    std::uint16_t bytesPerSector = 0;
    std::uint16_t sectorsPerTrack = 0;
    std::uint32_t trackCount = 0;
};

// A TRD image: sector s of track t at (t x sectors per track + s) x bytes per sector.
class TrdSectorMap : public ImageSectorMap {
public:
    TrdSectorMap(ImageBytes& bytes, TrdGeometry geometry) : ImageSectorMap(bytes), m_geometry(geometry) {}
    SectorFault Find(std::uint16_t track, std::uint16_t sector, SectorPlace& place) override;

private:
    TrdGeometry m_geometry;
};

// The FDI layout: a fixed header, then for each logical track a track header and its sector
// headers, back to back; the sectors' data lie where those headers say.
inline constexpr std::int32_t kFdiHeaderSize = 14;

struct TFdiHeader {
    std::array<char, 3> Signature{};
    std::uint8_t WriteProtect = 0;
    std::uint16_t Cylinders = 0;
    std::uint16_t Heads = 0;
    std::uint16_t CommentOffset = 0;
    std::uint16_t DataOffset = 0;
    std::uint16_t ExtraHeaderLength = 0;
};

struct TFdiTrackHeader {
    std::uint32_t TrackDataOffset = 0;
    std::uint8_t SectorsInTrack = 0;
};

struct TFdiSectorHeader {
    std::uint8_t Cylinder = 0;
    std::uint8_t Head = 0;
    std::uint8_t SectorNumber = 0;
    std::uint8_t SizeCode = 0;
    std::uint8_t SectorFlags = 0;
    std::uint16_t SectorDataOffset = 0;
};

TFdiHeader DecodeFdiHeader(const std::uint8_t (&bytes)[kFdiHeaderSize]);

// The index in a track's list of sector headers of sector `sector`: the header whose
// sector-number byte is sector + 1 (the one at that index when it does, else the first), or,
// when none of the `present` numbers is, the index itself if the track lists `count` > sector
// headers; -1 when neither exists.
int FdiSectorHeaderIndex(const std::uint8_t* numbers, int present, int count, std::uint16_t sector);

// An FDI image: a sector is found through its track's header and sector headers (a dump lists a
// track's sectors in the order they passed the head, so by number, not by place). The way to a
// track leads through every track header before it; the map goes on from the last track it
// reached and keeps the sector headers of that track. Only the sector headers inside the image
// are read; checked, a track whose headers do not all lie inside it is past the end.
class FdiSectorMap : public ImageSectorMap {
public:
    FdiSectorMap(ImageBytes& bytes, const TFdiHeader& header) : ImageSectorMap(bytes), m_header(header) {}
    SectorFault Find(std::uint16_t track, std::uint16_t sector, SectorPlace& place) override;

    // The headers of the last track and sector sought, as far as they were read.
    const TFdiTrackHeader& TrackHeader() const { return m_trackHeader; }
    const TFdiSectorHeader& SectorHeader() const { return m_sectorHeader; }
    // The sector-number bytes of that track's headers inside the image.
    const std::vector<std::uint8_t>& SectorNumbers() const { return m_numbers; }

private:
    SectorFault walkTo(std::uint16_t track);

    TFdiHeader m_header;
    std::uint32_t m_walked = 0;     // the track headers read so far
    std::int64_t m_nextTrackAt = 0; // where the header of track m_walked lies; 0 before the first
    bool m_haveTrack = false;
    std::uint16_t m_track = 0;
    std::int64_t m_listStart = 0; // the offset of the track's first sector header
    TFdiTrackHeader m_trackHeader;
    std::vector<std::uint8_t> m_headers; // the track's sector headers inside the image, 7 bytes each
    std::vector<std::uint8_t> m_numbers;
    TFdiSectorHeader m_sectorHeader;
};

// An SCL archive, as the disk that a TR-DOS copier writes from it: the files one after another
// from track 1 sector 0 on, each file's sectors back to back in the archive after those of the
// files before it.
class SclSectorMap : public ImageSectorMap {
public:
    SclSectorMap(ImageBytes& bytes, const MediaState& media) : ImageSectorMap(bytes), m_media(media) {}
    SectorFault Find(std::uint16_t track, std::uint16_t sector, SectorPlace& place) override;
    SectorFault FindFileSector(const TDisk_FileHeader& entry, std::size_t index, unsigned k,
                               SectorPlace& place) override;

private:
    const MediaState& m_media;
};

// A Hobeta file, as the disk that a copier writes from it: its sectors, after the header, from
// track 1 sector 0 on.
inline constexpr std::int32_t kHobetaHeaderSize = 17;

class HobetaSectorMap : public ImageSectorMap {
public:
    HobetaSectorMap(ImageBytes& bytes, const MediaState& media) : ImageSectorMap(bytes), m_media(media) {}
    SectorFault Find(std::uint16_t track, std::uint16_t sector, SectorPlace& place) override;

private:
    const MediaState& m_media;
};

} // namespace zxMedia
