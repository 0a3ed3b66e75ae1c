// The archive path: the input is a zip (the seeds are zips of a small tape, which the fuzzer
// mutates), whose images are listed, loaded one by one and read again block by block, as the
// lister with --check reads them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ContentReader.h"
#include "FuzzSupport.h"
#include "ImageSource.h"
#include "zxMedia.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    const std::string& path = fuzzsupport::writeInput(".zip", data, size);
    std::vector<zxMedia::ArchiveImage> images;
    zxMedia::ListArchiveImages(path, images);
    // A few images are enough to reach every way through a member; many only cost time.
    for (std::size_t i = 0; i < images.size() && i < 4; ++i) {
        zxMedia::MediaState media;
        if (zxMedia::LoadImageFile(zxMedia::ArchiveMemberName(path, images[i].name, images[i].index), media) !=
            zxMedia::LoadResult::Loaded)
            continue;
        (void)fuzzsupport::tableRows(media, true);
        ContentReader::VisitTapeBlocks(media, [](std::size_t, const std::uint8_t*, std::size_t) {});
    }
    return 0;
}
