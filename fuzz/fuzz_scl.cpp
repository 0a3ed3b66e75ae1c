// The SCL loader over any bytes: the input is the whole archive. A loaded archive is then shown
// as the table would show it, which reads every catalogue field the loader filled.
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
    const std::string& path = fuzzsupport::writeInput(".scl", data, size);
    if (!fuzzsupport::loadThroughFile(path, media))
        return 0;
    std::vector<catalogue::CatalogueRow> rows = fuzzsupport::tableRows(media, true);
    catalogue::SortRows(media, catalogue::sfByVar1, rows);
    (void)catalogue::CatalogueSummary(media);
    (void)catalogue::SelectionSummary(media, rows, false);
    return 0;
}
