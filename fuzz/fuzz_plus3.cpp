// The +3 directory reader over any sectors: the input is a +3 disk's sectors one after another
// (9 of 512 bytes a track), a sector past its end missing. Every file it lists has a name, a size
// and a place that agree with the disk's format, and is read back within its bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Plus3Disk.h"
#include "zxMedia.h"

namespace {

class InputSectors : public zxMedia::Plus3Sectors {
public:
    InputSectors(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    zxMedia::SectorFault Read(unsigned track, unsigned index, std::vector<std::uint8_t>& bytes) override
    {
        const std::size_t at = (std::size_t{track} * kSectors + index) * kSectorSize;
        if (index >= kSectors || at + kSectorSize > m_size)
            return zxMedia::SectorFault::NoSector;
        bytes.assign(m_data + at, m_data + at + kSectorSize);
        return zxMedia::SectorFault::None;
    }

private:
    static constexpr std::size_t kSectors = 9;
    static constexpr std::size_t kSectorSize = 512;
    const std::uint8_t* m_data;
    std::size_t m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputSectors sectors(data, size);
    const zxMedia::Plus3Listing listing = zxMedia::ReadPlus3Directory(sectors, 512);
    fuzzsupport::check(listing.files.size() <= 128);
    if (!listing.specOk)
        return 0;
    // A format that passed the checks reads its sectors where the disk has them.
    fuzzsupport::check(listing.info.Sectors > 0 && listing.info.BlockSize >= listing.info.SectorSize);
    for (const zxMedia::TPlus3_File& file : listing.files) {
        (void)zxMedia::Plus3FileName(file);
        std::uint16_t track = 0;
        std::uint16_t sector = 0;
        std::vector<std::uint8_t> bytes;
        // A file's bytes never exceed what its header or its records say.
        if (file.HasHeader &&
            zxMedia::ReadPlus3File(sectors, listing.info, file, bytes, track, sector) == zxMedia::SectorFault::None)
            fuzzsupport::check(bytes.size() <= zxMedia::Plus3FileSize(file));
        if (file.HasPlace)
            fuzzsupport::check(file.FirstSector < listing.info.Sectors);
    }
    return 0;
}
