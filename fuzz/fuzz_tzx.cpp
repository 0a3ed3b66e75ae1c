// The TZX loader over any bytes: the input is the whole tape file. A loaded tape is then shown
// as the table would show it, named blocks and all.
#include <cstddef>
#include <cstdint>

#include "CatalogueRows.h"
#include "FuzzSupport.h"
#include "zxMedia.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    zxMedia::MediaState media;
    const std::string& path = fuzzsupport::writeInput(".tzx", data, size);
    if (!fuzzsupport::loadThroughFile(path, media))
        return 0;
    std::vector<catalogue::CatalogueRow> rows = fuzzsupport::tableRows(media, true);
    // Small tapes only: sorting a huge one teaches the fuzzer nothing new and costs time.
    if (rows.size() <= 512) {
        catalogue::SortRows(media, catalogue::sfByType, rows);
        catalogue::SortRows(media, catalogue::sfByVar2 | catalogue::sfDescending, rows);
    }
    (void)catalogue::CatalogueSummary(media);
    (void)catalogue::SelectionSummary(media, rows, true);
    return 0;
}
