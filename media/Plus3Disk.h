#pragma once
// The +3's file system on a disk: its format (the format record in track 0 sector 1, or the
// +3's own), its directory of 32-byte entries grouped into files by user, name and extent, and
// the PLUS3DOS header that a file may begin with. The reader asks for sectors by logical track
// and index, so that it works on any source of them and reports nothing itself.
#include <cstdint>
#include <string>
#include <vector>

#include "LoadContext.h"
#include "SectorMap.h"
#include "zxMedia.h"

namespace zxMedia {

class DiskContainer;

// The sectors of a +3 disk: logical track (sides taken in turn) and sector index from 0.
class Plus3Sectors {
public:
    virtual ~Plus3Sectors() = default;
    // Fills `bytes` with the sector (of the disk's sector size).
    virtual SectorFault Read(unsigned track, unsigned index, std::vector<std::uint8_t>& bytes) = 0;
};

// The sectors of a container, logical track t on cylinder t / sides, head t % sides.
class ContainerPlus3Sectors : public Plus3Sectors {
public:
    ContainerPlus3Sectors(DiskContainer& container, unsigned sides) : m_container(container), m_sides(sides) {}
    SectorFault Read(unsigned track, unsigned index, std::vector<std::uint8_t>& bytes) override;

private:
    DiskContainer& m_container;
    unsigned m_sides;
};

inline constexpr std::size_t kPlus3HeaderSize = 128;

// What reading a directory found; nothing of it is reported yet.
struct Plus3Listing {
    TPlus3Info info;
    std::vector<TPlus3_File> files; // at most zx::kCatalogueEntries, in directory order
    std::size_t filesFound = 0;     // all of them, also those past the catalogue's room
    bool specOk = true;
    std::string specDetail;                // what is out of bounds in the format record
    SectorFault fault = SectorFault::None; // a directory sector that could not be read
    std::uint16_t faultTrack = 0;
    std::uint16_t faultSector = 0;
    std::vector<std::string> pastDisk; // "NAME.EXT" of files with a block beyond the disk
    std::vector<std::string> badSums;  // of files whose PLUS3DOS header does not add up
};

// Reads the format and the directory of the disk whose sectors are `sectorSize` bytes. With a
// format record out of bounds, or a directory sector unreadable, the listing holds what was
// read before.
Plus3Listing ReadPlus3Directory(Plus3Sectors& sectors, unsigned sectorSize);

// Where byte `offset` of file `file` lies: the logical track and sector index; false past its
// blocks or past the disk.
bool Plus3FilePlace(const TPlus3Info& info, const TPlus3_File& file, std::uint32_t offset, std::uint16_t& track,
                    std::uint16_t& sector);

// The bytes of a file, its header left out: as many as its header says, or its CP/M length. On
// a fault `track` and `sector` name the sector that could not be read.
SectorFault ReadPlus3File(Plus3Sectors& sectors, const TPlus3Info& info, const TPlus3_File& file,
                          std::vector<std::uint8_t>& bytes, std::uint16_t& track, std::uint16_t& sector);

// Fills the medium from the +3 disk on the container, reporting what the listing found.
bool LoadPlus3Disk(LoadContext& load, DiskContainer& container);

} // namespace zxMedia
