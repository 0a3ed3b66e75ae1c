#pragma once
// veltrane-ls: lists the catalogues of images as the window's table shows them, as text or JSON.
// Kept apart from main() so that tests can drive every piece of it. This header holds what the
// lister's parts share and the run itself: loading an image, its reports, and the whole program.
// The parts: Arguments.h (the command line), TextTable.h (the table as text), JsonListing.h
// (the JSON object), RecordView.h (the views of one record).
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Output.h"
#include "ReportUnitError.h"
#include "zxMedia.h"

namespace listing {

inline constexpr int ExitLoaded = 0;
inline constexpr int ExitLoadFailed = 1;
inline constexpr int ExitUsage = 2;

inline constexpr const char* kProgram = "veltrane-ls";

// What --check found of a record, by catalogue index: a tape block's checksum, or whether a disk
// file's sectors all lie inside the image.
enum class Checked : std::uint8_t {
    NoData,  // a TZX block that carries no tape block
    Ok,      // the checksum is right; the file's sectors are all inside the image
    Wrong,   // the checksum is wrong
    Short,   // a block too short to hold a flag and a checksum, a file with a sector of less than 256 bytes
    Unread,  // the image could not be read as far as this record
    Cut,     // a sector of the file lies past the end of the image
    Missing, // an FDI track has no header for a sector of the file
    Bad,     // a sector of the file was read with no size
};

// Whether a verdict fails the check.
bool checkFailed(Checked verdict);

// A report as the lister keeps it: the unit's report, and what the lister adds in parentheses
// (the system's reason, or where the damage starts), empty when nothing.
struct ListedReport {
    veltrane::Report report;
    std::string detail;
};

// What is known about one image, for the JSON object and the reports.
struct Outcome {
    std::string path;    // as given; for an archive's image "ARCHIVE » MEMBER", as the reports name it
    std::string archive; // an archive's image: the archive's path as given, and the member's name
    std::string member;
    bool formatKnown = false; // the extension named a format (and the path was no folder, FIFO or device)
    bool opened = false;      // the host file was opened: FileInfo is its
    bool loaded = false;      // the medium's records are complete
    bool listed = false;      // rows are shown: a complete load, or the records read whole before damage
    std::vector<ListedReport> reports;
};

// A whole text that is a decimal integer: an optional minus (for a signed type) and digits that fit.
template <typename Integer>
bool wholeInteger(std::string_view text, Integer& value)
{
    const char* const end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// Loads one image as the lister lists it: what is no regular file is refused, the reports are
// collected into the outcome, and after damage the records read whole are kept as a medium.
void loadImage(const std::string& path, zxMedia::MediaState& media, Outcome& outcome);
// The same for an image named as the loader takes it; `label` is the outcome's path.
void loadImage(const zxMedia::ImageName& image, const std::string& label, zxMedia::MediaState& media, Outcome& outcome);

struct Options;

// What the lister reads of a path given: the image itself, or, with --member, that image of the
// archive; `label` is how the reports name it.
zxMedia::ImageName imageNameFor(const Options& options, const std::string& path, std::string& label);

// What a run read, for --summary and the exit status.
struct Tally {
    std::size_t images = 0;     // images named or found, archives' images aside
    std::size_t archives = 0;   // archives read (their images are members)
    std::size_t members = 0;    // images of archives
    std::size_t failed = 0;     // images and members not read whole (or failing --check), and archives not read
    std::size_t passedOver = 0; // files of a walked folder that are neither an image nor an archive
    std::size_t badFolders = 0; // folders that could not be read
    void add(const Tally& other);
    bool allWhole() const { return failed == 0 && badFolders == 0; }
};

// The blank line between listings: each listing's heading asks for it first, and it is written
// before every listing but the first, wherever that listing was made.
class Listings {
public:
    virtual ~Listings() = default;
    virtual void begin(Writer& out) = 0;
};

// The listings written one after another to out, as they are made.
class ListingsInOrder : public Listings {
public:
    void begin(Writer& out) override
    {
        if (m_any)
            out.put('\n');
        m_any = true;
    }

private:
    bool m_any = false;
};

// One image: its load, its reports on err and its listing on out, under "==> LABEL <==" when
// `heading`. Returns whether it loaded whole (and, with --check, whether every block's checksum
// is right).
bool listImage(const Options& options, const zxMedia::ImageName& image, const std::string& label, bool heading,
               Listings& listings, Writer& out, Writer& err);

// A path named, or a file that a walk found: an image, or each image of an archive, counted into
// the tally.
void listPath(const Options& options, const std::string& path, bool heading, Listings& listings, Tally& tally,
              Writer& out, Writer& err);

// The outcome's reports on err, one line each, after what out holds so far.
void writeReports(const Outcome& outcome, Writer& out, Writer& err);

// True, after a line about it on err, when out could not write everything.
bool writeFailed(Writer& out, Writer& err);

// The reports a sink collected while the lister did not yet know what they belong to, in order,
// at the end of the outcome's.
void keepReports(veltrane::CapturingReportSink& sink, Outcome& outcome);

// The one-line form of a report on stderr, without its line end:
// "veltrane-ls: PATH: error: TEXT (DETAIL)", its control bytes escaped (escapeControls) and the
// report's own line breaks turned into spaces.
std::string reportLine(std::string_view path, const ListedReport& report);

// The line above each listing of several, without its line end: "==> NAME <==", NAME with its
// control bytes escaped as in a report. NAME is what the user knows the medium by: the path given.
std::string listingHeading(std::string_view name);

// The whole program: returns its exit status; writes to out and err only.
int run(const std::vector<std::string>& args, ByteSink& out, ByteSink& err);

} // namespace listing
