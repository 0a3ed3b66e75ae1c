// The TRD loader over any bytes: the input is the whole image file.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "zxMedia.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzsupport::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    zxMedia::state().reset();
    const std::string& path = fuzzsupport::writeInput(".trd", data, size);
    if (fuzzsupport::loadThroughFile(path)) {
        for (std::uint16_t i = 0; i < zxMedia::media().DiskCatalogue.size(); ++i)
            (void)zxMedia::FileOccupiedSize(i);
    }
    return 0;
}
