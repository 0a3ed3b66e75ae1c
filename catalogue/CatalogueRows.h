#pragma once
// The catalogue table's rows, without Qt: cell texts, row images, the sort word and its
// comparison, and the two status summaries. The window and the lister share them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zxMedia.h"

namespace catalogue {

// The sort word and its flags. A flag F counts as set when (word and F) = F.
inline constexpr std::uint16_t sfOriginalOrder = 0x0001;
inline constexpr std::uint16_t sfDescending = 0x0002;
inline constexpr std::uint16_t sfByName = 0x0004;
inline constexpr std::uint16_t sfByType = 0x0008;
inline constexpr std::uint16_t sfByStart = 0x0010;
inline constexpr std::uint16_t sfBySize = 0x0020;
inline constexpr std::uint16_t sfByVar1 = 0x0040;
inline constexpr std::uint16_t sfByVar2 = 0x0080;
inline constexpr std::uint16_t sfByNativeType = 0x0100;

inline constexpr bool isSet(std::uint16_t word, std::uint16_t flag) { return (word & flag) == flag; }

// Indices into ImageList16.
enum ImageIndex : std::int8_t {
    NoImage = -1,
    DiskFile_Basic = 0,
    DiskFile_Codes = 1,
    DiskFile_Data = 2,
    DiskFile_Other = 3,
    DiskFile_Stream = 4,
    TapeFile_Array = 5,
    TapeFile_Block = 6,
    TapeFile_Bytes = 7,
    TapeFile_Program = 8,
    SortUp = 9,
    SortDown = 10,
};

inline constexpr int ColumnCount = 6;
inline constexpr int IndexSubItem = 5; // sub-item 5: the catalogue index, not shown

// One table row. Cell texts are derived from the record on demand, never stored.
struct CatalogueRow {
    std::int32_t index = -1;     // catalogue index of the record
    std::int8_t image = NoImage; // ImageList16 index
    bool cut = false;            // erased disk file, shown ghosted
};

std::array<const char*, ColumnCount> ColumnCaptions(std::uint8_t mediaType);
bool ColumnRightAligned(int column); // columns 2 to 5

// Every function reads the medium it is given, and nothing else.

// Rows in catalogue order (FillTapeRows / FillDiskRows).
std::vector<CatalogueRow> FillRows(const zxMedia::MediaState& media, bool showErased);

// Caption (column 0) and sub-items 0..4 (columns 1..5); column 6 is sub-item 5, the
// index cell. Windows-1252 text, exactly as the table shows it.
std::string CellText(const zxMedia::MediaState& media, const CatalogueRow& row, int column);
// The same text appended to `out`, so that a caller rendering many rows reuses one buffer.
void AppendCellText(std::string& out, const zxMedia::MediaState& media, const CatalogueRow& row, int column);
// The six shown cells (columns 0 to 5) of a row appended to `out` one after another; ends[c] is
// where cell c ends in `out`, the previous end (or out's size before the call) where it starts.
void AppendRowCells(std::string& out, const zxMedia::MediaState& media, const CatalogueRow& row,
                    std::array<std::size_t, ColumnCount>& ends);

// The letter of an array header, always one character, from the high byte of Param1 where the
// Spectrum keeps the array's name: its low five bits 1 to 26 are the letters a to z; any other byte
// shows as the ZX character it is on a tape (32 to 127, through ZxToDisplayText), and a control
// byte or a byte above 127 as a bullet alone.
std::string ArrayLetter(std::uint16_t param1);

// The row comparison: 1, 0 or -1, descending already applied.
int ListView1Compare(const zxMedia::MediaState& media, std::uint16_t sortType, const CatalogueRow& a,
                     const CatalogueRow& b);

// Sorts rows once with ListView1Compare's order, keys computed once per row.
// Leaves the rows alone when sfOriginalOrder is set.
void SortRows(const zxMedia::MediaState& media, std::uint16_t sortType, std::vector<CatalogueRow>& rows);

// The word after choosing key K (same key toggles the direction, a new key starts ascending).
std::uint16_t SelectSortKey(std::uint16_t sortType, std::uint16_t key);
// Sort submenu item that carries the check mark (0..7), or -1.
int SortMenuCheckIndex(std::uint16_t sortType);
// Column that shows the arrow (0..5), or -1; and its picture.
int SortArrowColumn(std::uint16_t sortType);
ImageIndex SortArrowImage(std::uint16_t sortType);
// Key flag selected by a click on a column header (0 for none).
std::uint16_t ColumnSortKey(int column);

// Status panel 1 and panel 0 texts (UTF-8: they carry locale number texts).
std::string CatalogueSummary(const zxMedia::MediaState& media);
// What the Position and Sectors columns show where they do not show a TR-DOS file's place and
// sectors (a +3 disk's files); empty for every other medium.
std::string ColumnNote(const zxMedia::MediaState& media);
std::string SelectionSummary(const zxMedia::MediaState& media, const std::vector<CatalogueRow>& selected,
                             bool showTapeHeaderSizes);

} // namespace catalogue
