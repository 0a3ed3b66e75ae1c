// The FDI loader over any bytes: header, track and sector tables, comment and catalogue.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "zxMedia.h"

// A refused image is an ordinary result and also returns 0. For an image that loads, the size and
// type of each catalogue entry and the comment text are worked out and dropped, so only a crash or
// trap counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    zxMedia::MediaState media;
    const std::string& path = fuzzsupport::writeInput(".fdi", data, size);
    if (fuzzsupport::loadThroughFile(path, media)) {
        for (std::uint16_t i = 0; i < media.DiskCatalogue.size(); ++i) {
            (void)zxMedia::FileOccupiedSize(media, i);
            (void)zxMedia::DescribeNativeType(media, i);
        }
        (void)zxMedia::ZxToDisplayText(media.MediaInfo.Comment, media.MediaInfo.MediaType);
    }
    return 0;
}
