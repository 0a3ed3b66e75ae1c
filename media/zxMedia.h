#pragma once
// The open medium: its records, the four formats, the loaders and the ZX texts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FileStreaming.h"
#include "ReportUnitError.h"

namespace zxMedia {

inline constexpr std::uint8_t mtTape = 1;
inline constexpr std::uint8_t mtDisk = 2;

inline constexpr const char* UnitName = "zxMedia";

struct TVMediaInfo {
    std::uint8_t MediaType = 0;
    std::string FormatName;
    std::string DiskName; // 8 raw bytes
    std::uint8_t DiskType = 0;
    std::uint8_t FilesTotal = 0;
    std::uint8_t FilesErased = 0;
    std::uint8_t FirstFreeSector = 0;
    std::uint8_t FirstFreeTrack = 0;
    std::uint16_t FreeSectors = 0;
    std::uint16_t DcuSectors = 0;
    std::uint8_t TrackCount = 0;
    std::uint8_t Autoboot = 0;
    std::uint8_t WriteProtected = 0;
    std::uint16_t SectorsPerTrack = 0;
    std::uint16_t BytesPerSector = 0;
    std::string FormattedBy;
    std::string Comment;
    std::uint8_t FilesScanned = 0;
    std::uint8_t ErasedScanned = 0;
    std::int32_t TapeBlockCount = 0;
    std::int32_t TapeFileCount = 0;
};

struct TFileInfo {
    std::string FileName; // empty while no image is open
    std::uint32_t Attributes = 0;
    std::uint64_t CreationTime = 0;
    std::uint64_t LastAccessTime = 0;
    std::uint64_t LastWriteTime = 0;
    std::int32_t FileSize = 0;
    bool HasCreationTime = false; // false where the file system keeps no creation time
};

struct TDisk_FileHeader {
    std::string Name; // 8 raw bytes
    std::uint8_t FileType = 0;
    std::uint16_t Start = 0;
    std::uint16_t Length = 0;
    std::uint8_t SectorCount = 0;
    std::uint8_t FirstSector = 0;
    std::uint8_t FirstTrack = 0;
};

// The raw name bytes of a decoded tape header, kept in place rather than on the heap: a tape of
// a million blocks holds a million of them. Empty for a block that was not decoded.
class TTape_Name {
public:
    static constexpr std::size_t Capacity = 10;

    TTape_Name() = default;
    TTape_Name(std::string_view bytes) { assign(bytes.data(), bytes.size()); }
    TTape_Name(const std::string& bytes) { assign(bytes.data(), bytes.size()); }
    TTape_Name(const char* text) : TTape_Name(std::string_view(text)) {}

    std::string_view view() const { return {m_bytes.data(), m_length}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    bool empty() const { return m_length == 0; }
    std::size_t size() const { return m_length; }

    // Keeps at most Capacity bytes.
    void assign(const char* bytes, std::size_t count)
    {
        m_length = static_cast<std::uint8_t>(count < Capacity ? count : Capacity);
        for (std::size_t i = 0; i < m_length; ++i)
            m_bytes[i] = bytes[i];
    }

    friend bool operator==(const TTape_Name& name, std::string_view bytes) { return name.view() == bytes; }
    friend bool operator!=(const TTape_Name& name, std::string_view bytes) { return name.view() != bytes; }

private:
    std::array<char, Capacity> m_bytes{};
    std::uint8_t m_length = 0;
};

struct TTape_FileHeader {
    TTape_Name Name; // 10 raw bytes when decoded, empty otherwise
    std::uint8_t HeaderType = 0;
    std::uint16_t DataLength = 0;
    std::uint16_t Param1 = 0;
    std::uint16_t Param2 = 0;
};

// Holds offsets and decoded header fields only, never a copy of the block's data.
struct TTape_BlockDescriptor {
    std::int32_t Offset = 0;
    std::uint16_t BlockLength = 0;
    std::uint8_t Flag = 0;
    std::uint8_t Checksum = 0;
    TTape_FileHeader Header;
};

struct TFdiHeader {
    std::array<char, 3> Signature{};
    std::uint8_t WriteProtect = 0;
    std::uint16_t Cylinders = 0;
    std::uint16_t Heads = 0;
    std::uint16_t CommentOffset = 0;
    std::uint16_t DataOffset = 0;
    std::uint16_t ExtraHeaderLength = 0;
};

struct TFdiTrackHeader {
    std::uint32_t TrackDataOffset = 0;
    std::uint8_t SectorsInTrack = 0;
};

struct TFdiSectorHeader {
    std::uint8_t Cylinder = 0;
    std::uint8_t Head = 0;
    std::uint8_t SectorNumber = 0;
    std::uint8_t SizeCode = 0;
    std::uint8_t SectorFlags = 0;
    std::uint16_t SectorDataOffset = 0;
};

// The module-level state of the one open medium, kept as one object so it can be reset.
struct MediaState {
    TVMediaInfo MediaInfo;
    TFileInfo FileInfo;
    std::vector<TDisk_FileHeader> DiskCatalogue; // at most 128 entries
    std::vector<TTape_BlockDescriptor> TapeBlocks;
    FileStreaming::FileStreamRef MediaStream;
    TFdiHeader FdiHeader;
    TFdiTrackHeader FdiTrackHeader;
    TFdiSectorHeader FdiSectorHeader;

    void reset();
};

MediaState& state();       // the module's one instance
const MediaState& media(); // read-only view for the window, the dialog and the lister

// The four formats, in the order in which they are listed everywhere.
struct FormatDescriptor {
    const char* shortName;   // "FDI"
    const char* description; // the format's identity, kept in FormatName
    const char* mask;        // "*.fdi"
    std::uint8_t mediaKind;
};
extern const std::array<FormatDescriptor, 4> Formats;

inline constexpr const char* FdiDescription = "FDI: Varnoth's Floppy Disk Image format";
inline constexpr const char* TrdDescription = "TRD: Technology Research's native format";
inline constexpr const char* TapDescription = "TAP: Pelmar's virtual tape format";
inline constexpr const char* SpcDescription = "SPC: Tape format by Corvisk & Heddrin";

inline constexpr const char* TapeKindText = "ZX Spectrum virtual tape";
inline constexpr const char* DiskKindText = "ZX Spectrum virtual floppy disk";

// "Any supported formats|*.fdi;*.trd;*.tap;*.spc|FDI: ...|*.fdi|...|Any files (*.*)|*.*"
std::string OpenDialogFilter();

// Extension of the file-name part of a path, from its last "." on, ASCII-lower-cased;
// empty when the file-name part has no ".".
std::string LowerExtension(std::string_view path);
// File-name part of a path: after the last "/"; on Windows also after the last "\" or drive colon.
// Elsewhere "\" and ":" are ordinary name characters ("12:30.tap" is a whole name).
std::string FileNamePart(std::string_view path);

// The descriptor whose extension equals ext exactly (".fdi" ...), or nullptr.
const FormatDescriptor* FormatForExtension(std::string_view ext);

// Sets MediaType and FormatName from the path as the main window does before opening:
// a path without extension gets ".fdi" appended. Returns false, changing nothing,
// when the extension names no format (the caller reports).
bool ChooseFormat(std::string& path);

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type);

bool OpenMediaFile(const std::string& fullPath);
bool LoadMedia();
bool LoadDiskImage();
bool LoadTrdImage();
bool LoadFdiImage();
bool LoadTapeImage();

bool TrdSeek(std::uint16_t track, std::uint16_t sector, std::uint16_t offset);
bool FdiSeek(std::uint16_t track, std::uint16_t sector, std::uint16_t offset);
void DetectAutoboot();

std::uint16_t FileOccupiedSize(std::uint16_t index);
std::string DescribeNativeType(std::uint16_t index);

// Windows-1252 display text of raw ZX bytes; byte 1 shows as a dagger on a disk only.
std::string ZxToDisplayText(std::string_view bytes);

} // namespace zxMedia
