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

// A reader of one package at a time: open, look up entries, find loose files beside it, close.
// Whoever needs pictures holds one for as long as it loads them; destroying it closes the package.
class PackageReader {
public:
    PackageReader() = default;
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;

    bool PakOpen(const std::string& path);
    bool PakFindEntry(const std::string& name, TPackageEntry& entry);
    bool ResolveLooseFile(std::string& name) const;
    void PakClose();

    bool PakIsOpen() const { return static_cast<bool>(m_stream); }
    const TPackageHeader& PakHeader() const { return m_header; }
    const std::string& PakPath() const { return m_path; }
    // The open package's stream, for the picture loaders, which read a resource where its entry
    // points.
    FileStreaming::FileStreamRef& PackageStream() { return m_stream; }

private:
    FileStreaming::FileStreamRef m_stream;
    TPackageHeader m_header;
    std::string m_path;
};

} // namespace PAK_format
