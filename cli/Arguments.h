#pragma once
// The lister's command line: its options in one table, which the parser and the usage text both
// walk, the sort words, and the usage and version texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CatalogueRows.h"
#include "ContentViews.h"
#include "Extraction.h"

namespace listing {

struct Options {
    bool json = false;
    bool hideErased = false;
    bool sortGiven = false;
    bool check = false;
    bool help = false;
    bool version = false;
    bool recursive = false; // -r: folders are walked
    bool progress = false;  // a line on a terminal's stderr that says how far the run is
    bool summary = false;   // the counts of what was read, on stderr at the end
    unsigned jobs = 0;      // -j: the workers; 0 for the default (the cores with -r, else 1)
    std::uint16_t sortType = catalogue::sfOriginalOrder;
    std::optional<content::ContentView> view; // a view of one record, printed instead of the catalogue
    int viewsGiven = 0;
    std::optional<std::size_t> viewIndex; // the record's catalogue index; none: the loading screen
    std::string member;                   // --member: the one image of an archive to read; empty: every image
    ExtractOptions extraction;            // records taken out as files instead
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
    // The argument may be left out: it is taken from the next argument only when that is a
    // record index (decimal digits), or from --name=VALUE.
    bool optionalArgument = false;
};
const std::vector<OptionSpec>& OptionTable();

// Parses the arguments after the program name. False with a one-line problem for a usage error,
// which includes a view with anything it cannot go with: another view, --json, --check, --sort,
// --hide-erased, or more than one image.
bool parseArguments(const std::vector<std::string>& args, Options& options, std::string& problem);

// The option given that shapes a run over many images (-r, --jobs, --progress, --summary), which a
// view or an extraction of one image takes none of; nullptr when none was given.
const char* collectionOption(const Options& options);

// "name", "size:desc", "original" ... applied through SelectSortKey from catalogue order, so the
// word is the one the window would hold after the same choice. False for an unknown word.
bool parseSortWord(std::string_view text, std::uint16_t& sortType);

std::string usageText();
// "veltrane-ls " and the project version, then the copyright and the licence, a line each (the
// last without its line end).
std::string versionText();

} // namespace listing
