#include "Listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>

#include "DisplayText.h"
#include "MainWindowReport.h"

#ifndef VELTRANE_VERSION
#define VELTRANE_VERSION "0.0.0"
#endif

namespace listing {

namespace {

using catalogue::CatalogueRow;

constexpr int kCellCount = catalogue::ColumnCount; // caption and sub-items 0..4; the index is apart

// Every report goes to stderr at once, as the window would show it at once, and is kept for JSON.
class ListerSink : public veltrane::ReportSink {
public:
    explicit ListerSink(std::ostream& err) : m_err(err) {}
    void report(const veltrane::Report& report) override
    {
        reports.push_back(report);
        m_err << (report.kind == veltrane::DialogType::Warning ? "Warning: " : "Error: ")
              << veltrane::cp1252ToUtf8(veltrane::reportTextForDisplay(report.text)) << '\n';
        m_err.flush();
    }
    std::vector<veltrane::Report> reports;

private:
    std::ostream& m_err;
};

struct SortWord {
    const char* word;
    std::uint16_t key;
};

constexpr std::array<SortWord, 7> kSortWords{{
    {"name", catalogue::sfByName},
    {"type", catalogue::sfByType},
    {"start", catalogue::sfByStart},
    {"size", catalogue::sfBySize},
    {"var1", catalogue::sfByVar1},
    {"var2", catalogue::sfByVar2},
    {"native", catalogue::sfByNativeType},
}};

// Length of the well-formed UTF-8 sequence at text[i], or 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

std::string utf8Cell(const zxMedia::MediaState& media, const CatalogueRow& row, int column)
{
    return veltrane::cp1252ToUtf8(catalogue::CellText(media, row, column));
}

std::string shortName(const std::string& formatName) { return formatName.substr(0, 3); }

void writeDiskMedium(JsonWriter& json, const zxMedia::TVMediaInfo& info)
{
    json.key("disk_name");
    json.value(veltrane::cp1252ToUtf8(zxMedia::ZxToDisplayText(info.DiskName, info.MediaType)));
    json.key("disk_name_hex");
    json.value(hexBytes(info.DiskName));
    json.key("disk_type");
    json.value(info.DiskType);
    json.key("files_total");
    json.value(info.FilesTotal);
    json.key("files_erased");
    json.value(info.FilesErased);
    json.key("first_free_sector");
    json.value(info.FirstFreeSector);
    json.key("first_free_track");
    json.value(info.FirstFreeTrack);
    json.key("free_sectors");
    json.value(info.FreeSectors);
    json.key("dcu_sectors");
    json.value(info.DcuSectors);
    json.key("track_count");
    json.value(info.TrackCount);
    json.key("autoboot");
    json.value(info.Autoboot);
    json.key("write_protected");
    json.value(info.WriteProtected);
    json.key("sectors_per_track");
    json.value(info.SectorsPerTrack);
    json.key("bytes_per_sector");
    json.value(info.BytesPerSector);
    json.key("formatted_by");
    json.value(veltrane::cp1252ToUtf8(info.FormattedBy));
    json.key("comment");
    json.value(veltrane::cp1252ToUtf8(info.Comment));
    json.key("files_scanned");
    json.value(info.FilesScanned);
    json.key("erased_scanned");
    json.value(info.ErasedScanned);
}

void writeDiskRecord(JsonWriter& json, const zxMedia::TDisk_FileHeader& entry)
{
    json.key("name_hex");
    json.value(hexBytes(entry.Name));
    json.key("file_type");
    json.value(entry.FileType);
    json.key("start");
    json.value(entry.Start);
    json.key("length");
    json.value(entry.Length);
    json.key("sector_count");
    json.value(entry.SectorCount);
    json.key("first_sector");
    json.value(entry.FirstSector);
    json.key("first_track");
    json.value(entry.FirstTrack);
}

void writeTapeRecord(JsonWriter& json, const zxMedia::TTape_BlockDescriptor& block)
{
    json.key("offset");
    json.value(static_cast<long long>(block.Offset));
    json.key("block_length");
    json.value(block.BlockLength);
    json.key("flag");
    json.value(block.Flag);
    json.key("checksum");
    json.value(block.Checksum);
    // Only a flag-0 block of the header length carries a decoded header.
    if (block.Flag == 0 && block.BlockLength == 19) {
        json.key("header");
        json.beginObject();
        json.key("type");
        json.value(block.Header.HeaderType);
        json.key("name_hex");
        json.value(hexBytes(block.Header.Name));
        json.key("data_length");
        json.value(block.Header.DataLength);
        json.key("param1");
        json.value(block.Header.Param1);
        json.key("param2");
        json.value(block.Header.Param2);
        json.endObject();
    }
}

} // namespace

bool parseSortWord(std::string_view text, std::uint16_t& sortType)
{
    std::string_view word = text;
    bool descending = false;
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view direction = text.substr(colon + 1);
        word = text.substr(0, colon);
        if (direction == "desc")
            descending = true;
        else if (direction != "asc")
            return false;
    }
    if (word == "original") {
        if (colon != std::string_view::npos)
            return false; // catalogue order has no direction
        sortType = catalogue::sfOriginalOrder;
        return true;
    }
    for (const SortWord& entry : kSortWords) {
        if (word == entry.word) {
            // The same choices the window's menu would make from catalogue order: the key once,
            // and once more to turn it round.
            std::uint16_t result = catalogue::SelectSortKey(catalogue::sfOriginalOrder, entry.key);
            if (descending)
                result = catalogue::SelectSortKey(result, entry.key);
            sortType = result;
            return true;
        }
    }
    return false;
}

bool parseArguments(const std::vector<std::string>& args, Options& options, std::string& problem)
{
    options = Options{};
    bool pathGiven = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
            } else if (arg == "--json") {
                options.json = true;
            } else if (arg == "--hide-erased") {
                options.hideErased = true;
            } else if (arg == "--help" || arg == "-h") {
                options.help = true;
            } else if (arg == "--version") {
                options.version = true;
            } else if (arg == "--sort" || arg.rfind("--sort=", 0) == 0) {
                std::string word;
                if (arg == "--sort") {
                    if (i + 1 >= args.size()) {
                        problem = "--sort needs a key";
                        return false;
                    }
                    word = args[++i];
                } else {
                    word = arg.substr(7);
                }
                if (!parseSortWord(word, options.sortType)) {
                    problem = "unknown sort key '" + word +
                              "' (use name, type, start, size, var1, var2, native or original, with :desc to reverse)";
                    return false;
                }
            } else {
                problem = "unknown option '" + arg + "'";
                return false;
            }
            continue;
        }
        if (pathGiven) {
            problem = "only one image can be listed at a time";
            return false;
        }
        if (arg.empty()) {
            problem = "the image path is empty";
            return false;
        }
        options.path = arg;
        pathGiven = true;
    }
    if (options.help || options.version)
        return true;
    if (!pathGiven) {
        problem = "no image given";
        return false;
    }
    return true;
}

std::string usageText()
{
    return "Usage: veltrane-ls [options] IMAGE\n"
           "Lists the catalogue of a ZX Spectrum disk image (TRD, FDI) or tape image (TAP, SPC).\n"
           "A name without an extension is opened as .fdi.\n"
           "\n"
           "Options:\n"
           "  --json             print one JSON object (UTF-8) instead of the table\n"
           "  --sort KEY[:desc]  sort by name, type, start, size, var1, var2 or native, or keep\n"
           "                     the catalogue order with original (the default)\n"
           "                     var1: Position on a disk, Basic size on a tape;\n"
           "                     var2: Sectors on a disk, Block size on a tape\n"
           "  --hide-erased      leave erased disk files out (they are listed and marked * otherwise)\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Exit status: 0 listed (warnings go to stderr), 1 the image could not be loaded,\n"
           "2 the command line was not understood.\n";
}

std::string versionText() { return std::string("veltrane-ls ") + VELTRANE_VERSION; }

void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back())
            m_out += ',';
        m_first.back() = false;
    }
}

void JsonWriter::beginObject()
{
    separate();
    m_out += '{';
    m_first.push_back(true);
}

void JsonWriter::endObject()
{
    m_out += '}';
    m_first.pop_back();
}

void JsonWriter::beginArray()
{
    separate();
    m_out += '[';
    m_first.push_back(true);
}

void JsonWriter::endArray()
{
    m_out += ']';
    m_first.pop_back();
}

void JsonWriter::key(std::string_view name)
{
    separate();
    m_out += quote(name);
    m_out += ':';
    m_afterKey = true;
}

void JsonWriter::value(std::string_view text)
{
    separate();
    m_out += quote(text);
}

void JsonWriter::value(long long number)
{
    separate();
    m_out += std::to_string(number);
}

void JsonWriter::value(bool flag)
{
    separate();
    m_out += flag ? "true" : "false";
}

std::string JsonWriter::quote(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
            ++i;
        } else if (byte == '\r' || byte == '\n' || byte == '\t') {
            // The short forms keep a report's carriage returns readable as "\r".
            out += '\\';
            out += byte == '\r' ? 'r' : byte == '\n' ? 'n' : 't';
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
            out += escaped;
            ++i;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
        } else {
            char32_t cp = 0;
            const std::size_t length = utf8SequenceLength(text, i, cp);
            if (length == 0) {
                veltrane::appendUtf8(out, 0xFFFD);
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
        }
    }
    out += '"';
    return out;
}

std::string hexBytes(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

std::string renderText(const zxMedia::MediaState& media, const std::vector<CatalogueRow>& rows)
{
    const bool disk = media.MediaInfo.MediaType == zxMedia::mtDisk;
    const auto captions = catalogue::ColumnCaptions(media.MediaInfo.MediaType);

    // Every Windows-1252 byte is one character on the screen, so a cell's width is its length
    // before conversion. The cells are made twice, once to measure and once to print, rather
    // than held for a million rows.
    std::array<std::size_t, kCellCount> widths{};
    for (std::size_t c = 0; c < widths.size(); ++c)
        widths[c] = std::char_traits<char>::length(captions[c]);
    std::size_t cellBytes = 0;
    for (const CatalogueRow& row : rows) {
        for (int c = 0; c < kCellCount; ++c) {
            const std::size_t length = catalogue::CellText(media, row, c).size();
            widths[static_cast<std::size_t>(c)] = std::max(widths[static_cast<std::size_t>(c)], length);
        }
    }
    for (std::size_t width : widths)
        cellBytes += width + 2;

    std::string out;
    out.reserve((rows.size() + 2) * (cellBytes + 4));
    auto appendLine = [&](bool erased, auto&& cellAt) {
        const std::size_t lineStart = out.size();
        // Erased disk files are listed, as the window lists them ghosted, behind a mark.
        if (disk)
            out += erased ? "* " : "  ";
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const std::string cell = cellAt(c);
            const std::size_t padding = widths[c] - cell.size();
            if (c > 0)
                out += "  ";
            if (catalogue::ColumnRightAligned(static_cast<int>(c))) {
                out.append(padding, ' ');
                out += veltrane::cp1252ToUtf8(cell);
            } else {
                out += veltrane::cp1252ToUtf8(cell);
                out.append(padding, ' ');
            }
        }
        std::size_t end = out.size();
        while (end > lineStart && out[end - 1] == ' ')
            --end;
        out.resize(end);
        out += '\n';
    };
    appendLine(false, [&](std::size_t c) { return std::string(captions[c]); });
    for (const CatalogueRow& row : rows)
        appendLine(row.cut, [&](std::size_t c) { return catalogue::CellText(media, row, static_cast<int>(c)); });
    out += catalogue::CatalogueSummary(media);
    out += '\n';
    return out;
}

std::string renderJson(const zxMedia::MediaState& media, const std::vector<CatalogueRow>& rows, const Outcome& outcome)
{
    const zxMedia::TVMediaInfo& info = media.MediaInfo;
    const bool disk = info.MediaType == zxMedia::mtDisk;
    JsonWriter json;
    json.beginObject();
    json.key("path");
    json.value(outcome.path);
    if (outcome.formatKnown) {
        json.key("format");
        json.value(shortName(info.FormatName));
        json.key("description");
        json.value(info.FormatName);
        json.key("kind");
        json.value(disk ? "disk" : "tape");
    }
    if (outcome.loaded) {
        json.key("summary");
        json.value(catalogue::CatalogueSummary(media));
    }
    json.key("reports");
    json.beginArray();
    for (const veltrane::Report& report : outcome.reports) {
        json.beginObject();
        json.key("kind");
        json.value(report.kind == veltrane::DialogType::Warning ? "warning" : "error");
        json.key("text");
        json.value(veltrane::cp1252ToUtf8(report.text));
        json.endObject();
    }
    json.endArray();
    if (outcome.formatKnown) {
        json.key("columns");
        json.beginArray();
        for (const char* caption : catalogue::ColumnCaptions(info.MediaType))
            json.value(caption);
        json.endArray();
    }
    if (outcome.loaded) {
        json.key("medium");
        json.beginObject();
        if (disk) {
            writeDiskMedium(json, info);
        } else {
            json.key("block_count");
            json.value(static_cast<long long>(info.TapeBlockCount));
            json.key("file_count");
            json.value(static_cast<long long>(info.TapeFileCount));
        }
        json.endObject();

        json.key("rows");
        json.beginArray();
        for (const CatalogueRow& row : rows) {
            json.beginObject();
            json.key("index");
            json.value(static_cast<long long>(row.index));
            json.key("cells");
            json.beginArray();
            for (int c = 0; c < kCellCount; ++c)
                json.value(utf8Cell(media, row, c));
            json.endArray();
            if (disk) {
                json.key("erased");
                json.value(row.cut);
            }
            json.key("record");
            json.beginObject();
            const auto index = static_cast<std::size_t>(row.index);
            if (disk && index < media.DiskCatalogue.size())
                writeDiskRecord(json, media.DiskCatalogue[index]);
            else if (!disk && index < media.TapeBlocks.size())
                writeTapeRecord(json, media.TapeBlocks[index]);
            json.endObject();
            json.endObject();
        }
        json.endArray();
    }
    json.endObject();
    return json.text();
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Options options;
    std::string problem;
    if (!parseArguments(args, options, problem)) {
        err << "veltrane-ls: " << problem << "; try 'veltrane-ls --help'\n";
        return ExitUsage;
    }
    if (options.help) {
        out << usageText();
        return ExitLoaded;
    }
    if (options.version) {
        out << versionText() << '\n';
        return ExitLoaded;
    }

    zxMedia::MediaState media;
    ListerSink sink(err);
    Outcome outcome;
    outcome.path = options.path;
    {
        veltrane::ScopedReportSink guard(sink);
        const zxMedia::LoadResult result = zxMedia::LoadImageFile(options.path, media);
        outcome.formatKnown = result != zxMedia::LoadResult::UnsupportedFormat;
        outcome.loaded = result == zxMedia::LoadResult::Loaded;
        if (!outcome.formatKnown)
            catalogue::ReportMainWindowError(catalogue::msgUnsupportedFileType, {}, veltrane::DialogType::Error);
    }
    outcome.reports = sink.reports;

    std::vector<CatalogueRow> rows;
    if (outcome.loaded) {
        rows = catalogue::FillRows(media, !options.hideErased);
        catalogue::SortRows(media, options.sortType, rows);
    }
    if (options.json)
        out << renderJson(media, rows, outcome) << '\n';
    else if (outcome.loaded)
        out << renderText(media, rows);
    out.flush();
    return outcome.loaded ? ExitLoaded : ExitLoadFailed;
}

} // namespace listing
