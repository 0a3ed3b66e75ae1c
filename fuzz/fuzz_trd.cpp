// The TRD loader over any bytes: the input is the whole image file.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "zxMedia.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    zxMedia::MediaState media;
    const std::string& path = fuzzsupport::writeInput(".trd", data, size);
    if (fuzzsupport::loadThroughFile(path, media)) {
        for (std::uint16_t i = 0; i < media.DiskCatalogue.size(); ++i)
            (void)zxMedia::FileOccupiedSize(media, i);
    }
    return 0;
}
