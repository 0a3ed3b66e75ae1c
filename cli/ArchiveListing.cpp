/*
 * The images of an archive are gathered first, with the reports of that step captured and written
 * out, and then go one by one through listImage under their member name and label. One Tally
 * counts both levels: a gathering that stops early or finds nothing is one failure, and each image
 * that fails adds another. Images found before a stop are still listed.
 */
#include "ArchiveListing.h"

#include <vector>

#include "FileStreaming.h"
#include "ImageSource.h"
#include "JsonListing.h"
#include "Listing.h"

namespace listing {

void listArchive(const Options& options, const std::string& path, Listings& listings, Tally& tally, Writer& out,
                 Writer& err)
{
    ++tally.archives;
    Outcome outcome;
    outcome.path = path;
    outcome.archive = path;
    std::vector<zxMedia::ArchiveImage> images;
    bool whole = false;
    if (const std::string refusal = FileStreaming::NotAFileReason(path); !refusal.empty()) {
        outcome.reports.push_back(ListedReport{veltrane::Report{veltrane::DialogType::Error, refusal}, {}});
    } else {
        veltrane::CapturingReportSink sink;
        {
            veltrane::ScopedReportSink guard(sink);
            whole = zxMedia::ListArchiveImages(path, images);
        }
        keepReports(sink, outcome);
    }
    writeReports(outcome, out, err);
    // An archive that holds no image, or whose listing stopped, fails as an archive; each of its
    // images that fails counts on its own.
    if (!whole || images.empty())
        ++tally.failed;
    if (images.empty()) {
        if (options.json) {
            // A JSON run still gets an object for an archive without images: an empty state, with
            // the path and reports carried by outcome.
            const zxMedia::MediaState nothing;
            writeJson(out, nothing, {}, outcome, nullptr);
            out.put('\n');
        }
        return;
    }
    for (const zxMedia::ArchiveImage& image : images) {
        ++tally.members;
        if (!listImage(options, zxMedia::ArchiveMemberName(path, image.name, image.index),
                       zxMedia::ArchiveMemberLabel(path, image.name), true, listings, out, err))
            ++tally.failed;
        if (out.failed())
            break;
    }
}

} // namespace listing
