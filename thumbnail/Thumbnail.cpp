/*
 * Turns the path of an image into PNG bytes in one pass: the name is resolved, a loading screen is
 * searched for through a loader callback, and its record is drawn, scaled and encoded. Scaling
 * takes one of two ways, repeating pixels for an exact whole multiple and averaging by area for
 * everything else. The averaging works in whole numbers throughout, so no rounding happens before
 * the final division.
 */
#include "Thumbnail.h"

#include <cstdint>
#include <vector>

#include "FileStreaming.h"
#include "LoadingScreen.h"
#include "PngPicture.h"

namespace thumbnail {

namespace {

// The source pixels under one pixel of the result along one axis, each with how much of it lies
// there: in units of which a source pixel is `to` long and a result pixel `from` long, so that
// every length is whole and a pixel's weights add up to `from`.
struct Share {
    int source;
    int weight;
};

// From 4 pixels to 3, a source pixel is 3 long and a result pixel 4. Result pixel 0 covers 0 to 4
// and takes source 0 with weight 3 and source 1 with weight 1; pixel 1 covers 4 to 8 and takes
// sources 1 and 2 with weight 2 each.
std::vector<std::vector<Share>> shares(int from, int to)
{
    std::vector<std::vector<Share>> result(static_cast<std::size_t>(to));
    for (int x = 0; x < to; ++x) {
        const long long begin = static_cast<long long>(x) * from;
        const long long end = begin + from;
        // The division finds the source pixel that holds the start, so the pixels before it are
        // never visited.
        for (long long i = begin / to; i * to < end; ++i) {
            const long long overlap = std::min(end, (i + 1) * to) - std::max(begin, i * to);
            if (overlap > 0)
                result[static_cast<std::size_t>(x)].push_back(Share{static_cast<int>(i), static_cast<int>(overlap)});
        }
    }
    return result;
}

// Integer division maps each block back to its source: with factor 2, columns 0 and 1 both read
// column 0.
content::Picture enlarged(const content::Picture& picture, int factor)
{
    content::Picture result;
    result.width = picture.width * factor;
    result.height = picture.height * factor;
    result.pixels.resize(static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height));
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x)
            result.pixels[static_cast<std::size_t>(y) * result.width + x] = picture.at(x / factor, y / factor);
    }
    return result;
}

content::Picture averaged(const content::Picture& picture, Size size)
{
    const std::vector<std::vector<Share>> across = shares(picture.width, size.width);
    const std::vector<std::vector<Share>> down = shares(picture.height, size.height);
    // The weights across add up to the width and those down to the height, so the products for one
    // result pixel add up to this area, which makes it the divisor of the mean.
    const std::uint64_t area = static_cast<std::uint64_t>(picture.width) * static_cast<std::uint64_t>(picture.height);
    content::Picture result;
    result.width = size.width;
    result.height = size.height;
    result.pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            std::uint64_t sums[3] = {0, 0, 0};
            for (const Share& row : down[static_cast<std::size_t>(y)]) {
                for (const Share& column : across[static_cast<std::size_t>(x)]) {
                    const std::uint32_t pixel = picture.at(column.source, row.source);
                    const auto weight =
                        static_cast<std::uint64_t>(row.weight) * static_cast<std::uint64_t>(column.weight);
                    for (int c = 0; c < 3; ++c)
                        sums[c] += weight * ((pixel >> (16 - 8 * c)) & 0xFF);
                }
            }
            // The result is always opaque; only the three colour channels are averaged, and the
            // source's top byte is ignored.
            std::uint32_t pixel = 0xFF000000;
            // Adding half the area rounds to the nearest. A sum is at most 255 times the area, so
            // the quotient stays within a byte and cannot spill into the next channel.
            for (int c = 0; c < 3; ++c)
                pixel |= static_cast<std::uint32_t>((sums[c] + area / 2) / area) << (16 - 8 * c);
            result.pixels[static_cast<std::size_t>(y) * size.width + x] = pixel;
        }
    }
    return result;
}

} // namespace

Size ThumbnailSize(int size)
{
    // A size of 600 gives factor 2 and so 512 x 384.
    if (size >= content::kScreenWidth) {
        const int factor = size / content::kScreenWidth;
        return Size{content::kScreenWidth * factor, content::kScreenHeight * factor};
    }
    // Doubling both sides of the division rounds to the nearest without fractions: size 2 gives
    // (768 + 256) / 512 = 2, for an exact 1.5.
    const int height = (size * content::kScreenHeight * 2 + content::kScreenWidth) / (2 * content::kScreenWidth);
    return Size{size, height > 0 ? height : 1};
}

content::Picture ScalePicture(const content::Picture& picture, Size size)
{
    // The height has to grow by the same factor as the width; otherwise the picture is averaged.
    // The picture's width must not be zero, as it divides here.
    if (size.width >= picture.width && size.width % picture.width == 0 &&
        size.height == picture.height * (size.width / picture.width))
        return enlarged(picture, size.width / picture.width);
    return averaged(picture, size);
}

bool MakeThumbnail(const std::string& path, int size, std::string& png, std::string& problem)
{
    // Cleared first, so that text left by an earlier call is not taken for this one's.
    problem.clear();
    if (const std::string refusal = FileStreaming::NotAFileReason(path); !refusal.empty()) {
        problem = refusal;
        return false;
    }
    const content::ScreenImageLoad load = [](const zxMedia::ImageName& image, const std::string&,
                                             zxMedia::MediaState& media) {
        zxMedia::LoadProgress progress;
        const zxMedia::LoadResult result = zxMedia::LoadImageFile(image, media, {}, &progress);
        if (result == zxMedia::LoadResult::Loaded)
            return true;
        // The records read whole before damage hold whole screens as well as a sound image's.
        if (result != zxMedia::LoadResult::LoadFailed || !progress.walkBegun)
            return false;
        zxMedia::KeepWholeRecords(media, progress);
        return progress.recordsWhole > 0;
    };
    const zxMedia::ImageName image = zxMedia::ResolveImageName(path);
    // An archive has no format of its own here and still passes, because the search looks inside
    // it.
    if (image.format == nullptr && !image.archive) {
        problem = "no image of a format that this program reads";
        return false;
    }
    content::FoundScreen found;
    if (!content::FindLoadingScreen(image, path, load, found, problem))
        return false;
    const content::Picture screen = content::RecordPicture(found.record, content::ContentView::Picture);
    return extraction::EncodePng(ScalePicture(screen, ThumbnailSize(size)), png, problem);
}

} // namespace thumbnail
