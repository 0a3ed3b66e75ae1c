#pragma once
// Disk containers (CPC DSK, extended DSK, TeleDisk with and without its advanced compression,
// IMD) around the sectors of a disk, +3 disks with their directory and PLUS3DOS headers, and
// Hobeta files, made in memory from the formats' descriptions alone.
#include <cstdint>
#include <string>
#include <vector>

#include "ImageBuilders.h"

namespace imagebuilders {

// A disk as its sectors: every track of `sectors` sectors of `sectorSize` bytes, numbered from
// 1; logical track t is cylinder t / heads, head t % heads, and its sectors follow each other.
struct RawDisk {
    unsigned cylinders = 0;
    unsigned heads = 0;
    unsigned sectors = 0;
    unsigned sectorSize = 0;
    Bytes bytes;
};

// A TRD image's tracks as a disk of `heads` sides.
RawDisk rawFromTrd(const Bytes& trd, unsigned heads = 2);

struct ContainerOptions {
    std::vector<unsigned> missingTracks; // logical tracks that the dump leaves out
    std::string comment;                 // TeleDisk and IMD
    // TeleDisk: the date of the comment block (year, month 1-12, day, hour, minute, second).
    int date[6] = {2024, 5, 17, 13, 2, 44};
};

Bytes cpcDsk(const RawDisk& disk, const ContainerOptions& options = {});
Bytes extendedDsk(const RawDisk& disk, const ContainerOptions& options = {});
// Sectors stored as they are (TeleDisk's encoding 0); a comment block when a comment is given.
Bytes teleDisk(const RawDisk& disk, const ContainerOptions& options = {});
// The same TeleDisk image with its advanced compression: "td", and everything after the header
// compressed (as literals only, which any decoder reads).
Bytes teleDiskAdvanced(const Bytes& teleDiskImage);
Bytes imageDisk(const RawDisk& disk, const ContainerOptions& options = {});

// A PLUS3DOS header and the data after it.
Bytes plus3File(std::uint8_t type, const Bytes& data, std::uint16_t param1, std::uint16_t param2);

// A +3 disk: 40 tracks of 9 sectors of 512 bytes, one reserved track with the disk
// format record in its first sector, 1 KB blocks, two directory blocks.
class Plus3DiskBuilder {
public:
    // A file in `user` area 0 to 15, its blocks one after the other from the first free one.
    Plus3DiskBuilder& add(std::uint8_t user, const std::string& name, const std::string& extension, const Bytes& data);
    // The directory entries of file `index` get the erased user.
    Plus3DiskBuilder& erase(int index);
    // Block number `block` in the first directory entry of file `index`, at slot `slot`.
    Plus3DiskBuilder& pokeBlock(int index, int slot, std::uint8_t block);
    Plus3DiskBuilder& withoutSpec();
    RawDisk disk() const;

private:
    struct File {
        std::uint8_t user;
        std::string name;
        std::string extension;
        Bytes data;
    };
    std::vector<File> m_files;
    std::vector<int> m_erased;
    std::vector<std::vector<int>> m_pokes; // index, slot, block
    bool m_spec = true;
};

// A Hobeta file of one TR-DOS file: its 17-byte header (checksum added to `sumDelta`) and
// `sectors` sectors of the data, padded.
Bytes hobeta(const std::string& name, std::uint8_t type, std::uint16_t start, std::uint16_t length,
             std::uint8_t sectors, const Bytes& data, std::uint16_t sumDelta = 0);

} // namespace imagebuilders
