#pragma once
// Reader of the picture package (Quake PAK layout) and of loose files beside it.
// This half is Qt-free; the picture loaders are in PAK_pictures.h.
#include <array>
#include <cstdint>
#include <string>

#include "FileStreaming.h"
#include "ReportUnitError.h"

namespace PAK_format {

inline constexpr const char* UnitName = "PAK_format";

struct TPackageHeader {
    std::array<char, 4> Magic{};
    std::int32_t DirectoryOffset = 0;
    std::int32_t DirectoryLength = 0;
};

struct TPackageEntry {
    std::array<char, 56> EntryName{};
    std::int32_t ResourceOffset = 0;
    std::int32_t ResourceSize = 0;
};

enum MessageId : std::uint16_t {
    msgNameTooLong = 1, // a picture name longer than a directory entry holds
    msgPackageNotFound = 2,
    msgInvalidMagic = 3, // the file does not start with "PACK"
    msgNotInPackage = 4,
    msgOutOfMemory = 5, // kept for the table; never raised
    msgNotAssigned = 6, // kept for the table; never raised
};
extern const veltrane::UnitReporter Reporter; // the unit's name and its table of causes

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type);

bool PakOpen(const std::string& path);
bool PakFindEntry(const std::string& name, TPackageEntry& entry);
bool ResolveLooseFile(std::string& name);
void PakClose();

// Reader state, for the picture loaders and tests.
bool PakIsOpen();
const TPackageHeader& PakHeader();
const std::string& PakPath();
FileStreaming::FileStreamRef& PackageStream();

} // namespace PAK_format
