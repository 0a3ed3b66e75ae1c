// The unit's table of messages and the volume query. No Qt here, unlike the texts of sizes and
// times beside it, so that this part builds and runs where Qt is not (under Wine, for one).
#include "Utilities.h"

#ifdef _WIN32
#include "WindowsApi.h"
#else
#include <sys/statvfs.h>
#endif

namespace Utilities {

namespace {

constexpr veltrane::MessageCause kCauses[] = {
    {msgLocalTimeFailed, "FileTimeToLocalFileTime function failed"},
    {msgSystemTimeFailed, "FileTimeToSystemTime function failed"},
    {msgDateFormatFailed, "GetDateFormat function failed"},
    {msgTimeFormatFailed, "GetTimeFormat fynction failed"},
    {msgDiskFreeSpaceFailed, "GetDiskFreeSpace function failed"},
};

void warn(std::uint16_t id) { ReportUnitError(id, {}, veltrane::DialogType::Warning); }

} // namespace

constexpr veltrane::UnitReporter Reporter{UnitName, true, kCauses};

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(Reporter, id, callerText, type);
}

std::uint32_t GetClusterSize(const std::string& path)
{
#ifdef _WIN32
    char root[MAX_PATH + 1] = {};
    if (path.empty() || !GetVolumePathNameA(path.c_str(), root, MAX_PATH)) {
        if (path.size() > MAX_PATH) {
            warn(msgDiskFreeSpaceFailed);
            return 0;
        }
        path.copy(root, path.size());
    }
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
        warn(msgDiskFreeSpaceFailed);
        return 0;
    }
    // Fixed drives count 8 sectors per cluster, whatever the file system reports.
    if (GetDriveTypeA(root) == DRIVE_FIXED)
        sectorsPerCluster = 8;
    return static_cast<std::uint32_t>(bytesPerSector * sectorsPerCluster);
#else
    // No drive letters here: the allocation unit of the volume that holds the path.
    struct statvfs figures {};
    if (path.empty() || ::statvfs(path.c_str(), &figures) != 0) {
        warn(msgDiskFreeSpaceFailed);
        return 0;
    }
    const unsigned long unit = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;
    if (unit == 0 || unit > 0xFFFFFFFFUL) {
        warn(msgDiskFreeSpaceFailed);
        return 0;
    }
    return static_cast<std::uint32_t>(unit);
#endif
}

} // namespace Utilities
