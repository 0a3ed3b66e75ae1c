// DiskContainer in a build without containers (VELTRANE_WITH_CONTAINERS off, as on Windows, where
// libdsk is not packaged): there is no library to read them with, so every container is refused
// unread, whatever its bytes, and the loader says that this build does not read them.
#include "DiskContainer.h"

namespace zxMedia {

struct DiskContainer::Library {};

DiskContainer::DiskContainer() = default;
DiskContainer::~DiskContainer() = default;

ContainerOpen DiskContainer::Open(std::vector<std::uint8_t>) { return ContainerOpen::NotInThisBuild; }

ContainerOpen DiskContainer::Refuse(ContainerFault) { return ContainerOpen::NotInThisBuild; }

std::string DiskContainer::LibraryError() const { return {}; }
std::string DiskContainer::DriverDescription() const { return {}; }
std::string DiskContainer::Comment() const { return {}; }

SectorFault DiskContainer::ReadSector(unsigned, unsigned, unsigned, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    return SectorFault::NoTrack;
}

} // namespace zxMedia
