/*
 * Turns a picture's 32-bit pixels into the bytes of a PNG held in memory, through libpng's
 * simplified write API. EncodePng checks the sides against the pixel count, packs the colours into
 * a tight RGB buffer and then calls the writer twice on one PngImage, whose destructor frees what
 * libpng holds on every way out. The caller's png changes only on success, problem only on
 * failure.
 */
#include "PngPicture.h"

#include <cstdint>
#include <vector>

#include <png.h>

namespace extraction {

namespace {

// Owns the simplified API's control structure for one write.
class PngImage {
public:
    PngImage()
    {
        m_image.version = PNG_IMAGE_VERSION;
        m_image.format = PNG_FORMAT_RGB;
    }
    ~PngImage() { png_image_free(&m_image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* get() { return &m_image; }
    std::string reason() const { return m_image.message[0] != '\0' ? m_image.message : "the PNG could not be made"; }

private:
    png_image m_image{};
};

} // namespace

bool EncodePng(const content::Picture& picture, std::string& png, std::string& problem)
{
    // The signs are tested first, so a negative side never reaches the unsigned product. A 3 by 2
    // picture must bring exactly 6 pixels.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
        problem = "the picture is empty";
        return false;
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (const std::uint32_t pixel : picture.pixels) {
        // Each cast keeps the low byte of the shifted value, so the top byte is dropped:
        // 0x12FF8040 gives FF, 80, 40.
        rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
        rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
        rgb.push_back(static_cast<std::uint8_t>(pixel));
    }

    // The first call measures, the second writes into memory of that size.
    PngImage image;
    image.get()->width = static_cast<png_uint_32>(picture.width);
    image.get()->height = static_cast<png_uint_32>(picture.height);
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(image.get(), nullptr, &size, 0, rgb.data(), 0, nullptr) == 0 || size == 0) {
        problem = image.reason();
        return false;
    }
    std::string bytes(size, '\0');
    if (png_image_write_to_memory(image.get(), bytes.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
        problem = image.reason();
        return false;
    }
    bytes.resize(size);
    png = std::move(bytes);
    return true;
}

} // namespace extraction
