#include "Listing.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <sys/stat.h>

#include "ContentReader.h"
#include "DisplayText.h"
#include "FileStreaming.h"
#include "MainWindowReport.h"
#include "MediumFacts.h"
#include "TapeChecksum.h"

#ifndef VELTRANE_VERSION
#define VELTRANE_VERSION "0.0.0"
#endif

namespace listing {

namespace {

using catalogue::CatalogueRow;

constexpr int kCellCount = catalogue::ColumnCount; // caption and sub-items 0..4; the index is apart

// The members of a JSON row's values, one for each of the six columns, with the commas between.
constexpr std::array<std::string_view, kCellCount> kValueKeys{
    "\"name\":", ",\"type\":", ",\"start\":", ",\"size\":", ",\"var1\":", ",\"var2\":"};
constexpr int kFirstNumberColumn = 2; // start, size, var1 and var2 may hold integers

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

// An option without an argument, which sets one of the flags.
template <bool Options::*Flag>
bool applyFlag(Options& options, std::string_view, std::string&)
{
    options.*Flag = true;
    return true;
}

bool applySort(Options& options, std::string_view word, std::string& problem)
{
    options.sortGiven = true;
    if (parseSortWord(word, options.sortType))
        return true;
    problem = "unknown sort key '" + std::string(word) +
              "' (use name, type, start, size, var1, var2, native or original, with :desc to reverse)";
    return false;
}

// A whole text that is a decimal integer: an optional minus (for a signed type) and digits that fit.
template <typename Integer>
bool wholeInteger(std::string_view text, Integer& value)
{
    const char* const end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// A catalogue index: decimal digits only, as the JSON rows write it.
bool parseIndex(std::string_view text, std::size_t& index)
{
    constexpr std::size_t kLongest = 9; // more records than any image of 2 GiB can hold
    return text.size() <= kLongest && wholeInteger(text, index);
}

template <content::ContentView View>
bool applyView(Options& options, std::string_view argument, std::string& problem)
{
    options.view = View;
    ++options.viewsGiven;
    if (parseIndex(argument, options.viewIndex))
        return true;
    problem = std::string(ViewOption(View)) + " needs a record index (0, 1, 2 ...: a row's index in the JSON), not '" +
              std::string(argument) + "'";
    return false;
}

// What a view cannot go with, or nullptr: the options that shape a listing, which it does not print.
const char* viewConflict(const Options& options)
{
    if (options.json)
        return "--json";
    if (options.check)
        return "--check";
    if (options.sortGiven)
        return "--sort";
    if (options.hideErased)
        return "--hide-erased";
    return nullptr;
}

const OptionSpec* findOption(std::string_view spelling)
{
    for (const OptionSpec& option : OptionTable()) {
        if (spelling == option.name || (option.alias != nullptr && spelling == option.alias))
            return &option;
    }
    return nullptr;
}

// The text of a report on one line: each run of line breaks becomes one space.
void appendJoinedLines(std::string& out, std::string_view text)
{
    bool inBreak = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            inBreak = true;
            continue;
        }
        if (inBreak)
            out += ' ';
        inBreak = false;
        out += c;
    }
}

std::string systemReason(int code)
{
#ifdef EWOULDBLOCK
    if (code == EWOULDBLOCK)
        return "another program holds a write lock on it";
#endif
    return FileStreaming::SystemErrorText(code);
}

// A folder, FIFO, device or socket is no image; it is refused before its name is looked at.
std::string refusalReason(const std::string& path)
{
    if (path == "-")
        return "standard input cannot be listed: name an image file";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return "is a folder, not an image file";
#ifdef S_ISFIFO
    if (S_ISFIFO(st.st_mode))
        return "is a FIFO, not an image file";
#endif
#ifdef S_ISSOCK
    if (S_ISSOCK(st.st_mode))
        return "is a socket, not an image file";
#endif
    if (S_ISCHR(st.st_mode))
        return "is a device, not an image file";
#ifdef S_ISBLK
    if (S_ISBLK(st.st_mode))
        return "is a device, not an image file";
#endif
    return {};
}

void writeFactValue(JsonWriter& json, const catalogue::FactValue& value)
{
    switch (value.type) {
    case catalogue::FactValue::Type::Null:
        json.null();
        break;
    case catalogue::FactValue::Type::Integer:
        json.value(value.integer);
        break;
    case catalogue::FactValue::Type::Text:
        json.value(value.text, JsonText::Cp1252);
        break;
    case catalogue::FactValue::Type::Bytes:
        json.hexValue(value.text);
        break;
    case catalogue::FactValue::Type::IdTexts:
        json.beginArray();
        for (const auto& [id, text] : value.idTexts) {
            json.beginObject();
            json.key("id");
            json.value(static_cast<int>(id));
            json.key("text");
            json.value(text, JsonText::Cp1252);
            json.endObject();
        }
        json.endArray();
        break;
    }
}

// The members of the medium object: every fact of the medium that has a key.
void writeMedium(JsonWriter& json, const zxMedia::TVMediaInfo& info)
{
    for (const catalogue::MediumFact& fact : catalogue::MediumFacts(info)) {
        if (fact.key.empty())
            continue;
        json.key(fact.key.data(), fact.key.size());
        writeFactValue(json, fact.value);
    }
}

void writeDiskRecord(JsonWriter& json, const zxMedia::MediaState& media, std::size_t index)
{
    if (index >= media.DiskCatalogue.size())
        return;
    const zxMedia::TDisk_FileHeader& entry = media.DiskCatalogue[index];
    json.key("name_hex");
    json.hexValue(entry.Name);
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

void writeTapeRecord(JsonWriter& json, const zxMedia::MediaState& media, std::size_t index)
{
    if (index >= media.TapeBlocks.size())
        return;
    const zxMedia::TTape_BlockDescriptor& block = media.TapeBlocks[index];
    json.key("offset");
    json.value(static_cast<long long>(block.Offset));
    json.key("block_length");
    json.value(block.BlockLength);
    json.key("flag");
    json.value(block.Flag);
    json.key("checksum");
    json.value(block.Checksum);
    // A TZX block says its ID; one that is no tape block of TAP's kind has its name in its row.
    if (block.TzxBlockId != 0) {
        json.key("tzx_block_id");
        json.value(block.TzxBlockId);
        json.key("tzx_named");
        json.value(block.TzxNamedBlock);
    }
    // Only a flag-0 block of the header length carries a decoded header.
    if (block.Flag == 0 && block.BlockLength == 19 && !block.TzxNamedBlock) {
        json.key("header");
        json.beginObject();
        json.key("type");
        json.value(block.Header.HeaderType);
        json.key("name_hex");
        json.hexValue(block.Header.Name);
        json.key("data_length");
        json.value(block.Header.DataLength);
        json.key("param1");
        json.value(block.Header.Param1);
        json.key("param2");
        json.value(block.Header.Param2);
        json.endObject();
    }
}

// What differs between the media kinds in the JSON object: its kind word, a record's fields, and
// whether rows carry the erased mark. The medium's facts come from MediumFacts for every kind.
struct MediumKind {
    std::uint8_t mediaType;
    const char* word;
    bool erasable;
    void (*record)(JsonWriter& json, const zxMedia::MediaState& media, std::size_t index);
};

constexpr std::array<MediumKind, 2> kMediumKinds{{
    {zxMedia::mtTape, "tape", false, writeTapeRecord},
    {zxMedia::mtDisk, "disk", true, writeDiskRecord},
}};

const MediumKind* mediumKind(std::uint8_t mediaType)
{
    for (const MediumKind& kind : kMediumKinds) {
        if (kind.mediaType == mediaType)
            return &kind;
    }
    return nullptr;
}

// One row. Its frame is the same for every row, so it is written as fixed pieces rather than
// through the writer's commas: a million rows spend most of their time here.
void writeRow(Writer& out, const MediumKind& kind, const zxMedia::MediaState& media, const CatalogueRow& row,
              std::array<std::string, kCellCount>& cells, const std::vector<Checked>* checks)
{
    for (int c = 0; c < kCellCount; ++c) {
        std::string& cell = cells[static_cast<std::size_t>(c)];
        cell.clear();
        catalogue::AppendCellText(cell, media, row, c);
    }
    out.append("{\"index\":");
    out.decimal(row.index);
    out.append(",\"cells\":[");
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0)
            out.put(',');
        writeJsonString(out, cells[c], JsonText::Cp1252);
    }
    out.append("],\"values\":{");
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::string& cell = cells[c];
        out.append(kValueKeys[c]);
        long long number = 0;
        if (cell.empty())
            out.append("null");
        else if (c >= kFirstNumberColumn && wholeInteger(cell, number))
            out.decimal(number);
        else
            writeJsonString(out, cell, JsonText::Cp1252);
    }
    out.put('}');
    if (kind.erasable)
        out.append(row.cut ? std::string_view(",\"erased\":true") : std::string_view(",\"erased\":false"));
    if (checks != nullptr) {
        const auto at = static_cast<std::size_t>(row.index);
        const Checked verdict = at < checks->size() ? (*checks)[at] : Checked::NoData;
        out.append(",\"checksum_ok\":");
        out.append(verdict == Checked::Ok                                   ? std::string_view("true")
                   : verdict == Checked::Wrong || verdict == Checked::Short ? std::string_view("false")
                                                                            : std::string_view("null"));
    }
    out.append(",\"record\":");
    JsonWriter record(out);
    record.beginObject();
    kind.record(record, media, static_cast<std::size_t>(row.index));
    record.endObject();
    out.put('}');
}

// Where the damage of a failed walk starts, in the words of the medium's kind.
std::string damageDetail(const zxMedia::MediaState& media, const zxMedia::LoadProgress& progress)
{
    if (media.MediaInfo.MediaType == zxMedia::mtTape)
        return "blocks after offset " + std::to_string(progress.tapeDamage < 0 ? 0 : progress.tapeDamage) +
               " are unreadable";
    return "catalogue entries after entry " + std::to_string(progress.recordsWhole) + " are unreadable";
}

// The last error of a load is the one that stopped it.
ListedReport* stoppingError(std::vector<ListedReport>& reports)
{
    for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
        if (it->report.kind == veltrane::DialogType::Error)
            return &*it;
    }
    return nullptr;
}

} // namespace

bool writeFailed(Writer& out, Writer& err)
{
    if (!out.failed())
        return false;
    std::string line = std::string(kProgram) + ": write error: " + out.failureReason() + "\n";
    err.append(line);
    err.flush();
    return true;
}

namespace {

// Checks the checksum of every tape block in one pass over the image: the verdicts by catalogue
// index, and a report of the blocks that fail. A read that fails leaves the blocks it did not reach
// Unread, after its own report. True when every block that holds bytes was read and is right.
bool checkBlocks(const zxMedia::MediaState& media, Outcome& outcome, std::vector<Checked>& verdicts)
{
    const bool tape = media.MediaInfo.MediaType == zxMedia::mtTape;
    verdicts.assign(tape ? media.TapeBlocks.size() : media.DiskCatalogue.size(), Checked::NoData);
    if (!tape)
        return true;
    std::size_t held = 0;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        if (ContentReader::HoldsBytes(media, i)) {
            verdicts[i] = Checked::Unread;
            ++held;
        }
    }
    veltrane::CapturingReportSink sink;
    bool read = false;
    {
        veltrane::ScopedReportSink guard(sink);
        read = ContentReader::VisitTapeBlocks(
            media, [&verdicts](std::size_t index, const std::uint8_t* bytes, std::size_t length) {
                if (length < 2) {
                    verdicts[index] = Checked::Short;
                    return;
                }
                const content::ChecksumVerdict verdict =
                    content::CheckTapeBlock(bytes[0], content::ByteSpan(bytes + 1, length - 2), bytes[length - 1]);
                verdicts[index] = verdict.ok() ? Checked::Ok : Checked::Wrong;
            });
    }
    keepReports(sink, outcome);

    std::size_t failed = 0;
    std::size_t first = 0;
    bool missing = false;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        if (verdicts[i] != Checked::Wrong && verdicts[i] != Checked::Short)
            continue;
        if (failed++ == 0)
            first = i;
        missing = missing || verdicts[i] == Checked::Short;
    }
    if (failed > 0) {
        std::string text = std::string("tape checksum ") + (missing ? "wrong or missing" : "wrong") + " in " +
                           std::to_string(failed) + " of " + std::to_string(held) + (held == 1 ? " block" : " blocks");
        outcome.reports.push_back(ListedReport{veltrane::Report{veltrane::DialogType::Error, std::move(text)},
                                               "the first is block " + std::to_string(first)});
    }
    return read && failed == 0;
}

// One image: its load, its reports on err and its listing on out. Returns whether it loaded whole
// (and, with --check, whether every block's checksum is right).
bool listImage(const Options& options, const std::string& path, bool several, bool& anyListed, Writer& out, Writer& err)
{
    zxMedia::MediaState media;
    Outcome outcome;
    loadImage(path, media, outcome);
    std::vector<Checked> checks;
    bool checked = true;
    if (options.check && outcome.opened)
        checked = checkBlocks(media, outcome, checks);

    // The reports come before the listing, so that on a terminal they stay beside their image.
    writeReports(outcome, out, err);

    std::vector<CatalogueRow> rows;
    if (outcome.opened) {
        rows = catalogue::FillRows(media, !options.hideErased);
        catalogue::SortRows(media, options.sortType, rows);
    }
    const std::vector<Checked>* shown = options.check ? &checks : nullptr;
    if (options.json) {
        writeJson(out, media, rows, outcome, shown);
        out.put('\n');
    } else if (outcome.listed) {
        if (several) {
            if (anyListed)
                out.put('\n');
            out.append("==> ");
            out.append(path);
            out.append(" <==\n");
        }
        writeText(out, media, rows, shown);
        anyListed = true;
    }
    return outcome.loaded && checked;
}

} // namespace

const std::vector<OptionSpec>& OptionTable()
{
    static const std::vector<OptionSpec> table{
        {"--json", nullptr, nullptr,
         "one JSON object per image instead of the table, one\n"
         "per line (JSON Lines) when several images are given",
         "veltrane-ls --json game.tap", applyFlag<&Options::json>},
        {"--sort", nullptr, "KEY[:desc]",
         "sort by name, type, start, size, var1, var2 or native,\n"
         "or keep the catalogue order with original (the\n"
         "default); var1 is Position on a disk, Basic size on a\n"
         "tape; var2 is Sectors on a disk, Block size on a tape;\n"
         ":desc reverses the order",
         "veltrane-ls --sort size:desc game.trd", applySort},
        {"--hide-erased", nullptr, nullptr, "leave erased disk files out (listed and marked *\notherwise)",
         "veltrane-ls --hide-erased game.trd", applyFlag<&Options::hideErased>},
        {"--check", nullptr, nullptr,
         "read every tape block and check its checksum: a last\n"
         "column Checksum says OK, wrong, or short for a block\n"
         "too short to hold one; JSON rows get checksum_ok, true\n"
         "or false (null for disk files and for TZX blocks\n"
         "without tape data); the exit status is 1 when any\n"
         "block fails, and one error line says how many",
         "veltrane-ls --check game.tap", applyFlag<&Options::check>},
        {"--help", "-h", nullptr, "show this text", "veltrane-ls --help", applyFlag<&Options::help>},
        {"--version", nullptr, nullptr, "show the version", "veltrane-ls --version", applyFlag<&Options::version>},
        {"--basic", nullptr, "INDEX",
         "print the BASIC listing of a program: a disk file of\n"
         "type B, or a tape block that a program header\n"
         "announces (the block after the header)",
         "veltrane-ls --basic 1 game.tap", applyView<content::ContentView::Basic>, true},
        {"--text", nullptr, "INDEX",
         "print a text file: a disk file that the Type column\n"
         "calls a Text file or a ZX-Word text file; its line\n"
         "ends (CR, LF or CR LF) are printed as LF",
         "veltrane-ls --text 4 notes.trd", applyView<content::ContentView::Text>, true},
        {"--hex", nullptr, "INDEX",
         "print a hex dump of any record's bytes: offset, 16\n"
         "bytes in hex, and the same bytes as text",
         "veltrane-ls --hex 0 game.tap", applyView<content::ContentView::Hex>, true},
        {"--screen", nullptr, "INDEX",
         "write a PNG of a 6912-byte screen, 256 x 192 pixels in\n"
         "the Spectrum's colours (flash in its first phase): a\n"
         "disk file that the Type column calls a Screen image,\n"
         "or a tape block of 6912 bytes that a Bytes header\n"
         "announces",
         "veltrane-ls --screen 3 game.tap > screen.png", applyView<content::ContentView::Picture>, true},
        {"--font", nullptr, "INDEX",
         "write a PNG of a 768-byte font: its 96 characters 32\n"
         "to 127 in 16 columns and 6 rows of 8 x 8 cells, black\n"
         "on white between grey lines (145 x 55 pixels): a disk\n"
         "file that the Type column calls a font or a Fonts\n"
         "bitmap",
         "veltrane-ls --font 2 fonts.trd > font.png", applyView<content::ContentView::FontSheet>, true},
    };
    return table;
}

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
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            const std::size_t equals = arg.find('=');
            const std::string_view spelling =
                std::string_view(arg).substr(0, equals == std::string::npos ? arg.size() : equals);
            const OptionSpec* option = findOption(spelling);
            if (option == nullptr || (equals != std::string::npos && option->argument == nullptr)) {
                problem = "unknown option '" + arg + "'";
                return false;
            }
            std::string_view argument;
            if (option->argument != nullptr) {
                if (equals != std::string::npos) {
                    argument = std::string_view(arg).substr(equals + 1);
                } else if (i + 1 < args.size()) {
                    argument = args[++i];
                } else {
                    const std::string_view wanted(option->argument);
                    problem = std::string(option->name) + " needs " +
                              (wanted.rfind("KEY", 0) == 0     ? "a key"
                               : wanted.rfind("INDEX", 0) == 0 ? "a record index"
                                                               : "a value");
                    return false;
                }
            }
            if (!option->apply(options, argument, problem))
                return false;
            continue;
        }
        if (arg.empty()) {
            problem = "an image path is empty";
            return false;
        }
        options.paths.push_back(arg);
    }
    if (options.help || options.version)
        return true;
    if (options.paths.empty()) {
        problem = "no image given";
        return false;
    }
    if (options.viewsGiven > 1) {
        problem = "one view at a time: --basic, --text, --hex, --screen or --font";
        return false;
    }
    if (options.view) {
        if (const char* conflict = viewConflict(options)) {
            problem =
                std::string(ViewOption(*options.view)) + " prints one record, not a listing: it takes no " + conflict;
            return false;
        }
        if (options.paths.size() > 1) {
            problem = std::string(ViewOption(*options.view)) + " takes one image, not " +
                      std::to_string(options.paths.size());
            return false;
        }
    }
    return true;
}

std::string usageText()
{
    static constexpr std::size_t kColumn = 21; // where the option texts start
    std::string text = "Usage: veltrane-ls [OPTIONS] IMAGE...\n"
                       "       veltrane-ls VIEW INDEX IMAGE\n"
                       "Lists the catalogue of ZX Spectrum disk images (TRD, FDI, SCL) and tape images\n"
                       "(TAP, SPC, TZX), one image after another in the order given. A name without an\n"
                       "extension is opened as .fdi. With more than one image each listing starts with\n"
                       "a line \"==> IMAGE <==\", and a blank line separates the listings. A VIEW prints\n"
                       "what one record of one image holds instead.\n"
                       "\n"
                       "Options:\n";
    auto appendOption = [&text](const OptionSpec& option) {
        std::string spelling = "  " + std::string(option.name);
        if (option.alias != nullptr)
            spelling += std::string(", ") + option.alias;
        if (option.argument != nullptr)
            spelling += std::string(" ") + option.argument;
        spelling.resize(std::max(spelling.size() + 2, kColumn), ' ');
        text += spelling;
        for (const char* c = option.help; *c != '\0'; ++c) {
            text += *c;
            if (*c == '\n')
                text.append(kColumn, ' ');
        }
        text += '\n';
        text.append(kColumn, ' ');
        text += "example: ";
        text += option.example;
        text += '\n';
    };
    for (const OptionSpec& option : OptionTable()) {
        if (!option.view)
            appendOption(option);
    }
    text += "  --                 end the options: every later argument is an image\n"
            "                     example: veltrane-ls -- *.tap\n"
            "\n"
            "Views of one record, one at a time, of one image, without the options above;\n"
            "INDEX is the record's catalogue index, the index of its row in the JSON (disk\n"
            "files count from 0 in catalogue order, erased ones too; tape blocks from 0 in\n"
            "tape order). Text is UTF-8. A PNG is not written to a terminal.\n";
    for (const OptionSpec& option : OptionTable()) {
        if (option.view)
            appendOption(option);
    }
    text += "\nA record that the view does not fit is an error that names the views it has,\n"
            "and so is a TZX block that holds no tape data (a pause, a text, a group).\n"
            "\n"
            "The BASIC listing has a line per program line: its number in five columns, then\n"
            "the line as the Spectrum lists it, keywords spaced as its ROM spaces them and\n"
            "numbers as typed (their hidden five-byte form is left out, and so are the\n"
            "variables after the program). Codes inside a line show in braces: {INK n},\n"
            "{PAPER n}, {FLASH n}, {BRIGHT n}, {INVERSE n}, {OVER n}, {AT row,column},\n"
            "{TAB n}, any other code below 32 as {CHR$ n}, and a parameter that the line's\n"
            "end cuts off as ?. Block graphics show as the quadrant blocks ▝▘▀▗▐▚▜▖▞▌▛▄▟▙█\n"
            "(0x81 to 0x8F; 0x80, the empty one, as a no-break space), the UDGs A to U as\n"
            "the circled letters Ⓐ to Ⓤ, 96 as £ and 127 as ©. 0xA3 and 0xA4 are the 128K\n"
            "keywords SPECTRUM and PLAY, but the UDGs T and U inside a string. Where the\n"
            "listing stops early (a line cut short, or a line number above 16383, where the\n"
            "Spectrum stops listing too) standard error says where: as an error for the\n"
            "damage, as a warning for the line number.\n"
            "\n"
            "Reports go to standard error, one line each:\n"
            "  veltrane-ls: IMAGE: warning: TEXT\n"
            "  veltrane-ls: IMAGE: error: TEXT (REASON)\n"
            "with the system's reason in parentheses where there is one. When an image is\n"
            "damaged part-way, the records read whole before the damage are listed with the\n"
            "summary of what was read, and the error says where the damage starts.\n"
            "\n"
            "JSON text is UTF-8. A path keeps its bytes: a byte that is not part of UTF-8 is\n"
            "written as one of the lone surrogates \\udc80 to \\udcff (byte 0x80 to 0xff),\n"
            "which no character is written as, so the bytes can be recovered exactly, as\n"
            "Python's \"surrogateescape\" error handler does.\n"
            "\n"
            "Exit status: 0 every image was listed, or the view printed (warnings go to\n"
            "standard error), 1 an image could not be loaded whole, a tape block failed\n"
            "--check, a record could not be read or shown whole or does not fit its view,\n"
            "or the output could not be written, 2 the command line was not understood.\n";
    return text;
}

std::string versionText() { return std::string(kProgram) + " " + VELTRANE_VERSION; }

void loadImage(const std::string& path, zxMedia::MediaState& media, Outcome& outcome)
{
    outcome.path = path;
    const std::string refusal = refusalReason(path);
    if (!refusal.empty()) {
        outcome.reports.push_back(ListedReport{veltrane::Report{veltrane::DialogType::Error, refusal}, {}});
        return;
    }
    zxMedia::LoadProgress progress;
    veltrane::CapturingReportSink sink;
    zxMedia::LoadResult result;
    int systemError = 0;
    {
        veltrane::ScopedReportSink guard(sink);
        result = zxMedia::LoadImageFile(path, media, {}, &progress);
        if (result == zxMedia::LoadResult::UnsupportedFormat)
            catalogue::ReportMainWindowError(catalogue::msgUnsupportedFileType, {}, veltrane::DialogType::Error);
        if (result == zxMedia::LoadResult::OpenFailed)
            systemError = FileStreaming::LastSystemError();
    }
    keepReports(sink, outcome);
    outcome.formatKnown = result != zxMedia::LoadResult::UnsupportedFormat;
    outcome.opened = result == zxMedia::LoadResult::Loaded || result == zxMedia::LoadResult::LoadFailed;
    outcome.loaded = result == zxMedia::LoadResult::Loaded;
    ListedReport* stopping = stoppingError(outcome.reports);
    if (result == zxMedia::LoadResult::OpenFailed && systemError != 0 && stopping != nullptr)
        stopping->detail = systemReason(systemError);
    if (result == zxMedia::LoadResult::LoadFailed && progress.walkBegun) {
        zxMedia::KeepWholeRecords(media, progress);
        if (stopping != nullptr)
            stopping->detail = damageDetail(media, progress);
    }
    outcome.listed = outcome.loaded || (progress.walkBegun && progress.recordsWhole > 0);
}

void keepReports(veltrane::CapturingReportSink& sink, Outcome& outcome)
{
    for (veltrane::Report& report : sink.reports)
        outcome.reports.push_back(ListedReport{std::move(report), {}});
    sink.reports.clear();
}

void writeReports(const Outcome& outcome, Writer& out, Writer& err)
{
    if (outcome.reports.empty())
        return;
    out.flush();
    for (const ListedReport& report : outcome.reports) {
        err.append(reportLine(outcome.path, report));
        err.put('\n');
    }
    err.flush();
}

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
    }
    return {};
}

void writeText(Writer& out, const zxMedia::MediaState& media, const std::vector<CatalogueRow>& rows,
               const std::vector<Checked>* checks)
{
    const bool disk = media.MediaInfo.MediaType == zxMedia::mtDisk;
    const bool checkColumn = checks != nullptr && media.MediaInfo.MediaType == zxMedia::mtTape;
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
    // verdict after a gap of its own (no verdict is longer than its caption).
    std::size_t lineWidth = 2 + 2 * (widths.size() - 1) + 1;
    for (std::size_t width : widths)
        lineWidth += width;
    if (checkColumn)
        lineWidth += 2 + kCheckCaption.size();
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
            std::memcpy(right[c] ? at + widths[c] - length : at, cells.data() + start, length);
            at += widths[c];
            start = ends[c];
        }
        if (checkColumn) {
            at += 2;
            std::memcpy(at, verdict.data(), verdict.size());
            at += verdict.size();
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
    writeLine(false, kCheckCaption);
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
}

void writeJson(Writer& out, const zxMedia::MediaState& media, const std::vector<CatalogueRow>& rows,
               const Outcome& outcome, const std::vector<Checked>* checks)
{
    const zxMedia::TVMediaInfo& info = media.MediaInfo;
    const MediumKind* kind = outcome.formatKnown ? mediumKind(info.MediaType) : nullptr;
    JsonWriter json(out);
    json.beginObject();
    json.key("path");
    json.value(outcome.path, JsonText::Bytes);
    json.key("format");
    if (kind != nullptr)
        json.value(std::string_view(info.FormatName).substr(0, 3));
    else
        json.null();
    json.key("description");
    if (kind != nullptr)
        json.value(info.FormatName);
    else
        json.null();
    json.key("kind");
    if (kind != nullptr)
        json.value(kind->word);
    else
        json.null();
    json.key("file_size");
    if (outcome.opened)
        json.value(static_cast<long long>(media.FileInfo.FileSize));
    else
        json.null();
    json.key("complete");
    json.value(outcome.loaded);
    json.key("summary");
    if (outcome.listed)
        json.value(catalogue::CatalogueSummary(media));
    else
        json.null();
    json.key("reports");
    json.beginArray();
    for (const ListedReport& report : outcome.reports) {
        json.beginObject();
        json.key("kind");
        json.value(report.report.kind == veltrane::DialogType::Warning ? "warning" : "error");
        json.key("text");
        json.value(report.report.text, JsonText::Bytes); // host text, as the path
        json.key("detail");
        if (report.detail.empty())
            json.null();
        else
            json.value(report.detail);
        json.endObject();
    }
    json.endArray();
    json.key("columns");
    if (kind != nullptr) {
        json.beginArray();
        for (const char* caption : catalogue::ColumnCaptions(info.MediaType))
            json.value(caption);
        json.endArray();
    } else {
        json.null();
    }
    json.key("medium");
    if (kind != nullptr && outcome.opened) {
        json.beginObject();
        writeMedium(json, info);
        json.endObject();
    } else {
        json.null();
    }
    json.key("rows");
    json.beginArray();
    if (kind != nullptr && outcome.opened) {
        std::array<std::string, kCellCount> cells;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i > 0)
                out.put(',');
            writeRow(out, *kind, media, rows[i], cells, checks);
            if (out.failed())
                break;
        }
    }
    json.endArray();
    json.endObject();
}

std::string reportLine(std::string_view path, const ListedReport& report)
{
    std::string line = kProgram;
    line += ": ";
    line += path;
    line += report.report.kind == veltrane::DialogType::Warning ? ": warning: " : ": error: ";
    appendJoinedLines(line, report.report.text);
    if (!report.detail.empty()) {
        line += " (";
        line += report.detail;
        line += ')';
    }
    return line;
}

int run(const std::vector<std::string>& args, ByteSink& outSink, ByteSink& errSink)
{
    Writer out(outSink);
    Writer err(errSink);
    Options options;
    std::string problem;
    if (!parseArguments(args, options, problem)) {
        err.append(std::string(kProgram) + ": " + problem + "; try 'veltrane-ls --help'\n");
        return ExitUsage;
    }
    if (options.help || options.version) {
        out.append(options.help ? usageText() : versionText() + "\n");
        out.flush();
        return writeFailed(out, err) ? ExitLoadFailed : ExitLoaded;
    }

    if (options.view) {
        const int status = viewRecord(options, outSink, out, err);
        out.flush();
        return writeFailed(out, err) ? ExitLoadFailed : status;
    }

    bool allLoaded = true;
    bool anyListed = false;
    const bool several = options.paths.size() > 1;
    for (const std::string& path : options.paths) {
        allLoaded = listImage(options, path, several, anyListed, out, err) && allLoaded;
        if (writeFailed(out, err))
            return ExitLoadFailed;
    }
    out.flush();
    if (writeFailed(out, err))
        return ExitLoadFailed;
    return allLoaded ? ExitLoaded : ExitLoadFailed;
}

} // namespace listing
