// The views of one record that the lister prints instead of a listing: a BASIC listing, a text or
// a hex dump as UTF-8, a screen or a font sheet as a PNG. The record is read again from its image,
// as the window's viewer reads it, and only a view that fits its kind is shown.
#include "RecordView.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "CatalogueRows.h"
#include "DisplayText.h"
#include "Listing.h"
#include "LoadingScreen.h"
#include "PngPicture.h"
#include "RecordContent.h"

namespace listing {

namespace {

using content::ContentView;

struct ViewKind {
    ContentView content;
    const char* option;
    const char* noun; // what a record that fits it is
};

// In the order of the viewer's tabs, so that a record's views are named in that order.
constexpr std::array<ViewKind, 5> kViewKinds{{
    {ContentView::Basic, "--basic", "a BASIC program"},
    {ContentView::Picture, "--screen", "a screen"},
    {ContentView::FontSheet, "--font", "a font"},
    {ContentView::Text, "--text", "a text file"},
    {ContentView::Hex, "--hex", "a record with bytes"},
}};

const ViewKind& kindOf(ContentView view)
{
    for (const ViewKind& kind : kViewKinds) {
        if (kind.content == view)
            return kind;
    }
    return kViewKinds.back();
}

bool has(const std::vector<ContentView>& views, ContentView view)
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

bool isPicture(ContentView view) { return view == ContentView::Picture || view == ContentView::FontSheet; }

// The record as its row shows it, in UTF-8: `file 4 "code.C" (Machine codes)`, `block 1 "demo"
// (File body)` with the name of the header that announces it, or `block 3` where the row says
// nothing.
std::string describeRecord(const zxMedia::MediaState& media, const content::RecordContent& record)
{
    catalogue::CatalogueRow row;
    row.index = static_cast<std::int32_t>(record.Index);
    std::string text = (record.MediaType == zxMedia::mtDisk ? "file " : "block ") + std::to_string(record.Index);
    if (!record.Name.empty())
        text += " \"" + veltrane::cp1252ToUtf8(record.Name) + "\"";
    const std::string type = catalogue::CellText(media, row, 1);
    if (!type.empty())
        text += " (" + veltrane::cp1252ToUtf8(type) + ")";
    return text;
}

// "--screen and --hex", "--hex only".
std::string viewList(const std::vector<ContentView>& views)
{
    std::string text;
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (i > 0)
            text += i + 1 == views.size() ? " and " : ", ";
        text += kindOf(views[i]).option;
    }
    return views.size() == 1 ? text + " only" : text;
}

// Why the view does not fit the record, and where a header's own data has it.
std::string mismatch(const zxMedia::MediaState& media, const content::RecordContent& record, const ViewKind& wanted)
{
    std::string text = describeRecord(media, record) + " is not " + wanted.noun + ": it has " + viewList(record.Views);
    const std::size_t next = content::NextTapeBlock(media, record.Index);
    if (record.MediaType == zxMedia::mtTape && next < media.TapeBlocks.size()) {
        const zxMedia::TTape_BlockDescriptor& header = media.TapeBlocks[record.Index];
        const zxMedia::TTape_BlockDescriptor& data = media.TapeBlocks[next];
        if (content::HeaderAnnounces(header, data) && has(content::ViewsForTapeBlock(data, &header), wanted.content))
            text += "; its data, block " + std::to_string(next) + ", has " + wanted.option;
    }
    return text;
}

void addReport(Outcome& outcome, veltrane::DialogType kind, std::string text)
{
    outcome.reports.push_back(ListedReport{veltrane::Report{kind, std::move(text)}, {}});
}

// --screen without an index: the image's loading screen, found as the thumbnailer finds it. Each
// image tried is loaded as a listing loads it, its reports written as it is; the picture follows
// the reports.
int viewLoadingScreen(const zxMedia::ImageName& image, const std::string& label, Writer& out, Writer& err)
{
    bool allLoaded = true;
    const content::ScreenImageLoad load = [&](const zxMedia::ImageName& one, const std::string& oneLabel,
                                              zxMedia::MediaState& media) {
        Outcome loaded;
        loadImage(one, oneLabel, media, loaded);
        writeReports(loaded, out, err);
        allLoaded = allLoaded && loaded.loaded;
        return loaded.listed;
    };
    Outcome outcome; // what the search itself says: the archive's listing, the screen's read
    outcome.path = label;
    content::FoundScreen found;
    std::string problem;
    veltrane::CapturingReportSink sink;
    bool shown = false;
    {
        veltrane::ScopedReportSink guard(sink);
        shown = content::FindLoadingScreen(image, label, load, found, problem);
    }
    keepReports(sink, outcome);
    if (!problem.empty())
        addReport(outcome, veltrane::DialogType::Error, problem);
    std::string bytes;
    if (shown && !extraction::EncodePng(content::RecordPicture(found.record, ContentView::Picture), bytes, problem)) {
        addReport(outcome, veltrane::DialogType::Error, "the PNG could not be made: " + problem);
        shown = false;
    }
    bool whole = allLoaded;
    for (const ListedReport& report : outcome.reports)
        whole = whole && report.report.kind != veltrane::DialogType::Error;
    writeReports(outcome, out, err);
    out.append(bytes);
    out.flush();
    return shown && whole ? ExitLoaded : ExitLoadFailed;
}

} // namespace

const char* ViewOption(ContentView view) { return kindOf(view).option; }

int viewRecord(const Options& options, ByteSink& outSink, Writer& out, Writer& err)
{
    const ViewKind& wanted = kindOf(*options.view);
    if (isPicture(wanted.content) && outSink.isTerminal()) {
        err.append(std::string(kProgram) + ": " + wanted.option +
                   " writes a PNG picture, not text for a terminal: send standard output to a file or "
                   "a pipe; try 'veltrane-ls --help'\n");
        err.flush();
        return ExitUsage;
    }

    std::string path;
    const zxMedia::ImageName image = imageNameFor(options, options.paths.front(), path);
    if (!options.viewIndex)
        return viewLoadingScreen(image, path, out, err);
    zxMedia::MediaState media;
    Outcome outcome;
    loadImage(image, path, media, outcome);
    // A record read whole before damage is shown as well as in a complete image.
    content::RecordContent record;
    bool shown = false;
    if (outcome.listed) {
        veltrane::CapturingReportSink sink;
        {
            veltrane::ScopedReportSink guard(sink);
            shown = content::ReadRecordContent(media, *options.viewIndex, record);
        }
        keepReports(sink, outcome);
    }
    if (shown && !has(record.Views, wanted.content)) {
        addReport(outcome, veltrane::DialogType::Error, mismatch(media, record, wanted));
        shown = false;
    }

    std::string bytes;
    Outcome after; // what is said about the view itself, once it is written
    after.path = path;
    if (shown) {
        switch (wanted.content) {
        case ContentView::Basic: {
            const content::BasicListing listing = content::ListRecordBasic(record);
            bytes = content::FormatBasicListing(listing);
            // The Spectrum itself stops listing at a line number past the last; anything else
            // that stops the listing early is damage.
            if (listing.stop != content::BasicStop::Complete) {
                const bool damage = listing.stop != content::BasicStop::LineNumberPastEnd;
                addReport(after, damage ? veltrane::DialogType::Error : veltrane::DialogType::Warning,
                          content::DescribeBasicStop(listing));
                shown = !damage;
            }
            break;
        }
        case ContentView::Text:
            bytes = content::TextViewText(record);
            break;
        case ContentView::Hex:
            bytes = content::HexViewText(record);
            break;
        case ContentView::Picture:
        case ContentView::FontSheet: {
            std::string problem;
            if (!extraction::EncodePng(content::RecordPicture(record, wanted.content), bytes, problem)) {
                addReport(outcome, veltrane::DialogType::Error, "the PNG could not be made: " + problem);
                shown = false;
            }
            break;
        }
        }
    }

    writeReports(outcome, out, err);
    out.append(bytes);
    out.flush();
    writeReports(after, out, err);
    return outcome.loaded && shown ? ExitLoaded : ExitLoadFailed;
}

} // namespace listing
