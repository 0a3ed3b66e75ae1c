#pragma once
// A disk container (CPC DSK, extended DSK, TeleDisk, IMD) opened through libdsk: its geometry,
// its facts, and its sectors by cylinder, head and sector number. The library reads a checked
// copy of the image, sealed where the system can (ContainerCheck, SealedCopy), never the image
// file itself, and reports nothing on its own: every progress message it would print is
// swallowed. A build without containers (VELTRANE_WITH_CONTAINERS off, as on Windows) has no
// libdsk: there every container is refused unread (ContainerOpen::NotInThisBuild).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ContainerCheck.h"
#include "SectorMap.h"

namespace zxMedia {

struct ContainerGeometry {
    unsigned cylinders = 0;
    unsigned heads = 0;
    unsigned sectors = 0;     // per track
    unsigned firstSector = 0; // the number of a track's first sector
    unsigned sectorSize = 0;
};

enum class ContainerOpen : std::uint8_t {
    Opened,
    Refused,        // the checks refused it: `Check().fault` says why
    LibraryFailed,  // the library could not open the checked copy; `LibraryError()` says why
    BadGeometry,    // the library's geometry is out of bounds; `Geometry()` holds it
    Unavailable,    // no copy could be made for the library; `LibraryError()` says why
    NotInThisBuild, // a build without containers: Open and Refuse give this, whatever the bytes
};

class DiskContainer {
public:
    DiskContainer();
    ~DiskContainer();
    DiskContainer(const DiskContainer&) = delete;
    DiskContainer& operator=(const DiskContainer&) = delete;

    // Opens the container held in `bytes` (the whole image file, which the checks may change).
    ContainerOpen Open(std::vector<std::uint8_t> bytes);

    // Refuses the container unread, for a fault found before its bytes were read.
    ContainerOpen Refuse(ContainerFault fault);

    const ContainerCheck& Check() const { return m_check; }
    const ContainerGeometry& Geometry() const { return m_geometry; }
    std::string LibraryError() const;      // why the library, or the copy it was to read, failed
    std::string DriverDescription() const; // "Extended .DSK driver" ...
    std::string Comment() const;           // the container's own comment, empty if none

    // Reads sector `number` of (cylinder, head), of the geometry's sector size, into `bytes`.
    // NoTrack and NoSector for a place outside the geometry, NoSector for a sector the dump
    // lacks, BadSector for one it holds with a data error.
    SectorFault ReadSector(unsigned cylinder, unsigned head, unsigned number, std::vector<std::uint8_t>& bytes);

    // The sectors of the geometry that the dump lacks, and those it holds with a data error.
    void CountDamage(unsigned& missing, unsigned& bad);

private:
    struct Library;
    std::unique_ptr<Library> m_library;
    ContainerCheck m_check;
    ContainerGeometry m_geometry;
    int m_error = 0;
    std::string m_copyError;
};

// Reads the whole image from the stream, from its start, into bytes; false when the stream failed
// (it has reported and released itself).
bool ReadWholeImage(FileStreaming::FileStreamRef& stream, std::vector<std::uint8_t>& bytes);

// Reads the image from the stream and opens it as a container (one larger than any container is
// refused unread); `opened` says how that went. False only when the stream failed.
bool OpenContainer(FileStreaming::FileStreamRef& stream, DiskContainer& container, ContainerOpen& opened);

// A TR-DOS disk on a container: logical track t is cylinder t / heads, head t % heads; sector s
// is the one numbered s + 1.
class ContainerSectorMap : public SectorMap {
public:
    explicit ContainerSectorMap(DiskContainer& container) : m_container(container) {}
    SectorFault Find(std::uint16_t track, std::uint16_t sector, SectorPlace& place) override;
    SectorFault Read(const SectorPlace& place, std::int32_t offset, std::uint8_t* bytes, std::int32_t count) override;

private:
    DiskContainer& m_container;
    std::vector<std::uint8_t> m_sector;
};

} // namespace zxMedia
