// The disk container path over any bytes: the input is a whole TeleDisk, IMD or CPC DSK file,
// checked, handed to libdsk, recognised as a TR-DOS or a +3 disk and listed; a loaded disk is
// then shown as the table would show it, and its first file read back through the container.
#include <cstddef>
#include <cstdint>

#include "CatalogueRows.h"
#include "ContentReader.h"
#include "FuzzSupport.h"
#include "zxMedia.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    zxMedia::MediaState media;
    // The extension names a container; the bytes decide which one it is.
    const std::string& path = fuzzsupport::writeInput(".dsk", data, size);
    if (!fuzzsupport::loadThroughFile(path, media))
        return 0;
    std::vector<catalogue::CatalogueRow> rows = fuzzsupport::tableRows(media, true);
    catalogue::SortRows(media, catalogue::sfByVar1, rows);
    (void)catalogue::CatalogueSummary(media);
    (void)catalogue::SelectionSummary(media, rows, false);
    ContentReader::Bytes bytes;
    if (!media.DiskCatalogue.empty())
        (void)ContentReader::ReadDiskFile(media, 0, bytes);
    return 0;
}
