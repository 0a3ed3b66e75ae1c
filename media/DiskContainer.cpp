// libdsk behind the checks: it opens only the sealed copy, by the driver that the checks named,
// and its geometry is bounded again before anything is allocated by it. A build without
// containers has DiskContainerStub.cpp in its place, and needs no libdsk.
#include "DiskContainer.h"

#include <cstddef>
#include <cstring>
#include <mutex>

#include "SealedCopy.h"

#include <libdsk.h>

namespace zxMedia {

namespace {

// Whatever libdsk would print while it works ("Checking compression...") goes nowhere.
void quietReport(const char*) {}
void quietEnd() {}

// libdsk keeps state of its own beside each driver (its report functions, its drivers' tables),
// and promises nothing of threads: the lister's workers, which may open containers side by side,
// call it one at a time.
std::mutex& libraryLock()
{
    static std::mutex lock;
    return lock;
}

// A sector read lands in a buffer larger than any sector a checked container holds (an extended
// DSK stores a sector's length in 16 bits), whatever size the library thinks it has.
constexpr std::size_t kReadBuffer = 65536;

} // namespace

struct DiskContainer::Library {
    SealedCopy copy;
    DSK_PDRIVER driver = nullptr;
    DSK_GEOMETRY geometry{};
    ~Library()
    {
        if (driver != nullptr) {
            const std::lock_guard<std::mutex> guard(libraryLock());
            dsk_close(&driver);
        }
    }
};

DiskContainer::DiskContainer() = default;
DiskContainer::~DiskContainer() = default;

ContainerOpen DiskContainer::Open(std::vector<std::uint8_t> bytes)
{
    m_library.reset();
    m_geometry = ContainerGeometry{};
    m_copyError.clear();
    m_check = CheckContainer(bytes);
    if (m_check.fault != ContainerFault::None)
        return ContainerOpen::Refused;

    auto library = std::make_unique<Library>();
    if (!library->copy.Make(bytes.data(), bytes.size())) {
        m_copyError = library->copy.Error();
        return ContainerOpen::Unavailable;
    }
    bytes.clear();
    bytes.shrink_to_fit();
    const std::lock_guard<std::mutex> guard(libraryLock());
    dsk_reportfunc_set(quietReport, quietEnd);
    // The driver is named: no other driver is tried on the copy, and no compression is guessed
    // (a compressed copy was refused or expanded by the checks).
    m_error = dsk_open(&library->driver, library->copy.Path().c_str(), m_check.driver, nullptr);
    if (m_error != DSK_ERR_OK || library->driver == nullptr)
        return ContainerOpen::LibraryFailed;
    m_error = dsk_getgeom(library->driver, &library->geometry);
    if (m_error != DSK_ERR_OK)
        return ContainerOpen::LibraryFailed;
    const DSK_GEOMETRY& g = library->geometry;
    m_geometry.cylinders = g.dg_cylinders;
    m_geometry.heads = g.dg_heads;
    m_geometry.sectors = g.dg_sectors;
    m_geometry.firstSector = g.dg_secbase;
    m_geometry.sectorSize = static_cast<unsigned>(g.dg_secsize);
    const bool sizeOk =
        g.dg_secsize >= 128 && g.dg_secsize <= kMaxSectorBytes && (g.dg_secsize & (g.dg_secsize - 1)) == 0;
    if (g.dg_cylinders == 0 || g.dg_cylinders > kMaxContainerCylinders || g.dg_heads == 0 ||
        g.dg_heads > kMaxContainerHeads || g.dg_sectors == 0 || g.dg_sectors > kMaxTrackSectors || !sizeOk ||
        g.dg_secbase > 255)
        return ContainerOpen::BadGeometry;
    m_library = std::move(library);
    return ContainerOpen::Opened;
}

ContainerOpen DiskContainer::Refuse(ContainerFault fault)
{
    m_library.reset();
    m_copyError.clear();
    m_check = ContainerCheck{};
    m_check.fault = fault;
    return ContainerOpen::Refused;
}

std::string DiskContainer::LibraryError() const
{
    if (!m_copyError.empty())
        return m_copyError;
    const std::lock_guard<std::mutex> guard(libraryLock());
    const char* text = dsk_strerror(m_error);
    return text != nullptr ? text : std::to_string(m_error);
}

std::string DiskContainer::DriverDescription() const
{
    const std::lock_guard<std::mutex> guard(libraryLock());
    const char* text = m_library ? dsk_drvdesc(m_library->driver) : nullptr;
    return text != nullptr ? text : std::string();
}

std::string DiskContainer::Comment() const
{
    if (!m_library)
        return {};
    const std::lock_guard<std::mutex> guard(libraryLock());
    char* comment = nullptr;
    if (dsk_get_comment(m_library->driver, &comment) != DSK_ERR_OK || comment == nullptr)
        return {};
    // The library keeps the text; a comment longer than any container holds is cut.
    std::string text(comment, strnlen(comment, kMaxContainerBytes));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    return text;
}

SectorFault DiskContainer::ReadSector(unsigned cylinder, unsigned head, unsigned number,
                                      std::vector<std::uint8_t>& bytes)
{
    if (!m_library || cylinder >= m_geometry.cylinders || head >= m_geometry.heads)
        return SectorFault::NoTrack;
    if (number > 255)
        return SectorFault::NoSector;
    bytes.assign(kReadBuffer, 0);
    dsk_err_t error = DSK_ERR_OK;
    {
        const std::lock_guard<std::mutex> guard(libraryLock());
        error = dsk_pread(m_library->driver, &m_library->geometry, bytes.data(), cylinder, head, number);
    }
    bytes.resize(m_geometry.sectorSize);
    if (error == DSK_ERR_OK)
        return SectorFault::None;
    if (error == DSK_ERR_DATAERR)
        return SectorFault::BadSector;
    return SectorFault::NoSector;
}

} // namespace zxMedia
