#include "Utilities.h"

namespace Utilities {

namespace {

bool causeOf(std::uint16_t id, std::string_view, std::string& out)
{
    switch (id) {
    case 1:
        out = "FileTimeToLocalFileTime function failed";
        return true;
    case 2:
        out = "FileTimeToSystemTime function failed";
        return true;
    case 3:
        out = "GetDateFormat function failed";
        return true;
    case 4:
        out = "GetTimeFormat fynction failed";
        return true;
    case 5:
        out = "GetDiskFreeSpace function failed";
        return true;
    default:
        return false;
    }
}

constexpr veltrane::UnitReporter kReporter{UnitName, true, &causeOf};

} // namespace

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(kReporter, id, callerText, type);
}

} // namespace Utilities
