/*
 * Turns Spectrum screen and font bytes into ARGB pixels. DecodeScreen combines each bitmap byte
 * with the attribute of its 8 x 8 cell, while DecodeFontSheet paints glyphs over a sheet filled
 * with the grid colour. Both read through byteAt, so short input needs no checks of its own.
 */
#include "Pictures.h"

#include <utility>

namespace content {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr std::uint32_t kNormal = 0xD7;
constexpr std::uint32_t kBright = 0xFF;

std::uint8_t byteAt(ByteSpan bytes, std::size_t i) { return i < bytes.size ? bytes[i] : 0; }

// The Spectrum's bitmap is not stored in line order: the third of the screen, the line within the
// cell and the cell row each have their own bits. For y = 74 and column 3 the parts are 2048, 512,
// 32 and 3, giving offset 2595.
std::size_t bitmapOffset(int y, int column)
{
    return static_cast<std::size_t>(((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2) | column);
}

} // namespace

// Bit 0 lights blue, bit 1 red and bit 2 green, so the shifts are not in bit order. Colour 6 at
// normal intensity gives 0xFFD7D700.
std::uint32_t SpectrumColour(int colour, bool bright)
{
    const std::uint32_t level = bright ? kBright : kNormal;
    std::uint32_t argb = kOpaque;
    if (colour & 1)
        argb |= level;
    if (colour & 2)
        argb |= level << 16;
    if (colour & 4)
        argb |= level << 8;
    return argb;
}

Picture DecodeScreen(ByteSpan screen, bool secondFlashPhase)
{
    Picture picture;
    picture.width = kScreenWidth;
    picture.height = kScreenHeight;
    picture.pixels.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int column = 0; column < kScreenWidth / 8; ++column) {
            // One attribute serves eight pixel lines: y = 74 lies in cell row 9, whose attributes
            // start 288 bytes after the bitmap.
            const std::uint8_t attribute =
                byteAt(screen, zx::kBitmapLength + static_cast<std::size_t>(y / 8) * (kScreenWidth / 8) + column);
            const bool bright = (attribute & 0x40) != 0;
            std::uint32_t ink = SpectrumColour(attribute & 0x07, bright);
            std::uint32_t paper = SpectrumColour((attribute >> 3) & 0x07, bright);
            if ((attribute & 0x80) && secondFlashPhase)
                std::swap(ink, paper);
            const std::uint8_t bits = byteAt(screen, bitmapOffset(y, column));
            std::uint32_t* row = &picture.pixels[static_cast<std::size_t>(y) * kScreenWidth + column * 8];
            for (int bit = 0; bit < 8; ++bit)
                row[bit] = (bits & (0x80 >> bit)) ? ink : paper;
        }
    }
    return picture;
}

Picture DecodeFontSheet(ByteSpan font)
{
    // A cell and the grid line before it; the extra 1 in each dimension closes the right and
    // bottom edges.
    constexpr int pitch = kFontCell + 1;
    Picture picture;
    picture.width = kFontColumns * pitch + 1;
    picture.height = kFontRows * pitch + 1;
    // The grid is never drawn as such: it is what remains of this fill between the cells.
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, kFontGrid);
    for (int character = 0; character < kFontColumns * kFontRows; ++character) {
        // Character 33 of the sheet, code 65, falls in column 1 and row 2, so its cell starts at x
        // = 10, y = 19.
        const int left = 1 + (character % kFontColumns) * pitch;
        const int top = 1 + (character / kFontColumns) * pitch;
        for (int line = 0; line < kFontCell; ++line) {
            const std::uint8_t bits = byteAt(font, static_cast<std::size_t>(character) * kFontCell + line);
            std::uint32_t* row = &picture.pixels[static_cast<std::size_t>(top + line) * picture.width + left];
            for (int bit = 0; bit < kFontCell; ++bit)
                row[bit] = (bits & (0x80 >> bit)) ? kFontInk : kFontPaper;
        }
    }
    return picture;
}

} // namespace content
