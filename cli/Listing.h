#pragma once
// veltrane-ls: lists the catalogues of images as the window's table shows them, as text or JSON.
// Kept apart from main() so that tests can drive every piece of it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CatalogueRows.h"
#include "ContentViews.h"
#include "Json.h"
#include "Output.h"
#include "ReportUnitError.h"
#include "zxMedia.h"

namespace listing {

inline constexpr int ExitLoaded = 0;
inline constexpr int ExitLoadFailed = 1;
inline constexpr int ExitUsage = 2;

inline constexpr const char* kProgram = "veltrane-ls";

struct Options {
    bool json = false;
    bool hideErased = false;
    bool sortGiven = false;
    bool check = false;
    bool help = false;
    bool version = false;
    std::uint16_t sortType = catalogue::sfOriginalOrder;
    std::optional<content::ContentView> view; // a view of one record, printed instead of the catalogue
    int viewsGiven = 0;
    std::size_t viewIndex = 0; // the record's catalogue index
    std::vector<std::string> paths;
};

// One option of the command line: its spellings, its argument, what it does and an example.
// The parser and the usage text both walk the table, so an option added here is parsed, listed
// and exemplified at once.
struct OptionSpec {
    const char* name;     // "--sort"
    const char* alias;    // "-h", or nullptr
    const char* argument; // "KEY[:desc]" for an option that takes one (also as --name=VALUE), or nullptr
    const char* help;     // what it does; "\n" starts a continuation line
    const char* example;  // a whole command line
    // Applies the option; false with a one-line problem when its argument is wrong.
    bool (*apply)(Options& options, std::string_view argument, std::string& problem);
    bool view = false; // one of the views of a record, listed under a heading of their own
};
const std::vector<OptionSpec>& OptionTable();

// Parses the arguments after the program name. False with a one-line problem for a usage error,
// which includes a view with anything it cannot go with: another view, --json, --check, --sort,
// --hide-erased, or more than one image.
bool parseArguments(const std::vector<std::string>& args, Options& options, std::string& problem);

// "name", "size:desc", "original" ... applied through SelectSortKey from catalogue order, so the
// word is the one the window would hold after the same choice. False for an unknown word.
bool parseSortWord(std::string_view text, std::uint16_t& sortType);

std::string usageText();
std::string versionText(); // "veltrane-ls " and the project version

// A tape block's checksum verdict, by catalogue index.
enum class Checked : std::uint8_t {
    NoData, // a disk file, or a TZX block that carries no tape block
    Ok,
    Wrong,
    Short,  // too short to hold a flag and a checksum: it fails
    Unread, // the image could not be read as far as this block
};

// The caption of the verdict column, and a verdict's cell ("OK", "wrong", "short", "unread" or
// empty); JSON's checksum_ok is true for Ok, false for Wrong and Short, null for the others.
inline constexpr std::string_view kCheckCaption = "Checksum";
std::string_view checkedText(Checked verdict);

// The table as text: captions, one line per row (erased disk rows marked "*"), aligned columns,
// and the catalogue summary. UTF-8. The widths are measured in one pass over the rows and the
// lines written in a second. With checks, a tape's table has a last column of the verdicts.
void writeText(Writer& out, const zxMedia::MediaState& media, const std::vector<catalogue::CatalogueRow>& rows,
               const std::vector<Checked>* checks = nullptr);

// A report as the lister keeps it: the unit's report, and what the lister adds in parentheses
// (the system's reason, or where the damage starts), empty when nothing.
struct ListedReport {
    veltrane::Report report;
    std::string detail;
};

// What is known about one image, for the JSON object and the reports.
struct Outcome {
    std::string path;         // as given
    bool formatKnown = false; // the extension named a format (and the path was no folder, FIFO or device)
    bool opened = false;      // the host file was opened: FileInfo is its
    bool loaded = false;      // the medium's records are complete
    bool listed = false;      // rows are shown: a complete load, or the records read whole before damage
    std::vector<ListedReport> reports;
};

// With checks, every row has checksum_ok.
void writeJson(Writer& out, const zxMedia::MediaState& media, const std::vector<catalogue::CatalogueRow>& rows,
               const Outcome& outcome, const std::vector<Checked>* checks = nullptr);

// Loads one image as the lister lists it: what is no regular file is refused, the reports are
// collected into the outcome, and after damage the records read whole are kept as a medium.
void loadImage(const std::string& path, zxMedia::MediaState& media, Outcome& outcome);

// The outcome's reports on err, one line each, after what out holds so far.
void writeReports(const Outcome& outcome, Writer& out, Writer& err);

// True, after a line about it on err, when out could not write everything.
bool writeFailed(Writer& out, Writer& err);

// The reports a sink collected while the lister did not yet know what they belong to, in order,
// at the end of the outcome's.
void keepReports(veltrane::CapturingReportSink& sink, Outcome& outcome);

// The option that asks for a view: "--basic", "--screen" ...
const char* ViewOption(content::ContentView view);

// Prints the view of one record of the one image (options.view, options.viewIndex) and returns
// the exit status. A picture is refused, before anything is read, when out is a terminal.
int viewRecord(const Options& options, ByteSink& outSink, Writer& out, Writer& err);

// The one-line form of a report on stderr, without its line end:
// "veltrane-ls: PATH: error: TEXT (DETAIL)".
std::string reportLine(std::string_view path, const ListedReport& report);

// The whole program: returns its exit status; writes to out and err only.
int run(const std::vector<std::string>& args, ByteSink& out, ByteSink& err);

} // namespace listing
