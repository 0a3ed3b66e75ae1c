/*
 * Runs the lister from parsed arguments to exit status. A listing run hands both sinks to
 * listCollection; for one path, listPath resolves the name and counts it, and listImage loads the
 * image, optionally checks its records, writes its reports and then its rows. An Outcome is
 * carried through these steps: loadImage sets its flags and first reports, the checks append more,
 * and the writers read it last. Reports raised during a load or a check are caught by a sink
 * scoped around that work and moved into the Outcome, so they can be given the image's name and a
 * detail before they are printed.
 */
#include "Listing.h"

#include "ArchiveListing.h"
#include "Arguments.h"
#include "Collection.h"
#include "ContentReader.h"
#include "DisplayText.h"
#include "FileStreaming.h"
#include "ImageSource.h"
#include "JsonListing.h"
#include "MainWindowReport.h"
#include "RecordView.h"
#include "TapeChecksum.h"
#include "TextTable.h"

namespace listing {

namespace {

using catalogue::CatalogueRow;

// The text of a report on one line: each run of its line breaks becomes one space, and every
// other control byte is escaped.
void appendJoinedLines(std::string& out, std::string_view text)
{
    // Empty pieces are skipped and the space goes before a piece, not after it, so "a\n\nb\n"
    // gives "a b" with no space at either end.
    bool first = true;
    for (const std::string& line : veltrane::reportLines(text)) {
        if (line.empty())
            continue;
        if (!first)
            out += ' ';
        out += line;
        first = false;
    }
}

// Where the damage of a failed walk starts, in the words of the medium's kind.
std::string damageDetail(const zxMedia::MediaState& media, const zxMedia::LoadProgress& progress)
{
    // A negative tapeDamage is shown as offset 0. The cases below are tested in order: capped
    // comes first because a capped tape would also match the tape case and be called unreadable.
    const std::string offset = std::to_string(progress.tapeDamage < 0 ? 0 : progress.tapeDamage);
    // A tape too long to list is not damaged where the listing stops.
    if (progress.capped)
        return "blocks from offset " + offset + " on are not listed";
    if (media.MediaInfo.MediaType == zxMedia::mtTape)
        return "blocks after offset " + offset + " are unreadable";
    // An archive's catalogue may be whole while its files' sectors are not.
    if (progress.firstCutFile >= 0)
        return "the archive ends inside the sectors of file " + std::to_string(progress.firstCutFile);
    return "catalogue entries after entry " + std::to_string(progress.recordsWhole) + " are unreadable";
}

// The last error of a load is the one that stopped it.
ListedReport* stoppingError(std::vector<ListedReport>& reports)
{
    // Searched from the back and past warnings: for error, error, warning it gives the second
    // error. The pointer goes into the vector, so it holds only until a report is added or
    // removed.
    for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
        if (it->report.kind == veltrane::DialogType::Error)
            return &*it;
    }
    return nullptr;
}

} // namespace

bool writeFailed(Writer& out, Writer& err)
{
    // failed() knows only of writes already tried, so the caller flushes out first; otherwise an
    // error on the last buffered bytes would go unnoticed here.
    if (!out.failed())
        return false;
    std::string line = std::string(kProgram) + ": write error: " + out.failureReason() + "\n";
    err.append(line);
    err.flush();
    return true;
}

bool checkFailed(Checked verdict)
{
    // NoData and Unread do not fail by themselves. The checks therefore combine these verdicts
    // with whether the read itself succeeded, so that a read cut short is not taken for a whole
    // image.
    switch (verdict) {
    case Checked::NoData:
    case Checked::Ok:
    case Checked::Unread: // the read that stopped has its own report
        return false;
    case Checked::Wrong:
    case Checked::Short:
    case Checked::Cut:
    case Checked::Missing:
    case Checked::Bad:
        return true;
    }
    return false;
}

namespace {

// Checks that every disk file's sectors lie inside the image: the verdicts by catalogue index,
// and each file that fails reported by the reader. True when every file was checked and is whole.
bool checkFiles(const zxMedia::MediaState& media, Outcome& outcome, std::vector<Checked>& verdicts)
{
    // The sink takes over reports only inside the inner scope. They are moved to the outcome after
    // the guard has gone, behind those the load left there.
    std::vector<ContentReader::SectorCheck> checks;
    veltrane::CapturingReportSink sink;
    bool read = false;
    {
        veltrane::ScopedReportSink guard(sink);
        read = ContentReader::CheckDiskFiles(media, checks);
    }
    keepReports(sink, outcome);
    // Unread is the starting verdict, and a file that comes back Unchecked keeps it.
    verdicts.assign(checks.size(), Checked::Unread);
    // Starting from read makes the result false after a failed read even when no single verdict
    // fails.
    bool whole = read;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        switch (checks[i]) {
        case ContentReader::SectorCheck::Unchecked:
            break;
        case ContentReader::SectorCheck::Whole:
            verdicts[i] = Checked::Ok;
            break;
        case ContentReader::SectorCheck::PastEnd:
            verdicts[i] = Checked::Cut;
            break;
        case ContentReader::SectorCheck::Missing:
            verdicts[i] = Checked::Missing;
            break;
        case ContentReader::SectorCheck::Bad:
            verdicts[i] = Checked::Bad;
            break;
        case ContentReader::SectorCheck::Short:
            verdicts[i] = Checked::Short;
            break;
        }
        whole = whole && !checkFailed(verdicts[i]);
    }
    return whole;
}

// Checks the checksum of every tape block in one pass over the image: the verdicts by catalogue
// index, and a report of the blocks that fail. A read that fails leaves the blocks it did not reach
// Unread, after its own report. True when every block that holds bytes was read and is right.
bool checkBlocks(const zxMedia::MediaState& media, Outcome& outcome, std::vector<Checked>& verdicts)
{
    // Two passes set the starting verdicts: NoData for every block, then Unread for those that
    // hold bytes. The visit below replaces Unread for each block it reaches, so what is still
    // Unread afterwards shows where the read stopped.
    verdicts.assign(media.TapeBlocks.size(), Checked::NoData);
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
                // The first byte is the flag and the last the checksum, so two bytes are the least
                // that can be checked. A block of 19 bytes has 17 between them; a block of 2 has
                // an empty span. Without this test, length - 2 would wrap around for a shorter
                // block.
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

    // One report covers all failing blocks. Verdicts Ok, Wrong, NoData, Short give "tape checksum
    // wrong or missing in 2 of 3 blocks" with the detail "the first is block 1": the total leaves
    // out NoData, but the block number is the catalogue index and counts it.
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
    // Unread blocks are not in failed, so read has to be tested as well.
    return read && failed == 0;
}

} // namespace

bool listImage(const Options& options, const zxMedia::ImageName& image, const std::string& label, bool heading,
               Listings& listings, Writer& out, Writer& err)
{
    zxMedia::MediaState media;
    Outcome outcome;
    loadImage(image, label, media, outcome);
    std::vector<Checked> checks;
    // Stays true without --check, or when the image could not be opened; in the latter case
    // outcome.loaded already makes the result false.
    bool checked = true;
    if (options.check && outcome.opened) {
        const bool disk = media.MediaInfo.MediaType == zxMedia::mtDisk;
        checked = disk ? checkFiles(media, outcome, checks) : checkBlocks(media, outcome, checks);
    }

    // The reports come before the listing, so that on a terminal they stay beside their image.
    writeReports(outcome, out, err);

    // Rows are filled and sorted after the check, while the verdicts stay in catalogue order: a
    // verdict is found by a record's catalogue index, not by its place in the sorted table.
    std::vector<CatalogueRow> rows;
    if (outcome.opened) {
        rows = catalogue::FillRows(media, !options.hideErased);
        catalogue::SortRows(media, options.sortType, rows);
    }
    const std::vector<Checked>* shown = options.check ? &checks : nullptr;
    // JSON gets an object for every image, even one that was refused or not opened, so its reports
    // appear there too. Text is written only when there is something to list, and begin() is
    // called just then, so a failed image leaves neither a heading nor a stray blank line.
    if (options.json) {
        writeJson(out, media, rows, outcome, shown);
        out.put('\n');
    } else if (outcome.listed) {
        if (heading) {
            listings.begin(out);
            out.append(listingHeading(label));
            out.put('\n');
        }
        writeText(out, media, rows, shown);
    }
    return outcome.loaded && checked;
}

void Tally::add(const Tally& other)
{
    // Each counter of Tally needs its line here, or its part of the sum is lost. A missing failed
    // or badFolders would also make allWhole() true for a run that had failures.
    images += other.images;
    archives += other.archives;
    members += other.members;
    failed += other.failed;
    passedOver += other.passedOver;
    badFolders += other.badFolders;
}

void listPath(const Options& options, const std::string& path, bool heading, Listings& listings, Tally& tally,
              Writer& out, Writer& err)
{
    std::string label;
    const zxMedia::ImageName image = imageNameFor(options, path, label);
    // A whole archive goes to listArchive with the tally, and nothing is counted for it here.
    if (image.archive && options.member.empty()) {
        listArchive(options, path, listings, tally, out, err);
        return;
    }
    // The one image of an archive that --member names is an archive's image all the same.
    if (image.archive) {
        ++tally.archives;
        ++tally.members;
    } else {
        ++tally.images;
    }
    // Adds at most one to failed per image, whether the load, the check or both went wrong.
    if (!listImage(options, image, label, heading, listings, out, err))
        ++tally.failed;
}

void loadImage(const std::string& path, zxMedia::MediaState& media, Outcome& outcome)
{
    // The path serves as both name and label, so the reports show what was given and not the
    // resolved name.
    loadImage(zxMedia::ResolveImageName(path), path, media, outcome);
}

zxMedia::ImageName imageNameFor(const Options& options, const std::string& path, std::string& label)
{
    label = path;
    // Without --member the label is the path itself; with it the label names both archive and
    // member.
    if (options.member.empty())
        return zxMedia::ResolveImageName(path);
    label = zxMedia::ArchiveMemberLabel(path, options.member);
    return zxMedia::ArchiveMemberName(path, options.member);
}

void loadImage(const zxMedia::ImageName& image, const std::string& label, zxMedia::MediaState& media, Outcome& outcome)
{
    // What is no file is refused by the name given, before ".fdi" is appended to it.
    const std::string& path = image.archive ? image.path : label;
    outcome.path = label;
    // An archive's name with neither an index nor a member name leaves both fields empty.
    if (image.archive && (image.memberIndex >= 0 || !image.member.empty())) {
        outcome.archive = path;
        outcome.member = image.member;
    }
    const std::string refusal =
        path == "-" ? "standard input cannot be listed: name an image file" : FileStreaming::NotAFileReason(path);
    // Returns with every flag of the outcome still false, so no rows are filled and no check is
    // run.
    if (!refusal.empty()) {
        outcome.reports.push_back(ListedReport{veltrane::Report{veltrane::DialogType::Error, refusal}, {}});
        return;
    }
    zxMedia::LoadProgress progress;
    veltrane::CapturingReportSink sink;
    zxMedia::LoadResult result;
    int systemError = 0;
    {
        // The guard must also cover ReportMainWindowError, whose message is meant for the same
        // sink. The system error is fetched straight after the load, before later calls can
        // overwrite it.
        veltrane::ScopedReportSink guard(sink);
        result = zxMedia::LoadImageFile(image, media, {}, &progress);
        if (result == zxMedia::LoadResult::UnsupportedFormat)
            catalogue::ReportMainWindowError(catalogue::msgUnsupportedFileType, {}, veltrane::DialogType::Error);
        if (result == zxMedia::LoadResult::OpenFailed)
            systemError = FileStreaming::LastSystemError();
    }
    keepReports(sink, outcome);
    outcome.formatKnown = result != zxMedia::LoadResult::UnsupportedFormat;
    // LoadFailed counts as opened, since the file was read but its records are not complete.
    // OpenFailed leaves opened false but formatKnown true.
    outcome.opened = result == zxMedia::LoadResult::Loaded || result == zxMedia::LoadResult::LoadFailed;
    outcome.loaded = result == zxMedia::LoadResult::Loaded;
    // Looked up after keepReports has filled the vector; nothing is added to it below, so the
    // pointer stays valid. It is null when the load reported no error.
    ListedReport* stopping = stoppingError(outcome.reports);
    if (result == zxMedia::LoadResult::OpenFailed && systemError != 0 && stopping != nullptr)
        stopping->detail = FileStreaming::OpenFailureText(systemError);
    if (result == zxMedia::LoadResult::LoadFailed && progress.walkBegun) {
        zxMedia::KeepWholeRecords(media, progress);
        if (stopping != nullptr)
            stopping->detail = damageDetail(media, progress);
    }
    // A complete load is listed even with no records, while a damaged one needs at least one whole
    // record.
    outcome.listed = outcome.loaded || (progress.walkBegun && progress.recordsWhole > 0);
}

void keepReports(veltrane::CapturingReportSink& sink, Outcome& outcome)
{
    for (veltrane::Report& report : sink.reports)
        outcome.reports.push_back(ListedReport{std::move(report), {}});
    // The moved reports are emptied out of the sink, so a second call with it does not add them
    // again.
    sink.reports.clear();
}

void writeReports(const Outcome& outcome, Writer& out, Writer& err)
{
    if (outcome.reports.empty())
        return;
    // Sends earlier listings out before the error lines, so both streams keep their order on a
    // terminal. With no reports the early return leaves out buffered.
    out.flush();
    for (const ListedReport& report : outcome.reports) {
        err.append(reportLine(outcome.path, report));
        err.put('\n');
    }
    err.flush();
}

std::string reportLine(std::string_view path, const ListedReport& report)
{
    // For path "a.tap", an error "x\ny" and detail "z" this gives "veltrane-ls: a.tap: error: x y
    // (z)". Any kind other than Warning is written as an error.
    std::string line = kProgram;
    line += ": ";
    line += veltrane::escapeControls(path);
    line += report.report.kind == veltrane::DialogType::Warning ? ": warning: " : ": error: ";
    appendJoinedLines(line, report.report.text);
    if (!report.detail.empty()) {
        line += " (";
        line += veltrane::escapeControls(report.detail);
        line += ')';
    }
    return line;
}

std::string listingHeading(std::string_view name) { return "==> " + veltrane::escapeControls(name) + " <=="; }

int run(const std::vector<std::string>& args, ByteSink& outSink, ByteSink& errSink)
{
    Writer out(outSink);
    Writer err(errSink);
    Options options;
    std::string problem;
    // This return has no flush of its own: err's destructor writes the line out.
    if (!parseArguments(args, options, problem)) {
        err.append(std::string(kProgram) + ": " + veltrane::escapeControls(problem) + "; try 'veltrane-ls --help'\n");
        return ExitUsage;
    }
    // Modes are tried in this order: help, version, extraction, view, listing. With both help and
    // version set, help is printed.
    if (options.help || options.version) {
        out.append(options.help ? usageText() : versionText() + "\n");
        out.flush();
        return writeFailed(out, err) ? ExitLoadFailed : ExitLoaded;
    }

    if (options.extraction.requested()) {
        // A failed write replaces the status, even one of success. The flush has to come first so
        // that the last bytes are counted.
        const int status = extractRecords(options, outSink, out, err);
        out.flush();
        return writeFailed(out, err) ? ExitLoadFailed : status;
    }
    if (options.view) {
        const int status = viewRecord(options, outSink, out, err);
        out.flush();
        return writeFailed(out, err) ? ExitLoadFailed : status;
    }

    // Only the sinks are passed on. Nothing has been put into this function's own writers by now,
    // so their destructors add nothing after the listing.
    return listCollection(options, outSink, errSink);
}

} // namespace listing
