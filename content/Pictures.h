#pragma once
// Spectrum pictures as plain pixel buffers: a 6912-byte screen and a 768-byte font sheet.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ContentBytes.h"
#include "ZxFormats.h"

namespace content {

// Pixels row by row from the top left, each 0xAARRGGBB and opaque: the layout of a 32-bit
// QImage, and two shifts from the RGB bytes that a PNG writer wants.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline constexpr int kScreenWidth = 256;
inline constexpr int kScreenHeight = 192;

// Colour 0-7 (black, blue, red, magenta, green, cyan, yellow, white) at normal or bright
// intensity: 0xD7 and 0xFF per lit channel; black stays black when bright.
std::uint32_t SpectrumColour(int colour, bool bright);

// The screen as the Spectrum shows it. Flashing cells are drawn in their first phase (ink as
// ink) unless secondFlashPhase swaps their ink and paper. Bytes missing from a short screen
// count as 0, so they show black.
Picture DecodeScreen(ByteSpan screen, bool secondFlashPhase = false);

// The 96 characters 32-127 of a font, 8 bytes each with bit 7 leftmost, as a sheet of 16
// columns and 6 rows of 8 x 8 cells in black on white, between grey grid lines of one pixel
// (145 x 55 pixels). Character c sits in column (c - 32) % 16 and row (c - 32) / 16. Bytes
// missing from a short font count as 0.
inline constexpr int kFontColumns = 16;
inline constexpr int kFontRows = 6;
inline constexpr int kFontCell = 8;
inline constexpr std::uint32_t kFontInk = 0xFF000000;
inline constexpr std::uint32_t kFontPaper = 0xFFFFFFFF;
inline constexpr std::uint32_t kFontGrid = 0xFFA0A0A0;
Picture DecodeFontSheet(ByteSpan font);

} // namespace content
