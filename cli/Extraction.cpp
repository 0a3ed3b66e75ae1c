// The lister's extraction: the image is loaded as for a listing, every index is checked before a
// file is made, and the records are then taken out one at a time by the extraction unit, each
// failure reported and the rest taken all the same.
#include "Extraction.h"

#include <algorithm>

#include <sys/stat.h>

#include "Arguments.h"
#include "ContentReader.h"
#include "HostPath.h"
#include "Listing.h"
#include "RecordView.h"
#include "SafeWriter.h"

namespace listing {

namespace {

using extraction::Form;

// Appends the indices in the order given, repeats included: "3,0,3" adds 3, 0 and 3. When a later
// part is bad, those before it stay in the vector, so a caller must not use it after false.
bool parseIndexList(std::string_view text, std::vector<std::size_t>& indices)
{
    // Nine digits reach at most 999,999,999, which fits even a 32-bit size_t. The limit counts
    // characters, so 1 written with nine zeros before it is refused too.
    constexpr std::size_t kLongest = 9; // more records than any image of 2 GiB can hold
    for (;;) {
        const std::size_t comma = text.find(',');
        // Without a comma left, the count is npos and substr takes the rest, so the last index
        // needs no case of its own.
        const std::string_view part = text.substr(0, comma);
        std::size_t index = 0;
        if (part.size() > kLongest || !wholeInteger(part, index))
            return false;
        indices.push_back(index);
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as one; a path that does not exist
    // gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path such as "out/" has no name after its separator and so means a folder, even one not yet
// made. The empty path has no name part either and is excluded by the first test.
bool endsWithSeparator(const std::string& path) { return !path.empty() && veltrane::FileNamePart(path).empty(); }

// Standard output as a target: the one file goes there as it is.
class StdoutTarget : public extraction::Target {
public:
    explicit StdoutTarget(Writer& out) : m_out(out) {}
    bool exists(const std::string&) override { return false; }
    bool write(const std::string&, const extraction::Bytes& bytes, bool) override
    {
        m_out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Flushed at once so that a failed write is returned as the result of this record, not
        // found out later.
        return m_out.flush();
    }

private:
    Writer& m_out;
};

// Writes each report as it comes, so that a run of a million records keeps none of them; a
// report that does not say which record it is about gets the record's text after it.
class ReportLines : public veltrane::ReportSink {
public:
    ReportLines(const std::string& path, Writer& out, Writer& err) : m_path(path), m_out(out), m_err(err) {}
    void report(const veltrane::Report& report) override
    {
        ListedReport line{report, {}};
        // The record's text is added only while a record is being taken out and only when the
        // message lacks it, so no line names it twice.
        if (!record.empty() && report.text.find(record) == std::string::npos)
            line.detail = record;
        // File names already listed on out go first, which keeps both streams in order when they
        // share a terminal.
        m_out.flush();
        m_err.append(reportLine(m_path, line));
        m_err.put('\n');
        m_err.flush();
    }

    std::string record; // the record being taken out

private:
    const std::string& m_path;
    Writer& m_out;
    Writer& m_err;
};

// Reports, in the unit's words, each index that names no record with bytes; false when any does.
bool checkIndices(const zxMedia::MediaState& media, const ExtractOptions& extract)
{
    const std::size_t count = extraction::RecordCount(media);
    bool ok = true;
    // The loop goes on after a bad index, so one run reports them all. With --extract-all the list
    // is empty and the check passes.
    for (const std::size_t index : extract.indices) {
        if (index >= count) {
            const std::string held =
                count == 0 ? "the catalogue holds none" : "the catalogue holds 0 to " + std::to_string(count - 1);
            extraction::ReportUnitError(extraction::msgNoSuchRecord, std::to_string(index) + ": " + held,
                                        veltrane::DialogType::Error);
            ok = false;
        } else if (!ContentReader::HoldsBytes(media, index)) {
            extraction::ReportUnitError(extraction::msgNoBytes, extraction::RecordText(media, index),
                                        veltrane::DialogType::Error);
            ok = false;
        }
    }
    return ok;
}

void errorLine(Writer& err, const std::string& text)
{
    err.append(std::string(kProgram) + ": " + text + "\n");
    err.flush();
}

} // namespace

bool applyExtract(Options& options, std::string_view argument, std::string& problem)
{
    ExtractOptions& extract = options.extraction;
    extract.indicesGiven = true;
    if (parseIndexList(argument, extract.indices)) {
        // Each record once, in catalogue order, however often it is named.
        std::sort(extract.indices.begin(), extract.indices.end());
        // unique drops only neighbouring repeats, so it depends on the sort before it: 3, 0, 3
        // becomes 0, 3, 3 and then 0, 3.
        extract.indices.erase(std::unique(extract.indices.begin(), extract.indices.end()), extract.indices.end());
        return true;
    }
    problem = "--extract needs record indices separated by commas (0, 1, 2 ...: a row's index in the JSON), not '" +
              std::string(argument) + "'";
    return false;
}

bool applyExtractAll(Options& options, std::string_view argument, std::string& problem)
{
    options.extraction.allGiven = true;
    options.extraction.folder = std::string(argument);
    if (!argument.empty())
        return true;
    problem = "--extract-all needs a folder";
    return false;
}

bool applyExtractForm(Options& options, std::string_view argument, std::string& problem)
{
    // The starting value is never stored for an unknown word. The option's form stays unset until
    // a word parses, which lets extractRecords tell "no --as" from "--as raw" and pick the
    // medium's default.
    Form form = Form::Raw;
    if (extraction::ParseFormWord(argument, form)) {
        options.extraction.form = form;
        return true;
    }
    problem = "unknown form '" + std::string(argument) + "' (use raw, hobeta or tap)";
    return false;
}

bool applyExtractOutput(Options& options, std::string_view argument, std::string& problem)
{
    options.extraction.output = std::string(argument);
    if (!argument.empty())
        return true;
    problem = "-o needs a file or folder, or - for standard output";
    return false;
}

bool applyExtractForce(Options& options, std::string_view, std::string&)
{
    options.extraction.force = true;
    return true;
}

std::string extractionProblem(const Options& options)
{
    const ExtractOptions& extract = options.extraction;
    // Without an extraction, the options that only modify one are refused; the first one found is
    // named. Everything after this block can assume that --extract or --extract-all was given.
    if (!extract.requested()) {
        if (extract.form)
            return "--as goes with --extract or --extract-all";
        if (extract.output)
            return "-o goes with --extract";
        if (extract.force)
            return "--force goes with --extract or --extract-all";
        return {};
    }
    const char* option = extract.allGiven ? "--extract-all" : "--extract";
    if (extract.indicesGiven && extract.allGiven)
        return "one of --extract and --extract-all, not both";
    // Picks the first option that cannot be combined, in this order, so the message names one even
    // when several were given. The last case refuses -o beside --extract-all, which leaves -o to
    // --extract alone in the checks below.
    const char* other = options.view                         ? ViewOption(*options.view)
                        : collectionOption(options)          ? collectionOption(options)
                        : options.json                       ? "--json"
                        : options.check                      ? "--check"
                        : options.sortGiven                  ? "--sort"
                        : options.hideErased                 ? "--hide-erased"
                        : extract.allGiven && extract.output ? "-o (its folder is its argument)"
                                                             : nullptr;
    if (other != nullptr)
        return std::string(option) + " takes records out, it lists nothing: it takes no " + other;
    if (options.paths.size() != 1)
        return std::string(option) + " takes one image, not " + std::to_string(options.paths.size());
    // Counted after applyExtract has removed repeats, so "--extract 2,2 -o -" is one record and
    // passes.
    if (extract.output && *extract.output == "-" && extract.indices.size() != 1)
        return "-o - writes one record to standard output, not " + std::to_string(extract.indices.size());
    return {};
}

int extractRecords(const Options& options, ByteSink& outSink, Writer& out, Writer& err)
{
    const ExtractOptions& extract = options.extraction;
    const bool toStdout = extract.output && *extract.output == "-";
    if (toStdout && outSink.isTerminal()) {
        errorLine(err, "-o - writes the bytes of a file, not text for a terminal: send standard output to a file "
                       "or a pipe, or name a file with -o; try 'veltrane-ls --help'");
        return ExitUsage;
    }

    const std::string& path = options.paths.front();
    zxMedia::MediaState media;
    Outcome outcome;
    loadImage(path, media, outcome);
    // An image can be listed without being loaded whole. Its records are still taken out then, but
    // outcome.loaded makes the final status a failure.
    if (outcome.listed) {
        veltrane::CapturingReportSink sink;
        {
            // The reports of the check are captured rather than written, then join those of
            // loading in the outcome, so writeReports prints them together. One bad index clears
            // listed and ends the run before any file is made.
            veltrane::ScopedReportSink guard(sink);
            if (!checkIndices(media, extract))
                outcome.listed = false;
        }
        keepReports(sink, outcome);
    }
    writeReports(outcome, out, err);
    if (!outcome.listed)
        return ExitLoadFailed;

    // A form given with --as wins; otherwise the default depends on the medium, which is known
    // only once the image is loaded.
    const Form form = extract.form.value_or(extraction::DefaultForm(media.MediaInfo.MediaType));
    extraction::Plan plan(
        media, extract.allGiven ? extraction::Selection::everything() : extraction::Selection::of(extract.indices),
        form);
    ReportLines lines(path, out, err);
    // From here until the function returns, reports go straight to err through lines, so lines
    // must be declared before this guard and outlive it.
    veltrane::ScopedReportSink guard(lines);

    // Where the files go: standard output, one file that -o names, or a folder.
    std::string folderPath = extract.allGiven ? extract.folder : std::string();
    std::string fileName;
    const bool one = extract.indicesGiven && extract.indices.size() == 1;
    if (extract.output && !toStdout) {
        const std::string& output = *extract.output;
        // For a single record, -o names the file itself unless it is an existing folder or ends in
        // a separator: "--extract 3 -o a.bin" writes a.bin. With several records, as in "--extract
        // 1,2 -o out", it is always the folder.
        if (one && !isFolder(output) && !endsWithSeparator(output)) {
            folderPath = veltrane::FolderPrefix(output);
            fileName = extraction::HostNameToUtf8(veltrane::FileNamePart(output));
        } else {
            folderPath = output;
        }
    }
    extraction::OutputFolder folder;
    // The image's identity is given to the folder before it is opened or receives any file, so no
    // write can come ahead of the protection.
    folder.protect(extraction::IdentityOf(path));
    // The second argument is true only when a folder was named and no file: "out" as a folder
    // gives true, while "a.bin" or no -o at all gives false.
    if (!toStdout && !folder.open(folderPath, fileName.empty() && !folderPath.empty()))
        return ExitLoadFailed;
    StdoutTarget standardOutput(out);
    extraction::FolderTarget files(folder, fileName);
    // The two targets are sibling classes, so one branch is cast to their base to give the
    // conditional a common type.
    extraction::Target& target = toStdout ? static_cast<extraction::Target&>(standardOutput) : files;

    extraction::RunOptions run;
    run.replace = extract.force ? extraction::Replace::Always : extraction::Replace::Never;
    // Sets the record's text for reports made while the item is worked on; the finished callback
    // clears it, so a later report is not tied to the wrong record.
    run.starting = [&](const extraction::Item& item) { lines.record = extraction::RecordText(media, item.record); };
    run.finished = [&](const extraction::Item& item, extraction::Outcome result) {
        lines.record.clear();
        // A name is listed only for a file that was written, and not with -o -, where the line
        // would mix with the record's bytes.
        if (result == extraction::Outcome::Written && !toStdout) {
            out.append(files.pathOf(item.name));
            out.put('\n');
        }
        // Returns false once out has failed, as the names of further files could no longer be
        // listed.
        return !out.failed();
    };
    const extraction::Tally tally = extraction::Run(media, plan, target, run);
    out.flush();
    // Files kept because they existed are summed up in one line after the run, behind the names
    // flushed above.
    if (const std::size_t taken = folder.refusedAsTaken(); taken > 0) {
        const bool single = taken == 1;
        errorLine(err, path + ": error: " + std::to_string(taken) +
                           (single ? " file exists already and was kept: --force replaces it"
                                   : " files exist already and were kept: --force replaces them"));
    }
    // Success needs all three: no record failed, the run was not stopped early, and the image
    // itself was read whole.
    return tally.failed == 0 && !tally.stopped && outcome.loaded ? ExitLoaded : ExitLoadFailed;
}

} // namespace listing
