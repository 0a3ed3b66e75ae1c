#pragma once
// What a disk file most likely is, by value and as the text the Type column shows: one set of
// rules gives both, so that whatever chooses by kind (the views, extraction, thumbnails) follows
// the column.
#include <cstdint>
#include <string>

#include "zxMedia.h"

namespace zxMedia {

enum class NativeKind : std::uint8_t {
    None,            // no file: outside the catalogue
    AutoBootBasic,   // "Auto-bootable file"
    BasicProgram,    // "Basic: Program"
    BasicMonoblock,  // "Basic: Monoblock"
    Screen,          // "Screen image" and Art Studio's screens
    ScreenByLength,  // "Codes: Screen image ?": code of a screen's length that loads elsewhere
    Font,            // Art Studio's fonts, "Font file"
    FontByLength,    // "Codes: Fonts bitmap ?"
    Scrapbook,       // Art Studio's scrapbook
    AssemblerSource, // the sources of a named assembler, "Asssembler file"
    Text,            // "Text file"
    ZxWordText,      // "ZX-Word text file"
    Help,            // "Help file"
    SnapshotPart,    // Magic's parts of a snapshot
    SaveFile,        // a game's saved position
    Music,           // songs, instruments and comments of the music editors
    PcxImage,        // "ZX PCX image"
    Archive,         // "ZX ZIP 1.02 archive"
    MachineCode,     // "Machine codes", and code that loads into the ROM, the screen or the attributes
    DataArray,       // "Data: Array"
    StreamRecord,    // "Data: Stream record"
    Unknown,         // "Unknown file type [T]"
};

struct NativeType {
    NativeKind kind = NativeKind::None;
    std::string text; // exactly as the Type column shows it
};

// What disk file `index` most likely is, from its catalogue fields: None and an empty text
// outside the catalogue. DescribeNativeType gives the same text.
NativeType DescribeNativeFile(const MediaState& media, std::uint16_t index);

// The letter of a tape array header, always one character, from the high byte of Param1 where the
// Spectrum keeps the array's name: its low five bits 1 to 26 are the letters a to z; any other
// byte shows as the ZX character it is on a tape, and a control byte or one above 127 as a bullet.
std::string TapeArrayLetter(std::uint16_t param1);

// What a tape header (or a +3 file's PLUS3DOS header) says its data is: "Program", "Number array
// \"a\"", "Character array \"a$\"" or "Bytes"; empty for any other header type.
std::string TapeHeaderKindText(std::uint8_t headerType, std::uint16_t param1);

// The questions that the views ask of a kind.
constexpr bool IsBasicProgram(NativeKind kind)
{
    return kind == NativeKind::AutoBootBasic || kind == NativeKind::BasicProgram || kind == NativeKind::BasicMonoblock;
}
constexpr bool IsScreen(NativeKind kind) { return kind == NativeKind::Screen || kind == NativeKind::ScreenByLength; }
constexpr bool IsFont(NativeKind kind) { return kind == NativeKind::Font || kind == NativeKind::FontByLength; }
constexpr bool IsText(NativeKind kind) { return kind == NativeKind::Text || kind == NativeKind::ZxWordText; }

} // namespace zxMedia
