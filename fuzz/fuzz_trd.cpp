// The TRD loader over any bytes: a whole image, or the tracks' count and the start of one
// (TrdImageFromInput), so that 80- and 160-track disks come from small inputs too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInputs.h"
#include "FuzzSupport.h"
#include "zxMedia.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    zxMedia::MediaState media;
    const std::vector<std::uint8_t> image = fuzzsupport::TrdImageFromInput(data, size);
    const std::string& path = fuzzsupport::writeInput(".trd", image.data(), image.size());
    if (fuzzsupport::loadThroughFile(path, media)) {
        for (std::uint16_t i = 0; i < media.DiskCatalogue.size(); ++i)
            (void)zxMedia::FileOccupiedSize(media, i);
    }
    return 0;
}
