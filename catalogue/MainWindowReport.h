#pragma once
// The main window's reporter (Unit1): the product name stands where units put "Unit 'name'".
// Shared with the lister so that both report an unsupported file type in the same words.
#include <cstdint>
#include <string_view>

#include "ReportUnitError.h"

namespace catalogue {

enum MainWindowMessageId : std::uint16_t {
    msgUnsupportedFileType = 1,
    msgResourceLoading = 2, // a picture of the package that cannot be decoded
    msgImageListPaste = 3,
    msgNoWindowDc = 4, // no display to measure
    msgColourMode = 5, // a colour depth other than 8, 16, 24 or 32 bits
    msgVersionQuery = 6,
};
extern const veltrane::UnitReporter MainWindowReporter; // the product's name and its table of causes

void ReportMainWindowError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type);

} // namespace catalogue
