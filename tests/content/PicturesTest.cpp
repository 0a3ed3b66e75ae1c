// Screens and font sheets from bytes whose pixels are known.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "Pictures.h"

using namespace contenttest;

namespace {

// The palette written out, normal then bright: black, blue, red, magenta, green, cyan, yellow, white.
constexpr std::uint32_t kNormal[8] = {0xFF000000, 0xFF0000D7, 0xFFD70000, 0xFFD700D7,
                                      0xFF00D700, 0xFF00D7D7, 0xFFD7D700, 0xFFD7D7D7};
constexpr std::uint32_t kBright[8] = {0xFF000000, 0xFF0000FF, 0xFFFF0000, 0xFFFF00FF,
                                      0xFF00FF00, 0xFF00FFFF, 0xFFFFFF00, 0xFFFFFFFF};

TEST(Palette, NormalAndBrightColours)
{
    for (int colour = 0; colour < 8; ++colour) {
        EXPECT_EQ(content::SpectrumColour(colour, false), kNormal[colour]) << colour;
        EXPECT_EQ(content::SpectrumColour(colour, true), kBright[colour]) << colour;
    }
}

// Every cell's bitmap byte is 0xF0, so its left four pixels show the ink and the right four the
// paper. Column c has ink c % 8 and paper c / 4 (so every ink meets every paper along a row of
// cells as the rows go on); rows 12-23 are bright; every third row flashes.
struct Stripes {
    static int ink(int column, int row) { return (column + row) % 8; }
    static int paper(int column, int) { return column / 4; }
    static bool bright(int row) { return row >= 12; }
    static bool flash(int row) { return row % 3 == 0; }

    static Bytes screen()
    {
        Bytes bytes(zx::kScreenLength, 0xF0);
        for (int row = 0; row < 24; ++row) {
            for (int column = 0; column < 32; ++column) {
                bytes[6144 + static_cast<std::size_t>(row) * 32 + column] = static_cast<std::uint8_t>(
                    (flash(row) ? 0x80 : 0) | (bright(row) ? 0x40 : 0) | (paper(column, row) << 3) | ink(column, row));
            }
        }
        return bytes;
    }
};

TEST(Screen, StripesOfEveryInkPaperAndBrightness)
{
    const content::Picture picture = content::DecodeScreen(Stripes::screen());
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 192);
    ASSERT_EQ(picture.pixels.size(), 256u * 192u);
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int column = x / 8;
            const int row = y / 8;
            const std::uint32_t* palette = Stripes::bright(row) ? kBright : kNormal;
            const int colour = x % 8 < 4 ? Stripes::ink(column, row) : Stripes::paper(column, row);
            ASSERT_EQ(picture.at(x, y), palette[colour]) << "pixel " << x << "," << y;
        }
    }
}

TEST(Screen, SecondFlashPhaseSwapsInkAndPaperOfFlashingCellsOnly)
{
    const content::Picture first = content::DecodeScreen(Stripes::screen());
    const content::Picture second = content::DecodeScreen(Stripes::screen(), true);
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 32; ++column) {
            const int x = column * 8;
            const int y = row * 8 + 3;
            if (Stripes::flash(row)) {
                EXPECT_EQ(second.at(x, y), first.at(x + 7, y)) << column << "," << row;
                EXPECT_EQ(second.at(x + 7, y), first.at(x, y)) << column << "," << row;
            } else {
                EXPECT_EQ(second.at(x, y), first.at(x, y)) << column << "," << row;
            }
        }
    }
}

struct PixelCase {
    std::size_t offset; // a bitmap byte
    int bit;            // 7 is the leftmost
    int x;
    int y;
};

class ScreenAddressTest : public ::testing::TestWithParam<PixelCase> {};

// One pixel set on a white-paper, black-ink screen lands where the Spectrum shows it.
TEST_P(ScreenAddressTest, OneBitLightsOnePixel)
{
    const PixelCase& c = GetParam();
    Bytes bytes(zx::kScreenLength, 0);
    std::fill(bytes.begin() + 6144, bytes.end(), 0x38);
    bytes[c.offset] = static_cast<std::uint8_t>(1 << c.bit);
    const content::Picture picture = content::DecodeScreen(bytes);
    int lit = 0;
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            if (picture.at(x, y) == kNormal[0]) {
                ++lit;
                EXPECT_EQ(x, c.x);
                EXPECT_EQ(y, c.y);
            }
        }
    }
    EXPECT_EQ(lit, 1);
}

// Pixel lines step by 256 bytes inside a character row, character rows by 32 bytes inside a
// third, and thirds by 2048 bytes.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Layout, ScreenAddressTest, ::testing::Values(
    PixelCase{0, 7, 0, 0},
    PixelCase{0, 0, 7, 0},
    PixelCase{1, 7, 8, 0},
    PixelCase{31, 0, 255, 0},
    PixelCase{256, 7, 0, 1},
    PixelCase{7 * 256, 7, 0, 7},
    PixelCase{32, 7, 0, 8},
    PixelCase{7 * 32 + 7 * 256, 7, 0, 63},
    PixelCase{2048, 7, 0, 64},
    PixelCase{4096 + 5 * 32 + 3 * 256 + 10, 4, 83, 128 + 40 + 3},
    PixelCase{6143, 0, 255, 191}
));
// clang-format on

TEST(Screen, MissingBytesShowBlack)
{
    Bytes bitmapOnly(6144, 0xFF);
    const content::Picture picture = content::DecodeScreen(bitmapOnly);
    for (const std::uint32_t pixel : picture.pixels)
        ASSERT_EQ(pixel, kNormal[0]);
    EXPECT_EQ(content::DecodeScreen(Bytes{}).pixels.size(), 256u * 192u);
}

// Character c's rows: its code, then 0 six times, then 0xFF.
Bytes labelledFont(std::size_t size = zx::kFontLength)
{
    Bytes font(zx::kFontLength, 0);
    for (int c = 0; c < 96; ++c) {
        font[static_cast<std::size_t>(c) * 8] = static_cast<std::uint8_t>(32 + c);
        font[static_cast<std::size_t>(c) * 8 + 7] = 0xFF;
    }
    font.resize(size);
    return font;
}

TEST(FontSheet, SixteenBySixCellsBetweenGridLines)
{
    const content::Picture sheet = content::DecodeFontSheet(labelledFont());
    ASSERT_EQ(sheet.width, 145);
    ASSERT_EQ(sheet.height, 55);
    for (int i = 0; i <= 16; ++i)
        for (int y = 0; y < sheet.height; ++y)
            ASSERT_EQ(sheet.at(i * 9, y), content::kFontGrid) << "grid column " << i;
    for (int i = 0; i <= 6; ++i)
        for (int x = 0; x < sheet.width; ++x)
            ASSERT_EQ(sheet.at(x, i * 9), content::kFontGrid) << "grid row " << i;
}

TEST(FontSheet, EachCharacterInItsCell)
{
    const content::Picture sheet = content::DecodeFontSheet(labelledFont());
    for (int code = 32; code < 128; ++code) {
        const int left = 1 + (code - 32) % 16 * 9;
        const int top = 1 + (code - 32) / 16 * 9;
        for (int bit = 0; bit < 8; ++bit) {
            const bool set = (code >> (7 - bit)) & 1;
            ASSERT_EQ(sheet.at(left + bit, top), set ? content::kFontInk : content::kFontPaper) << code;
            ASSERT_EQ(sheet.at(left + bit, top + 3), content::kFontPaper) << code;
            ASSERT_EQ(sheet.at(left + bit, top + 7), content::kFontInk) << code;
        }
    }
}

TEST(FontSheet, ShortFontLeavesTheMissingCharactersBlank)
{
    // Characters 32-33 whole, 34 without its last row, nothing after.
    const content::Picture sheet = content::DecodeFontSheet(labelledFont(23));
    EXPECT_EQ(sheet.at(1 + 9 + 1, 1 + 7), content::kFontInk);    // '!' last row
    EXPECT_EQ(sheet.at(1 + 18 + 2, 1), content::kFontInk);       // '"' is 0x22: bit 5 set
    EXPECT_EQ(sheet.at(1 + 18 + 1, 1 + 7), content::kFontPaper); // '"' last row missing
    EXPECT_EQ(sheet.at(1 + 15 * 9 + 1, 1 + 54 - 9), content::kFontPaper);
}

} // namespace
