// The tape loader in both framings: the first input byte chooses TAP (even) or SPC (odd),
// the rest is the tape file. A loaded tape is then shown as the table would show it.
#include <cstddef>
#include <cstdint>

#include "CatalogueRows.h"
#include "FuzzSupport.h"
#include "zxMedia.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    zxMedia::MediaState media;
    const bool spc = (data[0] & 1) != 0;
    const std::string& path = fuzzsupport::writeInput(spc ? ".spc" : ".tap", data + 1, size - 1);
    if (!fuzzsupport::loadThroughFile(path, media))
        return 0;

    std::vector<catalogue::CatalogueRow> rows = fuzzsupport::tableRows(media, true);
    // Small tapes only: sorting a huge one teaches the fuzzer nothing new and costs time.
    if (rows.size() <= 512) {
        catalogue::SortRows(media, catalogue::sfByName, rows);
        catalogue::SortRows(media, catalogue::sfBySize | catalogue::sfDescending, rows);
        catalogue::SortRows(media, catalogue::sfByVar2, rows);
    }
    (void)catalogue::CatalogueSummary(media);
    (void)catalogue::SelectionSummary(media, rows, true);
    (void)catalogue::SelectionSummary(media, rows, false);
    return 0;
}
