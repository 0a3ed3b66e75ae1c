#include "CatalogueRows.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "NativeTypes.h"
#include "Utilities.h"
#include "Vars.h"
#include "ZxCharset.h"
#include "ZxFormats.h"

namespace catalogue {

namespace {

using zx::kDataFlag;
using zx::kHeaderFlag;

constexpr int kCaptionColumn = 0;
constexpr int kTypeColumn = 1;
constexpr int kStartColumn = 2;
constexpr int kSizeColumn = 3;
constexpr int kVar1Column = 4;
constexpr int kVar2Column = 5;
constexpr int kIndexColumn = 6; // sub-item 5

// Key flags in the order in which the comparison, the menu and the arrow look for them.
constexpr std::uint16_t kKeyOrder[] = {sfByName, sfByType, sfByStart, sfBySize, sfByVar1, sfByVar2, sfByNativeType};

std::string decimal(long long value) { return std::to_string(value); }

// Digit by digit: a listing appends millions of these short numbers, and push_back stays inline.
void appendDecimal(std::string& out, long long value)
{
    char text[24];
    const char* const end = std::to_chars(text, text + sizeof text, value).ptr;
    for (const char* digit = text; digit != end; ++digit)
        out.push_back(*digit);
}

// At least `digits` digits, as "%.*u" writes them.
void appendZeroPadded(std::string& out, unsigned value, std::size_t digits)
{
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    const auto length = static_cast<std::size_t>(end - text);
    if (length < digits)
        out.append(digits - length, '0');
    out.append(text, length);
}

void lowerAscii(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

// Byte-wise comparison of unsigned bytes; a prefix is smaller than the longer text.
int compareBytes(const std::string& a, const std::string& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    const int result = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (result != 0)
        return result < 0 ? -1 : 1;
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The cell as a signed decimal integer; anything that is not one gives -1.
long long cellInteger(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return -1;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        // Cells hold at most a few digits; a longer text is no integer of the table's.
        if (value > 100000000000LL)
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// "001:05" reads as 105: track times a hundred plus sector.
long long positionInteger(std::string text)
{
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos)
        text.erase(colon, 1);
    return cellInteger(text);
}

std::int8_t diskImage(std::uint8_t fileType)
{
    switch (fileType) {
    case 'B':
        return DiskFile_Basic;
    case 'C':
        return DiskFile_Codes;
    case 'D':
        return DiskFile_Data;
    case '#':
        return DiskFile_Stream;
    default:
        return DiskFile_Other;
    }
}

std::int8_t tapeImage(const zxMedia::TTape_BlockDescriptor& block)
{
    if (block.TzxNamedBlock)
        return NoImage;
    if (block.Flag == kDataFlag)
        return TapeFile_Block;
    if (block.Flag != kHeaderFlag)
        return NoImage;
    switch (block.Header.HeaderType) {
    case 0:
        return TapeFile_Program;
    case 1:
        return TapeFile_Array;
    case 2:
        return DiskFile_Stream;
    case 3:
        return TapeFile_Bytes;
    default:
        return NoImage;
    }
}

void appendHeaderKind(std::string& out, const zxMedia::TTape_FileHeader& header)
{
    out += zxMedia::TapeHeaderKindText(header.HeaderType, header.Param1);
}

// A +3 file's row: its CP/M name, its kind as a tape header names it, the start that its header
// gives (none for arrays and headerless files), its size, where its first block lies and the
// sectors its blocks take.
void appendPlus3Cell(std::string& out, const zxMedia::MediaState& media, const CatalogueRow& row, int column)
{
    const auto index = static_cast<std::size_t>(row.index);
    if (index >= media.Plus3Files.size())
        return;
    const zxMedia::TPlus3_File& file = media.Plus3Files[index];
    switch (column) {
    case kCaptionColumn:
        zxMedia::AppendZxDisplayText(out, zxMedia::Plus3FileName(file), media.MediaInfo.MediaType);
        break;
    case kTypeColumn:
        out += zxMedia::DescribeNativeType(media, static_cast<std::uint16_t>(row.index));
        break;
    case kStartColumn:
        if (file.HasHeader && (file.HeaderType == zx::kProgramHeader || file.HeaderType == zx::kBytesHeader))
            appendDecimal(out, file.Param1);
        break;
    case kSizeColumn:
        appendDecimal(out, zxMedia::Plus3FileSize(file));
        break;
    case kVar1Column:
        if (file.HasPlace) {
            appendZeroPadded(out, file.FirstTrack, 3);
            out += ':';
            appendZeroPadded(out, file.FirstSector, 2);
        }
        break;
    case kVar2Column:
        appendZeroPadded(out, file.Sectors, 3);
        break;
    default:
        appendDecimal(out, row.index);
        break;
    }
}

void appendDiskCell(std::string& out, const zxMedia::MediaState& media, const CatalogueRow& row, int column)
{
    if (media.MediaInfo.FileSystem == zxMedia::DiskSystem::Plus3) {
        appendPlus3Cell(out, media, row, column);
        return;
    }
    const zxMedia::TDisk_FileHeader& entry = media.DiskCatalogue[static_cast<std::size_t>(row.index)];
    switch (column) {
    case kCaptionColumn:
        zxMedia::AppendZxDisplayText(out, entry.Name, media.MediaInfo.MediaType);
        break;
    case kTypeColumn:
        out += zxMedia::DescribeNativeType(media, static_cast<std::uint16_t>(row.index));
        break;
    case kStartColumn:
        appendDecimal(out, entry.Start);
        break;
    case kSizeColumn:
        appendDecimal(out, entry.Length);
        break;
    case kVar1Column:
        appendZeroPadded(out, entry.FirstTrack, 3);
        out += ':';
        appendZeroPadded(out, entry.FirstSector, 2);
        break;
    case kVar2Column:
        appendZeroPadded(out, entry.SectorCount, 3);
        break;
    default:
        appendDecimal(out, row.index);
        break;
    }
}

void appendTapeCell(std::string& out, const zxMedia::MediaState& media, const CatalogueRow& row, int column)
{
    const zxMedia::TTape_BlockDescriptor& block = media.TapeBlocks[static_cast<std::size_t>(row.index)];
    // Every block keeps its index and its size, whatever its flag, so that sorting and the
    // selection summary find its record like any other block's.
    if (column == kIndexColumn) {
        appendDecimal(out, row.index);
        return;
    }
    // A TZX block without Spectrum data has its name in the type cell and nothing else.
    if (block.TzxNamedBlock) {
        if (column == kTypeColumn)
            out += zxMedia::TzxBlockText(media, static_cast<std::size_t>(row.index));
        return;
    }
    if (column == kVar2Column) {
        appendDecimal(out, static_cast<long long>(block.BlockLength) - 2);
        return;
    }
    if (block.Flag == kDataFlag) {
        if (column == kTypeColumn)
            out += "File body";
        return;
    }
    if (block.Flag != kHeaderFlag)
        return;
    const zxMedia::TTape_FileHeader& header = block.Header;
    switch (column) {
    case kCaptionColumn:
        zxMedia::AppendZxDisplayText(out, header.Name, media.MediaInfo.MediaType);
        break;
    case kTypeColumn:
        out += "File header: ";
        appendHeaderKind(out, header);
        break;
    case kStartColumn:
        if (header.HeaderType != 1 && header.HeaderType != 2)
            appendDecimal(out, header.Param1);
        break;
    case kSizeColumn:
        appendDecimal(out, header.DataLength);
        break;
    case kVar1Column:
        appendDecimal(out, header.Param2);
        break;
    default:
        break;
    }
}

bool rowValid(const zxMedia::MediaState& media, const CatalogueRow& row)
{
    if (row.index < 0)
        return false;
    const auto index = static_cast<std::size_t>(row.index);
    if (media.MediaInfo.MediaType == zxMedia::mtDisk)
        return index < media.DiskCatalogue.size();
    if (media.MediaInfo.MediaType == zxMedia::mtTape)
        return index < media.TapeBlocks.size();
    return false;
}

std::uint16_t activeKey(std::uint16_t sortType)
{
    for (std::uint16_t key : kKeyOrder) {
        if (isSet(sortType, key))
            return key;
    }
    return 0;
}

// A row's value under one key, computed once: an integer or a text, and the lower-cased name.
struct SortKey {
    long long number = 0;
    std::string text;
    std::string name;
};

bool keyIsText(const zxMedia::MediaState& media, std::uint16_t key)
{
    if (key == sfByName || key == sfByType)
        return true;
    return key == sfByNativeType && media.MediaInfo.MediaType == zxMedia::mtDisk;
}

// A row's number under a key that is no text: the cell as an integer, a disk's position as
// track and sector, a tape block's kind for the native key.
long long numberKey(const zxMedia::MediaState& media, std::uint16_t key, const CatalogueRow& row)
{
    const bool disk = media.MediaInfo.MediaType == zxMedia::mtDisk;
    switch (key) {
    case sfByStart:
        return cellInteger(CellText(media, row, kStartColumn));
    case sfBySize:
        return cellInteger(CellText(media, row, kSizeColumn));
    case sfByVar1:
        return disk ? positionInteger(CellText(media, row, kVar1Column))
                    : cellInteger(CellText(media, row, kVar1Column));
    case sfByVar2:
        return cellInteger(CellText(media, row, kVar2Column));
    case sfByNativeType:
        if (disk || !rowValid(media, row))
            return 0;
        {
            const auto& block = media.TapeBlocks[static_cast<std::size_t>(row.index)];
            return block.Flag == kHeaderFlag && !block.TzxNamedBlock ? block.Header.HeaderType : 0;
        }
    default:
        return 0;
    }
}

// A row's text under a text key, lower-cased; empty for the name, which is compared apart.
std::string textKey(const zxMedia::MediaState& media, std::uint16_t key, const CatalogueRow& row)
{
    std::string text;
    if (key == sfByType) {
        text = CellText(media, row, kTypeColumn);
        lowerAscii(text);
    } else if (key == sfByNativeType && rowValid(media, row)) {
        text.assign(1, static_cast<char>(media.DiskCatalogue[static_cast<std::size_t>(row.index)].FileType));
    }
    return text;
}

SortKey makeKey(const zxMedia::MediaState& media, std::uint16_t key, const CatalogueRow& row)
{
    SortKey result;
    result.name = CellText(media, row, kCaptionColumn);
    lowerAscii(result.name);
    if (keyIsText(media, key))
        result.text = textKey(media, key, row);
    else
        result.number = numberKey(media, key, row);
    return result;
}

int compareKeys(bool text, std::uint16_t sortType, const SortKey& a, const SortKey& b)
{
    int result = 0;
    if (text)
        result = compareBytes(a.text, b.text);
    else if (a.number != b.number)
        result = a.number < b.number ? -1 : 1;
    if (result == 0)
        result = compareBytes(a.name, b.name);
    return isSet(sortType, sfDescending) ? -result : result;
}

// ---- SortRows' keys, a few bytes a row: a table of four million rows is sorted in memory ----
// The comparison's keys as ListView1Compare makes them are texts; SortRows keeps for each row one
// 32-bit value instead (its number, or the rank of its text among the rows' texts) and its name
// as the ranks of its characters, and compares those.

// The characters of names in display text, lower-cased, ranked in the order in which their texts
// compare. A name written as its ranks, a byte a character, compares as the name does: no
// character's text begins another's ("•(1)" and "•(12)" part at the ")").
class NameRanks {
public:
    explicit NameRanks(std::uint8_t mediaType)
    {
        std::array<std::string, 256> ofByte;
        std::vector<std::string> texts;
        for (int b = 0; b < 256; ++b) {
            ofByte[static_cast<std::size_t>(b)] =
                zxMedia::ZxToDisplayText(std::string(1, static_cast<char>(b)), mediaType);
            lowerAscii(ofByte[static_cast<std::size_t>(b)]);
            if (!ofByte[static_cast<std::size_t>(b)].empty())
                texts.push_back(ofByte[static_cast<std::size_t>(b)]);
        }
        std::sort(texts.begin(), texts.end(),
                  [](const std::string& a, const std::string& b) { return compareBytes(a, b) < 0; });
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        for (int b = 0; b < 256; ++b) {
            const std::string& text = ofByte[static_cast<std::size_t>(b)];
            if (text.empty())
                continue;
            const auto rank = static_cast<char>(
                std::lower_bound(texts.begin(), texts.end(), text,
                                 [](const std::string& x, const std::string& y) { return compareBytes(x, y) < 0; }) -
                texts.begin() + 1);
            if (text.size() == 1)
                m_ofCharacter[static_cast<std::uint8_t>(text[0])] = rank;
            else
                m_ofMarkedByte[static_cast<std::size_t>(b)] = rank;
        }
    }

    // Appends the ranks of a name shown as display text.
    void append(std::string& out, std::string_view shown) const
    {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto c = static_cast<std::uint8_t>(shown[i]);
            std::size_t close = std::string_view::npos;
            if (c == static_cast<std::uint8_t>(zx::kDisplayBullet) && i + 1 < shown.size() && shown[i + 1] == '(')
                close = shown.find(')', i);
            if (close == std::string_view::npos) {
                out += m_ofCharacter[c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c];
                continue;
            }
            unsigned value = 0;
            std::from_chars(shown.data() + i + 2, shown.data() + close, value);
            out += m_ofMarkedByte[value & 0xFF];
            i = close;
        }
    }

private:
    std::array<char, 256> m_ofCharacter{};  // by the one character that shows a byte
    std::array<char, 256> m_ofMarkedByte{}; // by the byte that shows as a bullet and its value
};

// Two texts, each a head as it is and a tail that is lower-cased as it is compared, compared as
// unsigned bytes (compareBytes).
int compareWithLoweredTails(std::string_view aHead, std::string_view aTail, std::string_view bHead,
                            std::string_view bTail)
{
    const auto at = [](std::string_view head, std::string_view tail, std::size_t i) {
        if (i < head.size())
            return static_cast<unsigned char>(head[i]);
        const auto c = static_cast<unsigned char>(tail[i - head.size()]);
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
    };
    const std::size_t aSize = aHead.size() + aTail.size();
    const std::size_t bSize = bHead.size() + bTail.size();
    for (std::size_t i = 0; i < aSize && i < bSize; ++i) {
        const unsigned char x = at(aHead, aTail, i);
        const unsigned char y = at(bHead, bTail, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return aSize == bSize ? 0 : aSize < bSize ? -1 : 1;
}

// The rank of each row's text under a text key (textKey) among those of the rows: equal texts,
// equal ranks. Most texts are one of a few (every data block's "file body"), each kept once; a TZX
// block's own text is compared where the medium holds it, lower-cased as it is compared.
std::vector<std::int32_t> textRanks(const zxMedia::MediaState& media, std::uint16_t key,
                                    const std::vector<CatalogueRow>& rows)
{
    constexpr std::uint32_t kOwnText = 0x80000000u; // the id of a TZX block's own text k: kOwnText | k
    const zxMedia::TTzx_BlockTexts& own = media.TzxBlockTexts;
    const bool tape = media.MediaInfo.MediaType == zxMedia::mtTape;
    std::unordered_map<std::string, std::uint32_t> interned;
    std::vector<const std::string*> texts;
    std::vector<std::uint32_t> ids(rows.size());
    std::vector<std::uint32_t> distinct;
    std::vector<bool> ownUsed(key == sfByType && tape ? own.size() : 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CatalogueRow& row = rows[i];
        if (!ownUsed.empty() && rowValid(media, row) &&
            media.TapeBlocks[static_cast<std::size_t>(row.index)].TzxNamedBlock) {
            const std::size_t k = own.position(static_cast<std::size_t>(row.index));
            if (k < own.size()) {
                ids[i] = kOwnText | static_cast<std::uint32_t>(k);
                if (!ownUsed[k])
                    distinct.push_back(ids[i]);
                ownUsed[k] = true;
                continue;
            }
        }
        const auto [it, added] =
            interned.try_emplace(textKey(media, key, row), static_cast<std::uint32_t>(texts.size()));
        if (added) {
            texts.push_back(&it->first);
            distinct.push_back(it->second);
        }
        ids[i] = it->second;
    }

    static const std::string prefix = [] {
        std::string lowered(zxMedia::kTzxRowPrefix);
        lowerAscii(lowered);
        return lowered;
    }();
    const auto compareIds = [&](std::uint32_t a, std::uint32_t b) {
        const bool ownA = (a & kOwnText) != 0;
        const bool ownB = (b & kOwnText) != 0;
        return compareWithLoweredTails(ownA ? std::string_view(prefix) : std::string_view(*texts[a]),
                                       ownA ? own.text(a & ~kOwnText) : std::string_view(),
                                       ownB ? std::string_view(prefix) : std::string_view(*texts[b]),
                                       ownB ? own.text(b & ~kOwnText) : std::string_view());
    };
    std::sort(distinct.begin(), distinct.end(), [&](std::uint32_t a, std::uint32_t b) { return compareIds(a, b) < 0; });
    std::vector<std::int32_t> rankOfText(texts.size());
    std::vector<std::int32_t> rankOfOwn(ownUsed.size());
    std::int32_t rank = 0;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        if (i > 0 && compareIds(distinct[i - 1], distinct[i]) != 0)
            ++rank;
        const std::uint32_t id = distinct[i];
        ((id & kOwnText) != 0 ? rankOfOwn[id & ~kOwnText] : rankOfText[id]) = rank;
    }
    std::vector<std::int32_t> ranks(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        ranks[i] = (ids[i] & kOwnText) != 0 ? rankOfOwn[ids[i] & ~kOwnText] : rankOfText[ids[i]];
    return ranks;
}

std::string counted(long long count, const char* word)
{
    std::string text = decimal(count) + " " + word;
    if (count != 1)
        text += 's';
    return text;
}

} // namespace

std::array<const char*, ColumnCount> ColumnCaptions(std::uint8_t mediaType)
{
    if (mediaType == zxMedia::mtTape)
        return {"Name", "Block type", "Start", "Size", "Basic size", "Block size"};
    return {"Name", "Type", "Start", "Size", "Position", "Sectors"};
}

bool ColumnRightAligned(int column) { return column >= kStartColumn && column <= kVar2Column; }

std::vector<CatalogueRow> FillRows(const zxMedia::MediaState& media, bool showErased)
{
    std::vector<CatalogueRow> rows;
    if (media.MediaInfo.MediaType == zxMedia::mtTape) {
        rows.reserve(media.TapeBlocks.size());
        for (std::size_t i = 0; i < media.TapeBlocks.size(); ++i)
            rows.push_back(CatalogueRow{static_cast<std::int32_t>(i), tapeImage(media.TapeBlocks[i]), false});
    } else if (media.MediaInfo.MediaType == zxMedia::mtDisk) {
        // A disk that declares no files shows none, whatever its catalogue sectors hold.
        if (media.MediaInfo.FilesTotal == 0)
            return rows;
        rows.reserve(media.DiskCatalogue.size());
        for (std::size_t i = 0; i < media.DiskCatalogue.size(); ++i) {
            const zxMedia::TDisk_FileHeader& entry = media.DiskCatalogue[i];
            const bool erased = zxMedia::IsErasedFile(media, i);
            if (erased && !showErased)
                continue;
            rows.push_back(CatalogueRow{static_cast<std::int32_t>(i), diskImage(entry.FileType), erased});
        }
    }
    return rows;
}

std::string ArrayLetter(std::uint16_t param1) { return zxMedia::TapeArrayLetter(param1); }

std::string CellText(const zxMedia::MediaState& media, const CatalogueRow& row, int column)
{
    std::string text;
    AppendCellText(text, media, row, column);
    return text;
}

void AppendCellText(std::string& out, const zxMedia::MediaState& media, const CatalogueRow& row, int column)
{
    if (column < kCaptionColumn || column > kIndexColumn || !rowValid(media, row))
        return;
    if (media.MediaInfo.MediaType == zxMedia::mtDisk)
        appendDiskCell(out, media, row, column);
    else
        appendTapeCell(out, media, row, column);
}

void AppendRowCells(std::string& out, const zxMedia::MediaState& media, const CatalogueRow& row,
                    std::array<std::size_t, ColumnCount>& ends)
{
    if (!rowValid(media, row)) {
        ends.fill(out.size());
        return;
    }
    const bool disk = media.MediaInfo.MediaType == zxMedia::mtDisk;
    for (int column = 0; column < ColumnCount; ++column) {
        if (disk)
            appendDiskCell(out, media, row, column);
        else
            appendTapeCell(out, media, row, column);
        ends[static_cast<std::size_t>(column)] = out.size();
    }
}

int ListView1Compare(const zxMedia::MediaState& media, std::uint16_t sortType, const CatalogueRow& a,
                     const CatalogueRow& b)
{
    const std::uint16_t key = activeKey(sortType);
    if (key == 0)
        return 0; // a word without a key leaves the rows in catalogue order
    return compareKeys(keyIsText(media, key), sortType, makeKey(media, key, a), makeKey(media, key, b));
}

void SortRows(const zxMedia::MediaState& media, std::uint16_t sortType, std::vector<CatalogueRow>& rows)
{
    if (isSet(sortType, sfOriginalOrder) || rows.size() < 2)
        return;
    const std::uint16_t key = activeKey(sortType);
    // A word without a key (never produced by the menus, but a stored word may be anything)
    // keeps catalogue order, as the comparison says.
    if (key == 0)
        return;

    // Per row its value and where its name's ranks start; a last entry ends the last name.
    std::vector<std::int32_t> values;
    if (key != sfByName && keyIsText(media, key)) {
        values = textRanks(media, key, rows);
    } else if (key != sfByName) {
        values.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            values[i] = static_cast<std::int32_t>(numberKey(media, key, rows[i]));
    }
    const NameRanks ranks(media.MediaInfo.MediaType);
    std::string names;
    std::vector<std::uint32_t> nameStarts(rows.size() + 1);
    std::string shown;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        nameStarts[i] = static_cast<std::uint32_t>(names.size());
        shown.clear();
        AppendCellText(shown, media, rows[i], kCaptionColumn);
        ranks.append(names, shown);
    }
    nameStarts[rows.size()] = static_cast<std::uint32_t>(names.size());

    const bool descending = isSet(sortType, sfDescending);
    const auto name = [&](std::uint32_t i) {
        return std::string_view(names).substr(nameStarts[i], nameStarts[i + 1] - nameStarts[i]);
    };
    std::vector<std::uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        int result = 0;
        if (!values.empty() && values[x] != values[y])
            result = values[x] < values[y] ? -1 : 1;
        if (result == 0)
            result = name(x).compare(name(y));
        return descending ? result > 0 : result < 0;
    });
    std::vector<CatalogueRow> sorted;
    sorted.reserve(rows.size());
    for (std::uint32_t i : order)
        sorted.push_back(rows[i]);
    rows.swap(sorted);
}

std::uint16_t SelectSortKey(std::uint16_t sortType, std::uint16_t key)
{
    unsigned word = static_cast<unsigned>(sortType & sfDescending) + static_cast<unsigned>(sortType & key);
    if ((word & key) == key)
        word ^= sfDescending;
    else
        word = (key | word) - (word & sfDescending);
    return static_cast<std::uint16_t>(word);
}

int SortMenuCheckIndex(std::uint16_t sortType)
{
    for (int i = 0; i < static_cast<int>(std::size(kKeyOrder)); ++i) {
        if (isSet(sortType, kKeyOrder[i]))
            return i;
    }
    return isSet(sortType, sfOriginalOrder) ? 7 : -1;
}

int SortArrowColumn(std::uint16_t sortType)
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (isSet(sortType, kKeyOrder[column]))
            return column;
    }
    return -1;
}

ImageIndex SortArrowImage(std::uint16_t sortType)
{
    if (SortArrowColumn(sortType) < 0)
        return NoImage;
    return isSet(sortType, sfDescending) ? SortDown : SortUp;
}

std::uint16_t ColumnSortKey(int column)
{
    if (column < 0 || column >= ColumnCount)
        return 0;
    return kKeyOrder[column];
}

std::string CatalogueSummary(const zxMedia::MediaState& media)
{
    const zxMedia::TVMediaInfo& info = media.MediaInfo;
    const std::string mediaSize = " / Media size " + Utilities::FormatByteSize(media.FileInfo.FileSize);
    if (info.MediaType == zxMedia::mtDisk) {
        if (info.FilesTotal == 0)
            return std::string(Vars::WordNoFiles) + " - Disk is empty";
        return "Total " + counted(info.FilesScanned, Vars::WordFile) + mediaSize;
    }
    if (info.MediaType == zxMedia::mtTape) {
        if (media.TapeBlocks.empty())
            return std::string(Vars::WordNoFiles) + " - Clear tape";
        // The counts are shown in full: a tape of more than 65535 blocks must not read as a small one.
        return "Total " + counted(info.TapeFileCount, Vars::WordFile) + " / " +
               counted(info.TapeBlockCount, Vars::WordBlock) + mediaSize;
    }
    return {};
}

std::string ColumnNote(const zxMedia::MediaState& media)
{
    const zxMedia::TVMediaInfo& info = media.MediaInfo;
    if (info.MediaType != zxMedia::mtDisk || info.FileSystem != zxMedia::DiskSystem::Plus3)
        return {};
    return "Position: track and sector of a file's first block; Sectors: the " + std::to_string(info.Plus3.SectorSize) +
           "-byte sectors of its blocks";
}

std::string SelectionSummary(const zxMedia::MediaState& media, const std::vector<CatalogueRow>& selected,
                             bool showTapeHeaderSizes)
{
    const bool disk = media.MediaInfo.MediaType == zxMedia::mtDisk;
    std::string text =
        "Selected " + counted(static_cast<long long>(selected.size()), disk ? Vars::WordFile : Vars::WordBlock);
    double sum = 0;
    for (const CatalogueRow& row : selected) {
        if (!rowValid(media, row))
            continue;
        const auto index = static_cast<std::size_t>(row.index);
        if (disk && media.MediaInfo.FileSystem == zxMedia::DiskSystem::Plus3) {
            if (index < media.Plus3Files.size())
                sum += zxMedia::Plus3FileSize(media.Plus3Files[index]);
        } else if (disk) {
            sum += zxMedia::FileOccupiedSize(media, static_cast<std::uint16_t>(index));
        } else {
            const zxMedia::TTape_BlockDescriptor& block = media.TapeBlocks[index];
            if (block.TzxNamedBlock)
                continue;
            if (block.Flag == kDataFlag || showTapeHeaderSizes)
                sum += static_cast<double>(static_cast<long long>(block.BlockLength) - 2);
        }
    }
    return text + ", " + Utilities::FormatByteSize(sum);
}

} // namespace catalogue
