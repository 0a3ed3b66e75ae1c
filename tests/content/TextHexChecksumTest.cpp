// Texts with their line ends, the hex dump, and tape block checksums.
#include <gtest/gtest.h>

#include <string>

#include "ContentTestSupport.h"
#include "HexView.h"
#include "ImageBuilders.h"
#include "RecordContent.h"
#include "TapeChecksum.h"
#include "TextView.h"

using namespace contenttest;
using content::LineEnds;

namespace {

struct TextCase {
    const char* label;
    std::string bytes;
    const char* text;
    LineEnds ends;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

class TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTest, Decodes)
{
    const TextCase& c = GetParam();
    const content::TextContent decoded = content::DecodeText(span(c.bytes));
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.lineEnds, c.ends);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, TextTest, ::testing::Values(
    TextCase{"Empty",              "",                        "",                  LineEnds::None},
    TextCase{"OneLine",            "abc",                     "abc",               LineEnds::None},
    TextCase{"Cr",                 "one\rtwo\r",              "one\ntwo\n",        LineEnds::Cr},
    TextCase{"Lf",                 "one\ntwo",                "one\ntwo",          LineEnds::Lf},
    TextCase{"CrLf",               "one\r\ntwo\r\n",          "one\ntwo\n",        LineEnds::CrLf},
    TextCase{"EmptyLinesKept",     "a\r\n\r\nb",              "a\n\nb",            LineEnds::CrLf},
    TextCase{"CrLfAndLf",          "a\r\nb\nc",               "a\nb\nc",           LineEnds::Mixed},
    TextCase{"LfCrIsTwoEnds",      "a\n\rb",                  "a\n\nb",            LineEnds::Mixed},
    TextCase{"CrAtTheEnd",         "a\r",                     "a\n",               LineEnds::Cr},
    TextCase{"AsciiAndTab",        "x\t ~{}",                 "x\t ~{}",           LineEnds::None},
    TextCase{"PoundAt96",          "`5 for a \x60",            "£5 for a £",        LineEnds::None},
    TextCase{"CopyrightAt127",     "\x7F" "1982",             "©1982",             LineEnds::None},
    TextCase{"OtherBytesVisible",  std::string("\x00\x1A\x80\xFF", 4), "•(0)•(26)•(128)•(255)", LineEnds::None},
    TextCase{"EscapeNeverPassed",  "\x1B[2J",                 "•(27)[2J",          LineEnds::None}
));
// clang-format on

// The share of bytes that a text has and machine code has not: 9 in 10 of the first 1024, less
// the NULs that pad the end, printed by the Spectrum or CR, LF and TAB.
TEST(Text, MostlyTextByTheShareOfPrintedBytesAndLineEnds)
{
    EXPECT_TRUE(content::IsMostlyText(Bytes{}));
    EXPECT_TRUE(content::IsMostlyText(bytesOf("one\r\ntwo\ttabbed\n")));
    // Cyrillic in the upper half, keywords and graphics are all printed by the Spectrum.
    EXPECT_TRUE(content::IsMostlyText(Bytes{0xE0, 0xE1, 0x20, 0x80, 0x8F, 0xF5, 0x0D}));
    // A text padded with NULs to its sectors' end.
    Bytes padded = bytesOf("a short note\r");
    padded.resize(512, 0);
    EXPECT_TRUE(content::IsMostlyText(padded));

    // 9 in 10 exactly is text, one control byte more is not.
    Bytes tenth(90, 'a');
    tenth.resize(100, 0x01);
    EXPECT_TRUE(content::IsMostlyText(tenth));
    tenth[89] = 0x01;
    EXPECT_FALSE(content::IsMostlyText(tenth));
    // Only the first 1024 bytes count.
    Bytes late(1024, 'a');
    late.resize(4096, 0x01);
    EXPECT_TRUE(content::IsMostlyText(late));
    // Z80 code: DI, LD BC,0, DJNZ ... every few bytes below 32.
    EXPECT_FALSE(content::IsMostlyText(Bytes{0xF3, 0x01, 0x00, 0x00, 0x10, 0xFE, 0x21, 0x00, 0x40, 0xC9}));
}

TEST(Text, ARecordOpensOnHexOnlyWhenItsTextIsMostlyNotText)
{
    content::RecordContent record;
    record.Views = {content::ContentView::Text, content::ContentView::Hex};
    record.Bytes = bytesOf("plain words\r");
    EXPECT_EQ(content::StartingView(record), content::ContentView::Text);
    record.Bytes = Bytes{0xF3, 0x01, 0x00, 0x00, 0x10, 0xFE, 0x21, 0x00, 0x40, 0xC9};
    EXPECT_EQ(content::StartingView(record), content::ContentView::Hex);
    // Only a text is judged by its bytes.
    record.Views = {content::ContentView::Picture, content::ContentView::Hex};
    EXPECT_EQ(content::StartingView(record), content::ContentView::Picture);
}

TEST(Hex, ColumnCharacters)
{
    // One character per byte: the name rendering where it gives one, '.' where it gives more.
    const struct {
        std::uint8_t byte;
        char32_t shown;
    } cases[] = {{' ', ' '}, {'A', 'A'}, {'~', '~'}, {'&', '&'}, {95, '_'},  {96, 0x00A7}, {127, 0x00A9},
                 {0, '.'},   {1, '.'},   {13, '.'},  {31, '.'},  {128, '.'}, {0x90, '.'},  {255, '.'}};
    for (const auto& c : cases)
        EXPECT_EQ(content::HexColumnCharacter(c.byte), c.shown) << int{c.byte};
}

TEST(Hex, LinesOfSixteenWithAShortLastLine)
{
    Bytes bytes;
    for (int i = 0; i < 20; ++i)
        bytes.push_back(static_cast<std::uint8_t>(0x3C + i));
    bytes[1] = 0x60;
    bytes[2] = 0x0D;
    EXPECT_EQ(content::HexDump(bytes),
              std::string("0000  3C 60 0D 3F 40 41 42 43  44 45 46 47 48 49 4A 4B  <§.?@ABCDEFGHIJK\n") +
                  "0010  4C 4D 4E 4F" + std::string(39, ' ') + "LMNO\n");
}

TEST(Hex, EmptyAndExactLines)
{
    EXPECT_EQ(content::HexDump(Bytes{}), "");
    const std::string dump = content::HexDump(Bytes(32, 0x41));
    EXPECT_EQ(dump, "0000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  AAAAAAAAAAAAAAAA\n"
                    "0010  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  AAAAAAAAAAAAAAAA\n");
}

TEST(Hex, OffsetsWidenPast64K)
{
    const std::string small = content::HexDump(Bytes(65536, 0));
    EXPECT_EQ(small.substr(small.rfind("\n", small.size() - 2) + 1, 5), "FFF0 ");
    const std::string large = content::HexDump(Bytes(65537, 0));
    EXPECT_EQ(large.substr(0, 6), "00000 ");
    EXPECT_EQ(large.substr(large.rfind("\n", large.size() - 2) + 1, 6), "10000 ");
}

TEST(Checksum, XorOfFlagAndPayload)
{
    EXPECT_EQ(content::TapeChecksum(0x00, Bytes{}), 0x00);
    EXPECT_EQ(content::TapeChecksum(0xFF, Bytes{}), 0xFF);
    EXPECT_EQ(content::TapeChecksum(0xFF, Bytes{0x0F, 0xF0, 0x01}), 0x01);
    EXPECT_EQ(content::TapeChecksum(0x7E, Bytes{0x0F, 0xF0, 0x01}), 0x80);
    EXPECT_EQ(content::TapeChecksum(0x00, Bytes{0x55, 0x55}), 0x00);
}

// The builder's tape blocks carry checksums made as a Spectrum saves them; every one verifies,
// and one changed payload byte does not.
TEST(Checksum, VerdictPerBlockOfATape)
{
    imagebuilders::TapeBuilder builder;
    builder.header(0, "program", 100, 10, 100).data(100).header(3, "screen", 6912, 16384, 32768).data(6912);
    Bytes tap = builder.tap();
    auto verdicts = [](const Bytes& image) {
        std::vector<content::ChecksumVerdict> all;
        for (std::size_t at = 0; at + 2 <= image.size();) {
            const std::size_t length = image[at] | (image[at + 1] << 8);
            const content::ByteSpan payload(image.data() + at + 3, length - 2);
            all.push_back(content::CheckTapeBlock(image[at + 2], payload, image[at + 1 + length]));
            at += 2 + length;
        }
        return all;
    };
    const std::vector<content::ChecksumVerdict> good = verdicts(tap);
    ASSERT_EQ(good.size(), 4u);
    for (const content::ChecksumVerdict& verdict : good)
        EXPECT_TRUE(verdict.ok());

    tap[2 + 19 + 2 + 1 + 50] ^= 0x04; // a byte in the middle of the program's data
    const std::vector<content::ChecksumVerdict> bad = verdicts(tap);
    EXPECT_TRUE(bad[0].ok());
    EXPECT_FALSE(bad[1].ok());
    EXPECT_EQ(bad[1].computed, good[1].computed ^ 0x04);
    EXPECT_EQ(bad[1].stored, good[1].stored);
    EXPECT_TRUE(bad[2].ok());
}

TEST(Checksum, VerdictTexts)
{
    EXPECT_EQ(content::DescribeChecksum({0x3F, 0x3F}), "Checksum OK (0x3F)");
    EXPECT_EQ(content::DescribeChecksum({0x12, 0x3F}), "Checksum wrong: stored 0x12, computed 0x3F");
}

} // namespace
