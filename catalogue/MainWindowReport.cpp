/*
 * Pairs each main window message id with its wording and hands reports, with the caller's text and
 * dialog type, to veltrane::reportUnitError.
 */
#include "MainWindowReport.h"

#include "Vars.h"

namespace catalogue {

namespace {

constexpr veltrane::MessageCause kCauses[] = {
    {msgUnsupportedFileType, "Unsupported file type"},
    {msgResourceLoading, "Error in loading resource file ", veltrane::Embed::Quoted},
    {msgImageListPaste, "Error of pasting image into ImageList"},
    {msgNoWindowDc, "GetWindowDC returns NULL"},
    {msgColourMode, "Current display color mode not supports by the application"},
    {msgVersionQuery, "GetVersionEx function failed"},
};

} // namespace

// A namespace-scope constexpr has internal linkage by default; the header's earlier extern
// declaration is what lets other sources link to this object.
constexpr veltrane::UnitReporter MainWindowReporter{Vars::ProductName, false, kCauses};

void ReportMainWindowError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(MainWindowReporter, id, callerText, type);
}

} // namespace catalogue
