/*
 * Command line arguments become an Options by way of one static table: parseArguments finds the
 * row for each spelling and calls its apply function, which stores the value or explains the
 * problem. Rules that involve several options are checked after the last argument, so the order in
 * which options were typed does not matter to them. usageText walks the same table twice, first
 * for the ordinary options and then for the views. Parsing stops at the first problem, and the
 * Options may then be partly filled.
 */
#include "Arguments.h"

#include <algorithm>
#include <array>

#include "Listing.h"
#include "RecordView.h"
#include "Vars.h"

#ifndef VELTRANE_VERSION
// Stands in when the build defines no version. A replacement has to be something that can be
// appended to a std::string, because versionText joins it that way.
#define VELTRANE_VERSION "0.0.0"
#endif

namespace listing {

namespace {

// Ties a word of --sort to the key that parseSortWord hands to SelectSortKey.
struct SortWord {
    const char* word;
    std::uint16_t key;
};

// The count is written out, so a new row needs it raised. A count larger than the rows would leave
// a null word at the end, which the comparison in parseSortWord must not meet. "original" has no
// row: parseSortWord deals with it before the search, as it takes no direction.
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
    // The flag is a template argument, so every instance is a plain function that fits
    // OptionSpec::apply. The argument can be ignored: parseArguments refuses a value joined to
    // such an option, as in --json=1, before it calls this.
    options.*Flag = true;
    return true;
}

// An empty name is refused because an empty Options::member already means every image; --member=
// would otherwise quietly list the whole archive. The name is copied, since the view points into
// the caller's arguments.
bool applyMember(Options& options, std::string_view name, std::string& problem)
{
    if (name.empty()) {
        problem = "--member needs the name of a member of the archive";
        return false;
    }
    options.member = std::string(name);
    return true;
}

bool applySort(Options& options, std::string_view word, std::string& problem)
{
    // Noted apart from sortType because "--sort original" leaves sortType at its default, yet
    // viewConflict must still see that the option was given.
    options.sortGiven = true;
    if (parseSortWord(word, options.sortType))
        return true;
    problem = "unknown sort key '" + std::string(word) +
              "' (use name, type, start, size, var1, var2, native or original, with :desc to reverse)";
    return false;
}

// A catalogue index: decimal digits only, as the JSON rows write it.
bool parseIndex(std::string_view text, std::size_t& index)
{
    // The bound also rules out overflow: nine digits reach at most 999999999, which fits a 32-bit
    // size_t. It counts characters and not the value, so ten digits are refused even when the
    // leading ones are zeros.
    constexpr std::size_t kLongest = 9; // more records than any image of 2 GiB can hold
    return text.size() <= kLongest && wholeInteger(text, index);
}

template <content::ContentView View>
bool applyView(Options& options, std::string_view argument, std::string& problem)
{
    // The view field keeps just the latest view, so the count beside it is what reveals a second
    // one. It rises for a repeated option too: "--hex 0 --hex 1" gives 2, and parseArguments
    // refuses it.
    options.view = View;
    ++options.viewsGiven;
    // Only a view that may go without an index is ever given none (--screen: the loading screen).
    if (argument.empty() && View == content::ContentView::Picture) {
        // An empty argument comes from a bare --screen and from "--screen=" alike. Leaving the
        // index unset, and not 0, matters: 0 is a real record, while no index asks for the loading
        // screen.
        options.viewIndex.reset();
        return true;
    }
    std::size_t index = 0;
    if (parseIndex(argument, index)) {
        options.viewIndex = index;
        return true;
    }
    problem = std::string(ViewOption(View)) + " needs a record index (0, 1, 2 ...: a row's index in the JSON), not '" +
              std::string(argument) + "'";
    return false;
}

// Zero is refused because Options::jobs uses it for "not given": the default number of workers
// depends on it, and so does collectionOption when it looks for --jobs.
bool applyJobs(Options& options, std::string_view argument, std::string& problem)
{
    constexpr unsigned kMostJobs = 256;
    unsigned jobs = 0;
    // The length is tested first, so the conversion sees at most three characters and the range
    // test at most 999. Thus 256 is accepted, 257 fails the range and 0256 fails the length.
    if (argument.size() <= 3 && wholeInteger(argument, jobs) && jobs >= 1 && jobs <= kMostJobs) {
        options.jobs = jobs;
        return true;
    }
    problem = "--jobs needs a number of workers from 1 to " + std::to_string(kMostJobs) + ", not '" +
              std::string(argument) + "'";
    return false;
}

// An argument that an optional one is taken from: a record index, decimal digits only.
bool looksLikeIndex(std::string_view text)
{
    // The test for empty is needed because find_first_not_of also returns npos on an empty text.
    // With it, "--screen 12 game.tap" takes 12 as the index, while "--screen game.tap" leaves the
    // path alone. Length is not checked here: a run of ten digits is taken as an index and then
    // refused by parseIndex, and is not tried as a path.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// What a view cannot go with, or nullptr: the options that shape a listing, which it does not print.
const char* viewConflict(const Options& options)
{
    // The order of the tests decides which option the message names when several conflict: with
    // both -r and --json it is -r. --member is not among them, so a view can be aimed at one image
    // of an archive.
    if (const char* option = collectionOption(options))
        return option;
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

// Matches whole spellings only, so a shortened "--js" finds nothing. The alias is tested for null
// before it is compared, since a string_view cannot be compared with a null pointer. The result
// points into the static table and stays valid after the spelling is gone.
const OptionSpec* findOption(std::string_view spelling)
{
    for (const OptionSpec& option : OptionTable()) {
        if (spelling == option.name || (option.alias != nullptr && spelling == option.alias))
            return &option;
    }
    return nullptr;
}

} // namespace

const std::vector<OptionSpec>& OptionTable()
{
    // Built on the first call and constant from then on, which keeps the pointers from findOption
    // valid. The rows appear in the usage text in this order. A help text has no newline at its
    // end, because usageText adds one; each newline inside it gets the indent there. A row that
    // leaves out the last two fields is an ordinary option whose argument, if it has one, is
    // required.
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
         "on a tape, read every block and check its checksum: a\n"
         "last column Checksum says OK, wrong, or short for a\n"
         "block too short to hold one; JSON rows get checksum_ok,\n"
         "true or false (null for TZX blocks without tape data),\n"
         "and one error line says how many fail. On a disk,\n"
         "check that every file's sectors lie inside the image\n"
         "(on an FDI with their sector headers): a last column\n"
         "Data says OK, cut (a sector past the image's end),\n"
         "missing (no sector header), bad or short (an FDI\n"
         "sector of no size, or under 256 bytes); JSON rows get\n"
         "sectors_ok, true or false, and checksum_ok null, and\n"
         "each file that fails is reported. The exit status is 1\n"
         "when any block or file fails",
         "veltrane-ls --check game.tap", applyFlag<&Options::check>},
        {"--member", nullptr, "NAME",
         "read only the image NAME of an archive (.zip, .7z, .rar,\n"
         ".tar and its compressed forms, .gz, .bz2, .xz), as the\n"
         "archive names it; without it every image of the\n"
         "archive is listed, each under its own heading",
         "veltrane-ls --member Dizzy.tzx games.zip", applyMember},
        {"--recursive", "-r", nullptr,
         "list the images and archives in each folder given and\n"
         "in the folders inside it, the entries of a folder in\n"
         "byte order of their names: a symlink to a folder is\n"
         "not followed, and a file whose extension names no\n"
         "image or archive (or that has none) is passed over\n"
         "without a report; a folder that cannot be read is an\n"
         "error, and the walk goes on. Every listing has its\n"
         "heading",
         "veltrane-ls -r --json collection/ > list.jsonl", applyFlag<&Options::recursive>},
        {"--jobs", "-j", "N",
         "read and format the images with N workers at once, 1\n"
         "to 256 (the default is the number of cores with -r,\n"
         "else 1); the output is the same, byte for byte and in\n"
         "the same order, whatever N",
         "veltrane-ls -r -j 4 collection/", applyJobs},
        {"--progress", nullptr, nullptr,
         "while the images are read, one line on standard error\n"
         "that says how many are done, how many a second, and\n"
         "the path of the last; only when standard error is a\n"
         "terminal",
         "veltrane-ls -r --progress collection/ > list.txt", applyFlag<&Options::progress>},
        {"--summary", nullptr, nullptr,
         "at the end, one line on standard error: how many\n"
         "images, archives and images in archives were read,\n"
         "how many of those failed, how many files were passed\n"
         "over and how many folders could not be read",
         "veltrane-ls -r --summary collection/ > /dev/null", applyFlag<&Options::summary>},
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
         "ends (CR, LF or CR LF) are printed as LF, and 96 as £\n"
         "as the Spectrum prints it",
         "veltrane-ls --text 4 notes.trd", applyView<content::ContentView::Text>, true},
        {"--hex", nullptr, "INDEX",
         "print a hex dump of any record's bytes: offset, 16\n"
         "bytes in hex, and the same bytes as text",
         "veltrane-ls --hex 0 game.tap", applyView<content::ContentView::Hex>, true},
        {"--screen", nullptr, "[INDEX]",
         "write a PNG of a 6912-byte screen, 256 x 192 pixels in\n"
         "the Spectrum's colours (flash in its first phase): a\n"
         "disk file that the Type column calls a Screen image,\n"
         "or a tape block of 6912 bytes that a Bytes header\n"
         "announces. Without INDEX, the image's loading screen:\n"
         "on a tape its first Bytes file of 6912 bytes, or a\n"
         "block of 6912 bytes without a header after a program;\n"
         "on a disk its first screen file, else its first code\n"
         "file of 6912 bytes; in an archive, that of its first\n"
         "image with one; only a screen read whole (on a tape\n"
         "with its checksum right) is shown. An image whose\n"
         "name is all digits is then given as ./NAME",
         "veltrane-ls --screen game.tap > screen.png", applyView<content::ContentView::Picture>, true, true},
        {"--font", nullptr, "INDEX",
         "write a PNG of a 768-byte font: its 96 characters 32\n"
         "to 127 in 16 columns and 6 rows of 8 x 8 cells, black\n"
         "on white between grey lines (145 x 55 pixels): a disk\n"
         "file that the Type column calls a font or a Fonts\n"
         "bitmap, or a tape block of 768 bytes that a Bytes\n"
         "header announces",
         "veltrane-ls --font 2 fonts.trd > font.png", applyView<content::ContentView::FontSheet>, true},
        {"--extract", nullptr, "INDEX[,INDEX...]",
         "take records out as files, named after them (GAME.$C,\n"
         "boot.tap, loader.hdr ...) in the current folder: raw\n"
         "bytes for tape blocks, Hobeta for disk files, unless\n"
         "--as says otherwise; a record without bytes, or an\n"
         "index past the catalogue, is an error",
         "veltrane-ls --extract 1,3 game.tap", applyExtract},
        {"--extract-all", nullptr, "DIR",
         "take every record that holds bytes out into the\n"
         "folder DIR, made when it is missing",
         "veltrane-ls --extract-all files game.trd", applyExtractAll},
        {"--as", nullptr, "FORM",
         "the form of the files: raw (a tape block's payload,\n"
         "as tzxlist -d dumps it; a disk file's bytes), hobeta\n"
         "(a TR-DOS file with its catalogue fields; a tape file\n"
         "becomes one by TR-DOS's rules) or tap (a tape file's\n"
         "two blocks; a disk file with a header that LOAD \"\"\n"
         "loads); a tape header and its data are one hobeta or\n"
         "tap file",
         "veltrane-ls --extract 2 --as tap game.trd", applyExtractForm},
        {"--output", "-o", "PATH",
         "with --extract, the file for one record (- for\n"
         "standard output, never a terminal) or the folder for\n"
         "several",
         "veltrane-ls --extract 0 --as tap -o b.tap game.trd", applyExtractOutput},
        {"--force", nullptr, nullptr,
         "replace files that exist (never the image itself);\n"
         "without it an existing file is an error and is kept",
         "veltrane-ls --extract-all files --force game.tap", applyExtractForce},
    };
    return table;
}

// The first match in a fixed order is returned, in the spelling used for messages: "--recursive"
// is reported as "-r". Both viewConflict and its caller rely on nullptr meaning that none was
// given.
const char* collectionOption(const Options& options)
{
    if (options.recursive)
        return "-r";
    // Zero can stand for "not given" because applyJobs never stores it.
    if (options.jobs != 0)
        return "--jobs";
    if (options.progress)
        return "--progress";
    if (options.summary)
        return "--summary";
    return nullptr;
}

// sortType is written only on success, so after a false result it still holds what the caller had.
// The comparison is case-sensitive: "Size" is unknown.
bool parseSortWord(std::string_view text, std::uint16_t& sortType)
{
    std::string_view word = text;
    bool descending = false;
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        // The split is at the first colon. "size:desc" gives the word "size" and the direction
        // "desc", and "size:asc" means the same as plain "size". "size:" has an empty direction
        // and "size:desc:x" has "desc:x"; both are refused.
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
    // Starts from the defaults, so that an Options used before brings no old paths, flags or view
    // count into this parse.
    options = Options{};
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" fails the size test and is kept as a path. An empty argument fails it too and
        // goes on to the message about an empty path.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                // The marker itself is dropped, and from here on every argument is a path,
                // whatever it begins with. A second "--" is therefore a path as well.
                optionsEnded = true;
                continue;
            }
            // The first equals sign ends the spelling, so a value may hold more of them:
            // "--output=a=b" gives the value "a=b". Paths are not split, as they do not get here.
            const std::size_t equals = arg.find('=');
            const std::string_view spelling =
                std::string_view(arg).substr(0, equals == std::string::npos ? arg.size() : equals);
            // The whole spelling is looked up first and the joined short form is used only when
            // that fails. "-j=8" is thus found as "-j" with the value "8", while "-j8" is unknown
            // as a whole and goes to the joined branch.
            const OptionSpec* option = findOption(spelling);
            // A short spelling takes its argument joined to it too: -j8.
            const OptionSpec* joined = arg[1] != '-' && arg.size() > 2 ? findOption(arg.substr(0, 2)) : nullptr;
            if (option == nullptr && joined != nullptr && joined->argument != nullptr && !joined->optionalArgument) {
                // Everything after the two characters is the argument, equals signs included:
                // "-oa=b" passes "a=b". A flag such as -r takes no argument and does not qualify,
                // so short flags cannot be bundled: "-rj4" is an unknown option.
                if (!joined->apply(options, std::string_view(arg).substr(2), problem))
                    return false;
                continue;
            }
            // A value given to an option that takes none, as in "--json=1", ends here too, and the
            // message quotes the argument as typed.
            if (option == nullptr || (equals != std::string::npos && option->argument == nullptr)) {
                problem = "unknown option '" + arg + "'";
                return false;
            }
            // A view into args, which outlives the loop. An apply function has to copy whatever it
            // keeps beyond its call.
            std::string_view argument;
            if (option->argument != nullptr) {
                if (equals != std::string::npos) {
                    argument = std::string_view(arg).substr(equals + 1);
                } else if (option->optionalArgument) {
                    // An optional argument is taken only when the next word is all digits;
                    // otherwise that word stays for the next round and the argument stays empty.
                    if (i + 1 < args.size() && looksLikeIndex(args[i + 1]))
                        argument = args[++i];
                } else if (i + 1 < args.size()) {
                    // A required argument takes the next word whatever it looks like: in "--member
                    // --json" the name is "--json". Raising i here keeps the loop from reading
                    // that word again.
                    argument = args[++i];
                } else {
                    // The wording follows from how the placeholder in the table begins:
                    // "KEY[:desc]" asks for a key, "INDEX[,INDEX...]" for a record index, and "N"
                    // or "NAME" for a value. "[INDEX]" starts with a bracket but does not get this
                    // far, since its option may go without an argument.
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
        // Reached by paths alone. An empty one, such as a quoted shell variable that is unset, is
        // an error and not an image without a name.
        if (arg.empty()) {
            problem = "an image path is empty";
            return false;
        }
        options.paths.push_back(arg);
    }
    // Help and version need no image and skip the checks below, so "--help" succeeds even beside
    // options that conflict. A bad option anywhere still fails, since the loop has read every
    // argument by now. The caller has to look at these two flags before it uses paths, which may
    // be empty.
    if (options.help || options.version)
        return true;
    if (options.paths.empty()) {
        problem = "no image given";
        return false;
    }
    // Comes before the other view checks, which look at the single view in options.view and would
    // name just the last one given.
    if (options.viewsGiven > 1) {
        problem = "one view at a time: --basic, --text, --hex, --screen or --font";
        return false;
    }
    // Asked for every command line, with or without an extraction; an empty text means no
    // objection. Its message comes before those of the view checks below.
    if (const std::string conflict = extractionProblem(options); !conflict.empty()) {
        problem = conflict;
        return false;
    }
    if (options.view) {
        if (const char* conflict = viewConflict(options)) {
            problem =
                std::string(ViewOption(*options.view)) + " prints one record, not a listing: it takes no " + conflict;
            return false;
        }
        // The list is known not to be empty here, so a view that passes this test has exactly one
        // image.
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
    // The "--" entry further down is padded by hand to this column, so a change here has to be
    // made there as well.
    static constexpr std::size_t kColumn = 21; // where the option texts start
    std::string text = "Usage: veltrane-ls [OPTIONS] IMAGE...\n"
                       "       veltrane-ls -r [OPTIONS] FOLDER...\n"
                       "       veltrane-ls VIEW INDEX IMAGE\n"
                       "       veltrane-ls --screen IMAGE\n"
                       "       veltrane-ls --extract INDEX[,...] [--as FORM] [-o PATH] [--force] IMAGE\n"
                       "       veltrane-ls --extract-all DIR [--as FORM] [--force] IMAGE\n"
                       "Lists the catalogue of ZX Spectrum disk images (TRD, FDI, SCL, Hobeta, and\n"
                       "TR-DOS or +3 disks in TD0, IMD and DSK containers) and tape images (TAP, SPC,\n"
                       "TZX), one image after another in the order given. A name without an\n"
                       "extension is opened as .fdi. With more than one image each listing starts with\n"
                       "a line \"==> IMAGE <==\", and a blank line separates the listings. With -r a\n"
                       "folder is walked, and the images and archives in it and in the folders inside\n"
                       "it are listed in the walk's order. A VIEW prints what one record of one image\n"
                       "holds instead.\n"
                       "\n"
                       "Options:\n";
    // Captures text by reference and appends to it, so the two loops below share one layout.
    auto appendOption = [&text](const OptionSpec& option) {
        std::string spelling = "  " + std::string(option.name);
        if (option.alias != nullptr)
            spelling += std::string(", ") + option.alias;
        if (option.argument != nullptr)
            spelling += std::string(" ") + option.argument;
        // A spelling too long for its column has its text start on the next line.
        if (spelling.size() + 2 > kColumn)
            spelling += '\n';
        // A spelling stays on the line of its text when at least two spaces can follow it. "
        // --sort KEY[:desc]" has 19 characters, and 19 + 2 is not above 21, so it is padded to 21.
        // "  --extract INDEX[,INDEX...]" has 28, gets a newline as its 29th and grows to 50, which
        // puts 21 spaces on the new line. Either way resize only lengthens the string.
        spelling.resize(spelling.back() == '\n' ? spelling.size() + kColumn : kColumn, ' ');
        text += spelling;
        // Each newline in the help is followed by the indent, so the table's texts hold no leading
        // spaces of their own.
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
    // Written out because "--" has no row in the table: parseArguments handles it before it looks
    // for an option.
    text += "  --                 end the options: every later argument is an image\n"
            "                     example: veltrane-ls -- *.tap\n"
            "\n"
            "Views of one record, one at a time, of one image, without the options above;\n"
            "INDEX is the record's catalogue index, the index of its row in the JSON (disk\n"
            "files count from 0 in catalogue order, erased ones too; tape blocks from 0 in\n"
            "tape order). Text is UTF-8. A PNG is not written to a terminal.\n";
    // The second walk picks the rows that the first one passed over, so each option is printed
    // exactly once, under one of the two headings.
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
            "summary of what was read, and the error says where the damage starts. A tape of\n"
            "more than 4194304 blocks, or a TZX whose blocks' texts pass 64 MiB, is listed so\n"
            "as far as that.\n"
            "\n"
            "In headings and report lines a path's control characters are escaped as ls -b\n"
            "escapes them (\\n, \\t, \\033, and \\302\\233 for a C1 control), and so is a byte\n"
            "0x80 to 0x9F that is no part of UTF-8; the JSON keeps the path's bytes.\n"
            "\n"
            "JSON text is UTF-8. A path keeps its bytes: a byte that is not part of UTF-8 is\n"
            "written as one of the lone surrogates \\udc80 to \\udcff (byte 0x80 to 0xff),\n"
            "which no character is written as, so the bytes can be recovered exactly, as\n"
            "Python's \"surrogateescape\" error handler does.\n"
            "\n"
            "Exit status: 0 every image was listed, or the view printed (warnings go to\n"
            "standard error), 1 an image could not be loaded whole, a tape block or a disk\n"
            "file failed --check, a record could not be read or shown whole or does not fit\n"
            "its view (or an image has no loading screen for --screen), a folder could not\n"
            "be read, or the output could not be written, 2 the command line was not\n"
            "understood.\n";
    return text;
}

std::string versionText()
{
    // The program name is made a std::string first, so that each + after it joins text and does
    // not try to add pointers.
    return std::string(kProgram) + " " + VELTRANE_VERSION + "\n" + Vars::CopyrightLine + "\n" + Vars::LicenseLine;
}

} // namespace listing
