#include "Listing.h"

#include <cerrno>

#include <sys/stat.h>

#include "Arguments.h"
#include "ContentReader.h"
#include "FileStreaming.h"
#include "JsonListing.h"
#include "MainWindowReport.h"
#include "RecordView.h"
#include "TapeChecksum.h"
#include "TextTable.h"

namespace listing {

namespace {

using catalogue::CatalogueRow;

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

    if (options.extraction.requested()) {
        const int status = extractRecords(options, outSink, out, err);
        out.flush();
        return writeFailed(out, err) ? ExitLoadFailed : status;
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
