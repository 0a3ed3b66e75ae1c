#pragma once
// veltrane-ls: lists the catalogues of images as the window's table shows them, as text or JSON.
// Kept apart from main() so that tests can drive every piece of it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CatalogueRows.h"
#include "Json.h"
#include "Output.h"
#include "ReportUnitError.h"
#include "zxMedia.h"

namespace listing {

inline constexpr int ExitLoaded = 0;
inline constexpr int ExitLoadFailed = 1;
inline constexpr int ExitUsage = 2;

struct Options {
    bool json = false;
    bool hideErased = false;
    bool help = false;
    bool version = false;
    std::uint16_t sortType = catalogue::sfOriginalOrder;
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
};
const std::vector<OptionSpec>& OptionTable();

// Parses the arguments after the program name. False with a one-line problem for a usage error.
bool parseArguments(const std::vector<std::string>& args, Options& options, std::string& problem);

// "name", "size:desc", "original" ... applied through SelectSortKey from catalogue order, so the
// word is the one the window would hold after the same choice. False for an unknown word.
bool parseSortWord(std::string_view text, std::uint16_t& sortType);

std::string usageText();
std::string versionText(); // "veltrane-ls " and the project version

// The table as text: captions, one line per row (erased disk rows marked "*"), aligned columns,
// and the catalogue summary. UTF-8. The widths are measured in one pass over the rows and the
// lines written in a second.
void writeText(Writer& out, const zxMedia::MediaState& media, const std::vector<catalogue::CatalogueRow>& rows);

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

void writeJson(Writer& out, const zxMedia::MediaState& media, const std::vector<catalogue::CatalogueRow>& rows,
               const Outcome& outcome);

// The one-line form of a report on stderr, without its line end:
// "veltrane-ls: PATH: error: TEXT (DETAIL)".
std::string reportLine(std::string_view path, const ListedReport& report);

// The whole program: returns its exit status; writes to out and err only.
int run(const std::vector<std::string>& args, ByteSink& out, ByteSink& err);

} // namespace listing
