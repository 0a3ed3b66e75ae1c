#include "ArchiveListing.h"

#include <vector>

#include "FileStreaming.h"
#include "ImageSource.h"
#include "JsonListing.h"
#include "Listing.h"

namespace listing {

bool listArchive(const Options& options, const std::string& path, bool& anyListed, Writer& out, Writer& err)
{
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
    if (images.empty()) {
        if (options.json) {
            const zxMedia::MediaState nothing;
            writeJson(out, nothing, {}, outcome, nullptr);
            out.put('\n');
        }
        return false;
    }
    for (const zxMedia::ArchiveImage& image : images) {
        whole = listImage(options, zxMedia::ArchiveMemberName(path, image.name, image.index),
                          zxMedia::ArchiveMemberLabel(path, image.name), true, anyListed, out, err) &&
                whole;
        if (out.failed())
            break;
    }
    return whole;
}

} // namespace listing
