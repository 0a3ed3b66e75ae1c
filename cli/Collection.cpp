/*
 * Runs a whole listing and turns its outcome into an exit status. listCollection routes both
 * output streams through the progress line, then either hands the run to listInParallel or walks
 * the paths on its own thread, giving each entry to listEntry. Both ways fill the same tally,
 * which feeds the progress count, the --summary line and the exit status.
 */
#include "Collection.h"

#include <thread>

#include "DisplayText.h"

namespace listing {

namespace {

std::string counted(std::size_t count, const char* one, const char* many)
{
    // Only exactly 1 takes the singular: 0 gives "0 images", 1 gives "1 image".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

void listEntry(const Options& options, const WalkEntry& entry, bool heading, Listings& listings, Tally& tally,
               Writer& out, Writer& err)
{
    if (entry.kind == WalkEntry::Kind::Path) {
        listPath(options, entry.path, heading, listings, tally, out, err);
        return;
    }
    ++tally.badFolders;
    Outcome outcome;
    outcome.path = entry.path;
    outcome.reports.push_back(
        ListedReport{veltrane::Report{veltrane::DialogType::Error, "the folder cannot be read"}, entry.reason});
    writeReports(outcome, out, err);
}

unsigned jobCount(const Options& options)
{
    if (options.jobs != 0)
        return options.jobs;
    if (!options.recursive)
        return 1;
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number of cores is unknown, and one worker then
    // selects the single-threaded walk.
    return cores > 0 ? cores : 1;
}

std::string summaryLine(const Tally& tally)
{
    return std::string(kProgram) + ": read " + counted(tally.images, "image", "images") + ", " +
           counted(tally.archives, "archive", "archives") + " and " +
           counted(tally.members, "image in an archive", "images in archives") + "; " + std::to_string(tally.failed) +
           " failed; " + counted(tally.passedOver, "file", "files") + " passed over; " +
           counted(tally.badFolders, "folder", "folders") + " unreadable";
}

int listCollection(const Options& options, ByteSink& outSink, ByteSink& errSink)
{
    ProgressLine progress(outSink, errSink, options.progress);
    Writer out(progress.out());
    Writer err(progress.err());
    const bool heading = options.recursive || options.paths.size() > 1;
    const unsigned workers = jobCount(options);
    Tally tally;
    bool written = true;
    if (workers > 1) {
        written = listInParallel(options, workers, heading, tally, progress, out, err);
    } else {
        ListingsInOrder listings;
        walkPaths(
            options.paths, options.recursive,
            [&](WalkEntry&& entry) {
                listEntry(options, entry, heading, listings, tally, out, err);
                progress.update(tally.images + tally.members, entry.path);
                // Checked after each entry, and the result is handed back to the walk as its sign
                // to go on or stop.
                written = !writeFailed(out, err);
                return written;
            },
            tally.passedOver);
    }
    out.flush();
    progress.finish();
    // The second test catches a failure that showed only in the flush above. No summary is written
    // after a failed run.
    if (!written || writeFailed(out, err))
        return ExitLoadFailed;
    if (options.summary) {
        err.append(summaryLine(tally));
        err.put('\n');
        err.flush();
    }
    return tally.allWhole() ? ExitLoaded : ExitLoadFailed;
}

} // namespace listing
