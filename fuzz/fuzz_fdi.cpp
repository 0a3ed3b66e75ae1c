// The FDI loader over any bytes: header, track and sector tables, comment and catalogue.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "zxMedia.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzsupport::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    zxMedia::state().reset();
    const std::string& path = fuzzsupport::writeInput(".fdi", data, size);
    if (fuzzsupport::loadThroughFile(path)) {
        for (std::uint16_t i = 0; i < zxMedia::media().DiskCatalogue.size(); ++i) {
            (void)zxMedia::FileOccupiedSize(i);
            (void)zxMedia::DescribeNativeType(i);
        }
        (void)zxMedia::ZxToDisplayText(zxMedia::media().MediaInfo.Comment);
    }
    return 0;
}
