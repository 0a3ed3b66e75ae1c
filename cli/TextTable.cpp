#include "TextTable.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace listing {

namespace {

using catalogue::CatalogueRow;

constexpr int kCellCount = catalogue::ColumnCount; // caption and sub-items 0..4; the index is apart

// An empty view may have no data at all, which memcpy must not be given even for no bytes.
char* copyText(char* to, std::string_view text)
{
    if (!text.empty())
        std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

} // namespace

std::string_view checkCaption(std::uint8_t mediaType) { return mediaType == zxMedia::mtDisk ? "Data" : "Checksum"; }

std::string_view checkedText(Checked verdict)
{
    switch (verdict) {
    case Checked::NoData:
        return {};
    case Checked::Ok:
        return "OK";
    case Checked::Wrong:
        return "wrong";
    case Checked::Short:
        return "short";
    case Checked::Unread:
        return "unread";
    case Checked::Cut:
        return "cut";
    case Checked::Missing:
        return "missing";
    case Checked::Bad:
        return "bad";
    }
    return {};
}

void writeText(Writer& out, const zxMedia::MediaState& media, const std::vector<CatalogueRow>& rows,
               const std::vector<Checked>* checks)
{
    const bool disk = media.MediaInfo.MediaType == zxMedia::mtDisk;
    const bool checkColumn = checks != nullptr;
    const std::string_view caption = checkCaption(media.MediaInfo.MediaType);
    const auto captions = catalogue::ColumnCaptions(media.MediaInfo.MediaType);

    // Every Windows-1252 byte is one character on the screen, so a cell's width is its length
    // before conversion. The cells are made twice, once to measure and once to print, in one
    // buffer, rather than held for a million rows.
    std::array<std::size_t, kCellCount> widths{};
    for (std::size_t c = 0; c < widths.size(); ++c)
        widths[c] = std::char_traits<char>::length(captions[c]);
    std::string cells;
    std::array<std::size_t, kCellCount> ends{};
    for (const CatalogueRow& row : rows) {
        cells.clear();
        catalogue::AppendRowCells(cells, media, row, ends);
        std::size_t start = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], ends[c] - start);
            start = ends[c];
        }
    }

    // A line is at most the mark, every column at its width and the gaps between them, and the
    // verdict after a gap of its own (as long as its caption, or the longest verdict, "missing").
    std::size_t lineWidth = 2 + 2 * (widths.size() - 1) + 1;
    for (std::size_t width : widths)
        lineWidth += width;
    if (checkColumn)
        lineWidth += 2 + std::max(caption.size(), checkedText(Checked::Missing).size());
    std::vector<char> line(lineWidth);
    std::array<bool, kCellCount> right{};
    for (std::size_t c = 0; c < right.size(); ++c)
        right[c] = catalogue::ColumnRightAligned(static_cast<int>(c));
    // cells holds the row's cells back to back, ends[c] where cell c ends. The line starts as
    // spaces, so that only the cells are copied into it.
    auto writeLine = [&](bool erased, std::string_view verdict) {
        char* const begin = line.data();
        std::memset(begin, ' ', line.size());
        char* at = begin;
        // Erased disk files are listed, as the window lists them ghosted, behind a mark.
        if (disk) {
            *at++ = erased ? '*' : ' ';
            *at++ = ' ';
        }
        std::size_t start = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            if (c > 0)
                at += 2;
            const std::size_t length = ends[c] - start;
            copyText(right[c] ? at + widths[c] - length : at, std::string_view(cells).substr(start, length));
            at += widths[c];
            start = ends[c];
        }
        if (checkColumn) {
            at += 2;
            at = copyText(at, verdict);
        }
        while (at > begin && at[-1] == ' ')
            --at;
        *at++ = '\n';
        out.cp1252(std::string_view(begin, static_cast<std::size_t>(at - begin)));
    };
    cells.clear();
    for (std::size_t c = 0; c < captions.size(); ++c) {
        cells += captions[c];
        ends[c] = cells.size();
    }
    writeLine(false, caption);
    for (const CatalogueRow& row : rows) {
        cells.clear();
        catalogue::AppendRowCells(cells, media, row, ends);
        std::string_view verdict;
        if (checkColumn && static_cast<std::size_t>(row.index) < checks->size())
            verdict = checkedText((*checks)[static_cast<std::size_t>(row.index)]);
        writeLine(row.cut, verdict);
        if (out.failed())
            return;
    }
    out.append(catalogue::CatalogueSummary(media));
    out.put('\n');
    if (const std::string note = catalogue::ColumnNote(media); !note.empty()) {
        out.append(note);
        out.put('\n');
    }
}

} // namespace listing
