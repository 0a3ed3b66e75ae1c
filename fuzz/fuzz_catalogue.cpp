// Native types and ZX text over fuzzed catalogues: the input becomes the catalogue and the
// system sector of a 40-track TRD that always passes the loader's checks, then every file
// is described and every row's cells are built, sorted and summed up. A byte after
// the track-0 area chooses the sort word.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CatalogueRows.h"
#include "FuzzSupport.h"
#include "zxMedia.h"

namespace {

constexpr std::size_t kImageSize = 163840;   // 40 tracks of 16 sectors of 256 bytes
constexpr std::size_t kTrack0Area = 9 * 256; // 8 catalogue sectors and the system sector

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    static std::vector<std::uint8_t> image(kImageSize);
    std::fill(image.begin(), image.end(), std::uint8_t{0});
    std::copy(data, data + std::min(size, kTrack0Area), image.begin());
    image[fuzzsupport::kTrdSptOffset] = 16;
    image[fuzzsupport::kTrdDiskTypeOffset] = static_cast<std::uint8_t>(22 + image[fuzzsupport::kTrdDiskTypeOffset] % 4);

    zxMedia::MediaState media;
    const std::string& path = fuzzsupport::writeInput(".trd", image.data(), image.size());
    if (!fuzzsupport::loadThroughFile(path, media))
        return 0;

    static constexpr std::uint16_t keys[] = {catalogue::sfByName,       catalogue::sfByType,       catalogue::sfByStart,
                                             catalogue::sfBySize,       catalogue::sfByVar1,       catalogue::sfByVar2,
                                             catalogue::sfByNativeType, catalogue::sfOriginalOrder};
    const std::uint8_t choice = size > kTrack0Area ? data[kTrack0Area] : 0;
    const auto sortType = static_cast<std::uint16_t>(keys[choice % 8] | ((choice & 8) ? catalogue::sfDescending : 0));

    for (std::uint16_t i = 0; i < media.DiskCatalogue.size(); ++i) {
        (void)zxMedia::DescribeNativeType(media, i);
        (void)zxMedia::ZxToDisplayText(media.DiskCatalogue[i].Name, media.MediaInfo.MediaType);
        (void)zxMedia::FileOccupiedSize(media, i);
    }
    (void)zxMedia::ZxToDisplayText(media.MediaInfo.DiskName, media.MediaInfo.MediaType);

    for (const bool showErased : {true, false}) {
        std::vector<catalogue::CatalogueRow> rows = fuzzsupport::tableRows(media, showErased);
        // One sort word per input, from the byte after the track-0 area, keeps each run short.
        catalogue::SortRows(media, sortType, rows);
        (void)catalogue::SelectionSummary(media, rows, true);
    }
    (void)catalogue::CatalogueSummary(media);
    return 0;
}
