#pragma once
// Facts of the ZX Spectrum's media that more than one reader needs: the TR-DOS disk and its
// catalogue, the tape header, the bytes that TR-DOS keeps after a BASIC program, and the sizes
// and places of the screen and a font.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zx {

// ---- TR-DOS disks ----

inline constexpr std::uint16_t kSectorSize = 256;
inline constexpr std::uint16_t kSectorsPerTrack = 16;
inline constexpr std::int32_t kTrackSize = kSectorSize * kSectorsPerTrack;

// The catalogue: 128 entries of 16 bytes in sectors 0 to 7 of track 0; the system sector is the
// one after them.
inline constexpr std::size_t kCatalogueEntries = 128;
inline constexpr std::size_t kCatalogueEntrySize = 16;
inline constexpr int kEntryNameLength = 8;
inline constexpr std::uint8_t kEndOfCatalogue = 0; // the first name byte after the last entry
inline constexpr std::uint8_t kErasedMark = 1;     // the first name byte of an erased file
inline constexpr std::uint16_t kSystemTrack = 0;
inline constexpr std::uint16_t kSystemSector = 8;

// The file type letter of a BASIC program, and the name of the one that TR-DOS runs at start.
inline constexpr std::uint8_t kBasicType = 'B';
inline constexpr std::string_view kBootName = "boot";

// What TR-DOS writes after a BASIC program and its variables: a mark and the auto-start line.
inline constexpr std::uint8_t kBasicMark0 = 0x80;
inline constexpr std::uint8_t kBasicMark1 = 0xAA;
inline constexpr std::size_t kBasicTrailerLength = 4;

// ---- tapes ----

inline constexpr std::uint8_t kHeaderFlag = 0;
inline constexpr std::uint8_t kDataFlag = 255;
inline constexpr std::uint16_t kHeaderBlockLength = 19; // flag, 17 header bytes, checksum
inline constexpr std::uint16_t kFlagAndChecksum = 2;
inline constexpr int kTapeNameLength = 10;

// The first byte of a header: what the data block after it holds.
inline constexpr std::uint8_t kProgramHeader = 0;
inline constexpr std::uint8_t kNumberArrayHeader = 1;
inline constexpr std::uint8_t kCharacterArrayHeader = 2;
inline constexpr std::uint8_t kBytesHeader = 3;

// ---- memory, the screen and fonts ----

inline constexpr std::uint16_t kScreenStart = 16384; // the first byte after the ROM
inline constexpr std::uint16_t kAttributesStart = 22528;
inline constexpr std::uint16_t kPrinterBufferStart = 23296; // the first byte after the attributes
inline constexpr std::uint16_t kScreenLength = 6912;        // the bitmap and the attributes
inline constexpr std::uint16_t kBitmapLength = 6144;
inline constexpr std::uint16_t kFontLength = 768; // the 96 characters 32 to 127, 8 bytes each

} // namespace zx
