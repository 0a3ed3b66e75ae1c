#pragma once
// What a thumbnail of a screen should be, worked out another way than the program works it out:
// RGB bytes in, RGB bytes out (and a PNG's pixels read back). Growing, the thumbnail pixel (x, y) is the screen's pixel
// under its centre; shrinking, each channel is the sum over every screen pixel of its value times the area it shares
// with the thumbnail pixel's rectangle, over that rectangle's area, rounded.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <png.h>

namespace thumbnailtest {

struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes; // row by row, three a pixel
};

// The pixels of a PNG's bytes as RGB; no pixels when they are no PNG.
inline Rgb decodePng(const std::string& bytes)
{
    Rgb rgb;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
        return rgb;
    image.format = PNG_FORMAT_RGB;
    rgb.bytes.assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, rgb.bytes.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return Rgb{};
    }
    rgb.width = static_cast<int>(image.width);
    rgb.height = static_cast<int>(image.height);
    return rgb;
}

// Where the thumbnail of a 4:3 screen fits a square of `size`.
inline void fittedSize(int size, int& width, int& height)
{
    if (size >= 256) {
        width = 256 * (size / 256);
        height = 192 * (size / 256);
    } else {
        width = size;
        height = static_cast<int>(std::floor(size * 0.75 + 0.5));
        if (height < 1)
            height = 1;
    }
}

inline Rgb referenceScale(const Rgb& screen, int width, int height)
{
    Rgb out;
    out.width = width;
    out.height = height;
    out.bytes.assign(static_cast<std::size_t>(width) * height * 3, 0);
    // Lengths in units of which a screen pixel is `width` (`height`) long and a thumbnail pixel
    // the screen's width (height): every edge then falls on a whole unit.
    const long long sw = screen.width;
    const long long sh = screen.height;
    for (long long y = 0; y < height; ++y) {
        for (long long x = 0; x < width; ++x) {
            long long sums[3] = {0, 0, 0};
            long long area = 1;
            if (width >= screen.width) {
                const long long px = (2 * x + 1) * sw / (2 * width); // the pixel under the centre
                const long long py = (2 * y + 1) * sh / (2 * height);
                for (int c = 0; c < 3; ++c)
                    sums[c] = screen.bytes[static_cast<std::size_t>((py * sw + px) * 3 + c)];
            } else {
                const long long left = x * sw, right = left + sw, top = y * sh, bottom = top + sh;
                area = sw * sh;
                for (long long py = 0; py < sh; ++py) {
                    const long long h = std::min(bottom, (py + 1) * height) - std::max(top, py * height);
                    if (h <= 0)
                        continue;
                    for (long long px = 0; px < sw; ++px) {
                        const long long w = std::min(right, (px + 1) * width) - std::max(left, px * width);
                        if (w <= 0)
                            continue;
                        for (int c = 0; c < 3; ++c)
                            sums[c] += w * h * screen.bytes[static_cast<std::size_t>((py * sw + px) * 3 + c)];
                    }
                }
            }
            for (int c = 0; c < 3; ++c)
                out.bytes[static_cast<std::size_t>((y * width + x) * 3 + c)] =
                    static_cast<std::uint8_t>((2 * sums[c] + area) / (2 * area));
        }
    }
    return out;
}

} // namespace thumbnailtest
