#pragma once
// Size, date and time texts in the user's locale, and the allocation unit of a volume.
// All texts are UTF-8. QtCore is used inside only, so this header pulls in no Qt; the messages
// and GetClusterSize need no Qt at all (UtilitiesVolume.cpp).
// "The user's locale" is QLocale(): it follows the system locale unless a default has been
// set with QLocale::setDefault, which is how tests choose one.
#include <cstdint>
#include <string>

#include "ReportUnitError.h"

namespace Utilities {

inline constexpr const char* UnitName = "Utilities";

// Every message of this unit is shown as a warning: the work goes on.
enum MessageId : std::uint16_t {
    msgLocalTimeFailed = 1,
    msgSystemTimeFailed = 2,
    msgDateFormatFailed = 3,
    msgTimeFormatFailed = 4,
    msgDiskFreeSpaceFailed = 5,
};
extern const veltrane::UnitReporter Reporter; // the unit's name and its table of causes

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type);

std::string FormatByteSize(double count);        // 1,023 bytes / 1.07 KB
std::string FormatByteSizeRounded(double count); // 1,023 bytes / 1.0 KB / 1 KB
std::string FormatByteSizeFull(double count);    // 4.0 KB (4,096 bytes)

// Locale-grouped whole number, "###,###" (an empty text for 0).
std::string FormatGroupedNumber(std::int64_t value);
// A whole number as the user's locale writes it: its own grouping (none in the C locale), "0" for 0.
std::string FormatLocaleNumber(std::int64_t value);

// Long date of the user's locale and its time with a 24-hour clock, both in the local time in
// force at that date. A time whose local year is outside 1601..9999 gives the empty text after
// warning 2.
std::string FileTimeToDateText(std::uint64_t fileTime);
std::string FileTimeToTimeText(std::uint64_t fileTime);

// Builds what QtCore makes of the locale on its first use (the system locale's data, the default
// locale), so that threads that then make texts side by side only read it. A program calls it
// before it starts them.
void PrepareForThreads();

// Bytes per allocation unit of the volume that holds the path (a folder, or a file on it; on
// Windows a drive root such as C:\ too); 0 (after warning 5) on failure.
std::uint32_t GetClusterSize(const std::string& path);

} // namespace Utilities
