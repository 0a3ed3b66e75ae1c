// veltrane-thumbnail-pixelcheck SIZE THUMBNAIL.png SCREEN.png: exit 0 when the thumbnail is at
// most SIZE x SIZE and its pixels are those of the screen (a PNG of veltrane-ls --screen) scaled
// as the thumbnailer scales, worked out on its own (ReferenceScale.h); otherwise says why, exit 1.
// The installed-tree test runs it on what the installed thumbnailer wrote.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ReferenceScale.h"

namespace {

bool readPng(const char* path, thumbnailtest::Rgb& rgb)
{
    std::ifstream in(path, std::ios::binary);
    rgb = thumbnailtest::decodePng(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    return rgb.width > 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: veltrane-thumbnail-pixelcheck SIZE THUMBNAIL.png SCREEN.png\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    thumbnailtest::Rgb thumbnail;
    thumbnailtest::Rgb screen;
    if (!readPng(argv[2], thumbnail) || !readPng(argv[3], screen)) {
        std::printf("%s or %s is no PNG\n", argv[2], argv[3]);
        return 1;
    }
    int width = 0;
    int height = 0;
    thumbnailtest::fittedSize(size, width, height);
    if (thumbnail.width > size || thumbnail.height > size || thumbnail.width != width || thumbnail.height != height) {
        std::printf("%d x %d, not %d x %d within %d\n", thumbnail.width, thumbnail.height, width, height, size);
        return 1;
    }
    const thumbnailtest::Rgb expected = thumbnailtest::referenceScale(screen, width, height);
    for (std::size_t i = 0; i < expected.bytes.size(); ++i) {
        if (expected.bytes[i] != thumbnail.bytes[i]) {
            const std::size_t pixel = i / 3;
            std::printf("pixel (%zu, %zu) channel %zu is %d, not %d\n", pixel % static_cast<std::size_t>(width),
                        pixel / static_cast<std::size_t>(width), i % 3, thumbnail.bytes[i], expected.bytes[i]);
            return 1;
        }
    }
    return 0;
}
