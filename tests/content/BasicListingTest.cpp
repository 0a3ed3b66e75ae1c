// The BASIC lister on programs built byte by byte: the text of one line, then whole listings,
// where they stop, and the tape and TR-DOS ways of giving a program's length and auto-start line.
#include <gtest/gtest.h>

#include <string>

#include "BasicListing.h"
#include "ContentTestSupport.h"

using namespace contenttest;
using content::BasicMode;
using content::BasicStop;

namespace {

// The mode matters for bytes 0xA3 and 0xA4, which are keywords or user-defined graphics depending
// on the machine; rows that leave it out use the 128K reading.
struct LineCase {
    const char* label;
    std::string body; // the bytes after the length word, without the closing 0x0D
    const char* expected;
    BasicMode mode = BasicMode::Spectrum128;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. It makes failures show the row's label instead of a dump of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

class BasicLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(BasicLineTest, Renders)
{
    const LineCase& c = GetParam();
    // Adds the closing 0x0D that the rows leave out, so the renderer sees a complete line body.
    const std::string body = c.body + "\r";
    // In the spacing rows a keyword's leading space is dropped when the output already ends in
    // one: two PRINT tokens give ` PRINT PRINT ` with a single space between them. Control codes
    // and hidden numbers do not change that state, so the OR after a typed space and `{INK 2}`
    // gets no second space.
    EXPECT_EQ(content::RenderBasicLine(span(body), c.mode), c.expected);
}

// The spacing rows were checked against listbasic, which follows the Spectrum's own rule.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Spacing, BasicLineTest, ::testing::Values(
    LineCase{"CommandsBothSides",          "\xF5\xF5",                 " PRINT PRINT "},
    LineCase{"SpaceBeforeUnlessLastIsOne", "a \xC5" "b",               "a OR b"},
    LineCase{"TypedSpacesKept",            "a  \xC5" "b",              "a  OR b"},
    LineCase{"AfterTrailingSpace",         "\xF5 \xC5",                " PRINT  OR "},
    LineCase{"InsideString",               "\xF5\" \xC5\"",            " PRINT \" OR \""},
    LineCase{"OperatorsBare",              "\xC7\xC5",                 "<= OR "},
    LineCase{"GreaterEqualThenCommand",    "\xC8\xF5",                 ">= PRINT "},
    LineCase{"RndBare",                    "\xA5\xA5\xF5",             "RNDRND PRINT "},
    LineCase{"PiBare",                     "\xA7\xA7",                 "PIPI"},
    LineCase{"InkeyBare",                  "\xA6" "a",                 "INKEY$a"},
    LineCase{"FunctionsNoLeadingSpace",    "\xC4\xC4\xC5",             "BIN BIN OR "},
    LineCase{"DollarFunctionTrailing",     "\xC1" "1",                 "STR$ 1"},
    LineCase{"OpenHashNoTrailing",         "\xD3\xC5",                 " OPEN # OR "},
    LineCase{"CloseHash",                  "\xD4" "4",                 " CLOSE #4"},
    LineCase{"AfterColon",                 ":\xF5",                    ": PRINT "},
    LineCase{"LeadingTypedSpace",          " \xF5",                    " PRINT "},
    LineCase{"FnAfterDefFn",               "\xCE" "a",                 " DEF FN a"},
    LineCase{"IfThen",                     "\xFA\xA5\xCB\xF5",         " IF RND THEN PRINT "},
    LineCase{"ControlKeepsSpaceState",     " \x10\x02\xC5",            " {INK 2}OR "},
    LineCase{"NumberKeepsSpaceState",      std::string(" \x0E\x00\x00\x01\x00\x00\xC5", 8), " OR "},
    LineCase{"BlockGraphicIsNotSpace",     "\x80\xC5",                 "\u00A0 OR "}
));

// A hidden number is 0x0E and the five bytes after it, skipped without being looked at, so a quote
// among them does not end a string. Inside quotes 0xA3 is Ⓣ, outside them SPECTRUM in 128K mode.
// TAB reads its two bytes low first: 5 + 1 * 256 = 261. Rows that contain zero bytes pass an
// explicit length, since the literal would otherwise end at the first one.
INSTANTIATE_TEST_SUITE_P(Characters, BasicLineTest, ::testing::Values(
    LineCase{"HiddenNumberSkipped",        std::string("\xF5" "1\x0E\x00\x00\x01\x00\x00+2", 10), " PRINT 1+2"},
    LineCase{"HiddenNumberInString",       "\xF5\"a\x0E" "12345b\"",   " PRINT \"ab\""},
    LineCase{"HiddenNumberHoldsQuote",     std::string("\xF5\"\x0E\"\x00\x00\x00\x00\xA3\"", 10), " PRINT \"Ⓣ\""},
    LineCase{"HiddenNumberCutByLineEnd",   "\xEA\x0E" "12",            " REM "},
    LineCase{"PoundAndCopyright",          "\xEA\x60\x7F",             " REM £©"},
    LineCase{"AsciiAsItIs",                "\xEA\\{~|^_'",             " REM \\{~|^_'"},
    LineCase{"BlockGraphics",              "\xEA\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F",
                                           " REM \u00A0▝▘▀▗▐▚▜▖▞▌▛▄▟▙█"},
    LineCase{"UdgsAToS",                   "\xEA\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F\xA0\xA1\xA2",
                                           " REM ⒶⒷⒸⒹⒺⒻⒼⒽⒾⒿⓀⓁⓂⓃⓄⓅⓆⓇⓈ"},
    LineCase{"Keywords128",                "\xA3\xA4",                 " SPECTRUM PLAY "},
    LineCase{"UdgsInString128",            "\xF5\"\xA3\xA4\"\xA4",     " PRINT \"ⓉⓊ\" PLAY "},
    LineCase{"QuotesToggle",               "\xF5\"a\"\"\xA3\"\xA4",    " PRINT \"a\"\"Ⓣ\" PLAY "},
    LineCase{"KeywordsAfterRem",           "\xEA\"\xA3\"\xA4",         " REM \" SPECTRUM \" PLAY "},
    LineCase{"RemInStringIsText",          "\xF5\"\xEA\xA3\"",         " PRINT \" REM Ⓣ\""},
    LineCase{"Udgs48",                     "\xEA\xA3\xA4",             " REM ⓉⓊ",          BasicMode::Spectrum48},
    LineCase{"Udgs48OutsideStrings",       "\xA3\xF5",                 "Ⓣ PRINT ",          BasicMode::Spectrum48},
    LineCase{"ColourControls",             std::string("\x10\x01\x11\x02\x12\x01\x13\x00\x14\x01\x15\x00", 12),
                                           "{INK 1}{PAPER 2}{FLASH 1}{BRIGHT 0}{INVERSE 1}{OVER 0}"},
    LineCase{"AtTakesTwo",                 "\xF5\"\x16\x05\x0A" "x\"",  " PRINT \"{AT 5,10}x\""},
    LineCase{"TabTakesAWord",              "\x17\x05\x01" "x",         "{TAB 261}x"},
    LineCase{"ParameterIsAnyByte",         "\x10\x22\xA3",             "{INK 34} SPECTRUM "},
    LineCase{"OtherControls",              std::string("\x00\x06\x08\x0D\x0F\x18\x1F", 7),
                                           "{CHR$ 0}{CHR$ 6}{CHR$ 8}{CHR$ 13}{CHR$ 15}{CHR$ 24}{CHR$ 31}"}
));
// clang-format on

TEST(BasicLine, ParametersCutByTheLineEndShowQuestionMarksAndTheClosingEnterIsNoParameter)
{
    // Bodies without a closing 0x0D, as in a line that was cut off.
    EXPECT_EQ(content::RenderBasicLine(span("a\x10")), "a{INK ?}");
    // The first AT parameter is there and is shown; only the missing one becomes a question mark.
    EXPECT_EQ(content::RenderBasicLine(span("a\x16\x05")), "a{AT 5,?}");
    // TAB needs both bytes for its one number, so a single byte is not shown as half a value.
    EXPECT_EQ(content::RenderBasicLine(span("a\x17\x05")), "a{TAB ?}");
    // A line whose last byte is not 0x0D shows it.
    EXPECT_EQ(content::RenderBasicLine(span("\xF5"
                                            "1XZ")),
              " PRINT 1XZ");
    // The closing 0x0D ends the line: it is no parameter (a real program's {BRIGHT 13} was one).
    EXPECT_EQ(content::RenderBasicLine(span("\x13\r")), "{BRIGHT ?}");
    // The same result as without the 0x0D: as the last byte it closes the line, even where a
    // parameter is still due.
    EXPECT_EQ(content::RenderBasicLine(span("a\x16\x05\r")), "a{AT 5,?}");
    EXPECT_EQ(content::RenderBasicLine(span("a\x17\x05\r")), "a{TAB ?}");
    // A 13 before the line's end is a parameter like any other byte.
    EXPECT_EQ(content::RenderBasicLine(span("\x10\r\r")), "{INK 13}");
    // An empty body has neither a closing byte nor text, and gives an empty string.
    EXPECT_EQ(content::RenderBasicLine(span("")), "");
}

TEST(BasicListing, ListsEveryLineOfTheProgramAndNotTheVariables)
{
    // The first line takes 2 bytes for its number, 2 for its length, 5 of text and the closing
    // 0x0D, 10 in all; the second takes 6. That is why the second line is expected at offset 10
    // and the end at 16.
    const Bytes program = basicLine(10, "\xF5\"ok\"") + basicLine(20, "\xE2");
    // A number variable a = 0, then a line-shaped string the lister must not reach.
    const Bytes variables = Bytes{0x61, 0, 0, 0, 0, 0} + basicLine(30, "\xF5\"variable\"");
    // The program's length is passed separately from the bytes, and it alone marks where the
    // variables begin.
    const content::BasicListing listing =
        content::ListTapeBasic(program + variables, 10, static_cast<std::uint16_t>(program.size()));
    ASSERT_EQ(listing.lines.size(), 2u);
    EXPECT_EQ(listing.lines[0].number, 10);
    EXPECT_EQ(listing.lines[0].offset, 0u);
    EXPECT_EQ(listing.lines[0].text, " PRINT \"ok\"");
    EXPECT_EQ(listing.lines[1].number, 20);
    EXPECT_EQ(listing.lines[1].offset, 10u);
    EXPECT_EQ(listing.stop, BasicStop::Complete);
    // For a complete listing the stop offset is the program's length, not the size of the bytes
    // given.
    EXPECT_EQ(listing.stopOffset, program.size());
    EXPECT_EQ(listing.autoStart, std::optional<std::uint16_t>(10));
    // The space after each number here comes from the keyword that starts the line, not from the
    // formatter.
    EXPECT_EQ(content::FormatBasicListing(listing), "   10 PRINT \"ok\"\n   20 STOP \n");
    EXPECT_EQ(content::DescribeBasicStop(listing), "");
}

TEST(BasicListing, AutoStartFromTheTapeHeader)
{
    const Bytes program = basicLine(0, "\xE2");
    EXPECT_EQ(content::ListTapeBasic(program, 0, 6).autoStart, std::optional<std::uint16_t>(0));
    EXPECT_EQ(content::ListTapeBasic(program, 9999, 6).autoStart, std::optional<std::uint16_t>(9999));
    EXPECT_EQ(content::ListTapeBasic(program, 32767, 6).autoStart, std::optional<std::uint16_t>(32767));
    // The limit is 32768: from there up the header value means no auto-start, while 32767 is still
    // reported even though no such line exists in the program.
    EXPECT_FALSE(content::ListTapeBasic(program, 32768, 6).autoStart.has_value());
    EXPECT_FALSE(content::ListTapeBasic(program, 65535, 6).autoStart.has_value());
}

// The bytes and the claimed program length vary independently, which is what separates the two
// kinds of damage: BytesEnded when the data is shorter than the claim, LineCut when a line
// overruns a program that is all there.
struct StopCase {
    const char* label;
    Bytes bytes;
    std::size_t programLength;
    std::size_t lines;
    const char* lastText; // of the last line shown
    BasicStop stop;
    // Where the line that could not be read whole begins, not the byte at which reading ended.
    std::size_t stopOffset;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.label; }

class BasicStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(BasicStopTest, ShowsWhatItCouldReadAndWhereItStopped)
{
    const StopCase& c = GetParam();
    const content::BasicListing listing = content::ListBasic(c.bytes, c.programLength);
    // Ends the case on a mismatch, because calling back on an empty list below would be undefined.
    ASSERT_EQ(listing.lines.size(), c.lines);
    if (c.lines > 0) {
        // A damaged last line is still listed as far as it goes. With the length cut to 16, the
        // second line starts at 10, its text at 14, and two bytes remain: the PRINT token and a
        // quote.
        EXPECT_EQ(listing.lines.back().text, c.lastText);
    }
    EXPECT_EQ(listing.stop, c.stop);
    EXPECT_EQ(listing.stopOffset, c.stopOffset);
    // A sentence is produced exactly when the listing did not reach the program's end normally.
    EXPECT_EQ(content::DescribeBasicStop(listing).empty(), c.stop == BasicStop::Complete);
}

const Bytes kTwoLines = basicLine(10, "\xF5\"ok\"") + basicLine(20, "\xF5\"second\""); // 10 + 14 bytes

// Takes the bytes by value, so the shared constant passed in stays unchanged. A size larger than
// the input would pad it with zeros.
Bytes cutAt(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Overwrites the length word of the line that begins at lineOffset and leaves its text alone. The
// word follows the two number bytes and is stored low byte first: a length of 40 at line offset 10
// puts 40 in byte 12 and 0 in byte 13.
Bytes withLength(Bytes bytes, std::size_t lineOffset, std::uint16_t length)
{
    bytes[lineOffset + 2] = static_cast<std::uint8_t>(length & 0xFF);
    bytes[lineOffset + 3] = static_cast<std::uint8_t>(length >> 8);
    return bytes;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Damage, BasicStopTest, ::testing::Values(
    StopCase{"Complete",                 kTwoLines, 24, 2, " PRINT \"second\"", BasicStop::Complete, 24},
    StopCase{"EmptyProgram",             kTwoLines, 0, 0, "", BasicStop::Complete, 0},
    StopCase{"LengthBeyondProgram",      withLength(kTwoLines, 10, 40), 24, 2, " PRINT \"second\"", BasicStop::LineCut, 10},
    StopCase{"ProgramLengthMidLine",     kTwoLines, 16, 2, " PRINT \"", BasicStop::LineCut, 10},
    StopCase{"HeaderCutAfterNumber",     kTwoLines, 12, 1, " PRINT \"ok\"", BasicStop::LineCut, 10},
    StopCase{"HeaderCutInNumber",        kTwoLines, 11, 1, " PRINT \"ok\"", BasicStop::LineCut, 10},
    StopCase{"BytesEndMidLine",          cutAt(kTwoLines, 20), 24, 2, " PRINT \"seco", BasicStop::BytesEnded, 10},
    StopCase{"BytesEndAtLineStart",      cutAt(kTwoLines, 10), 24, 1, " PRINT \"ok\"", BasicStop::BytesEnded, 10},
    StopCase{"NoBytes",                  Bytes{}, 24, 0, "", BasicStop::BytesEnded, 0},
    StopCase{"LineNumberPast16383",      basicLine(10, "\xE2") + basicLine(16384, "\xE2") + basicLine(20, "\xE2"), 18,
                                         1, " STOP ", BasicStop::LineNumberPastEnd, 6},
    StopCase{"LineNumber16383IsALine",   basicLine(16383, "\xE2"), 6, 1, " STOP ", BasicStop::Complete, 6},
    StopCase{"EmptyLineKept",            Bytes{0, 80, 0, 0} + basicLine(90, "\xE2"), 10, 2, " STOP ",
                                         BasicStop::Complete, 10}
));
// clang-format on

TEST(BasicListing, StopSentencesNameTheOffsetAndTheLength)
{
    // The second line now claims 40 bytes from offset 14, which would end at 54, past the 24 bytes
    // of the program.
    EXPECT_EQ(content::DescribeBasicStop(content::ListBasic(withLength(kTwoLines, 10, 40), 24)),
              "The listing stops at offset 10: the line there runs past the program's length of 24 bytes.");
    // Here the length word is intact and the data is short: 20 bytes are present of the 24
    // claimed. The offset named is again the start of the line, 10, not 20.
    EXPECT_EQ(content::DescribeBasicStop(content::ListBasic(cutAt(kTwoLines, 20), 24)),
              "The listing stops at offset 10: the bytes end before the program's length of 24 bytes.");
    // 16384 is the first number refused. As it is the very first line, the listing has no lines
    // and stops at offset 0.
    EXPECT_EQ(content::DescribeBasicStop(content::ListBasic(basicLine(16384, "\xE2"), 6)),
              "The listing stops at offset 0: a line number above 16383 ends the program there.");
}

TEST(BasicListing, LineNumbersRightAlignedInFiveColumns)
{
    // The last number fills all five columns and its text begins with a plain letter, which shows
    // that the formatter puts no separator of its own between number and text.
    const Bytes program = basicLine(1, "\xE2") + basicLine(9999, "\xE2") + basicLine(16383, "a");
    EXPECT_EQ(content::FormatBasicListing(content::ListBasic(program, program.size())),
              "    1 STOP \n 9999 STOP \n16383a\n");
}

// A TR-DOS BASIC file: program, variables, 0x80 0xAA and the auto-start line, in whole sectors.
Bytes trDosFile(const Bytes& program, const Bytes& variables, const Bytes& mark)
{
    // The mark directly follows the variables, so with none it sits at the program's length.
    Bytes file = program + variables + mark;
    // Rounds up to whole 256-byte sectors and fills with zeros: 22 bytes become 256, while an
    // exact multiple such as 256 gains no extra sector and an empty file stays empty.
    file.resize((file.size() + 255) / 256 * 256, 0);
    return file;
}

struct DiskCase {
    const char* label;
    Bytes file;
    // Where the mark is looked for first. In most rows it equals the size of program plus
    // variables, 30 or 18.
    std::uint16_t start;
    // The length of the program without its variables. It limits the listing, and the mark is also
    // found at this offset when there is none at start, as in the row with start 40 and length 18.
    std::uint16_t length;
    // Empty when there is no usable mark: no 0x80 0xAA at either place, a line word cut off by the
    // end of the file, or a value from 32768 up.
    std::optional<std::uint16_t> autoStart;
    std::size_t lines;
    BasicStop stop;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.label; }

class DiskBasicTest : public ::testing::TestWithParam<DiskCase> {};

TEST_P(DiskBasicTest, LengthAndAutoStartFromTheTrDosConventions)
{
    const DiskCase& c = GetParam();
    // The line word after the mark is stored low byte first, so 0x0F 0x27 is 0x270F = 9999 and
    // 0x00 0x80 is 32768, which means no auto-start. A start of 60000 in a 256-byte file must be
    // tolerated and simply yields no line.
    const content::BasicListing listing = content::ListDiskBasic(c.file, c.start, c.length);
    EXPECT_EQ(listing.autoStart, c.autoStart);
    EXPECT_EQ(listing.lines.size(), c.lines);
    // A missing mark is no damage, so those rows still end as Complete. Only the row that claims
    // 300 bytes for an 18-byte file stops with BytesEnded, after listing both lines.
    EXPECT_EQ(listing.stop, c.stop);
}

const Bytes kProgram = basicLine(10, "\xF5\"disk\"") + basicLine(20, "\xE2"); // 12 + 6 bytes
// Its 12 bytes put the end of the variables at 30. Rows that include it expect two lines, so a
// lister that ran on past the program's length could show up as a wrong count.
const Bytes kVariables = Bytes{0x61, 0, 0, 7, 0, 0} + basicLine(30, "\xE2");  // looks like a line after a

// clang-format off
INSTANTIATE_TEST_SUITE_P(TrDos, DiskBasicTest, ::testing::Values(
    DiskCase{"MarkAfterVariables",  trDosFile(kProgram, kVariables, {0x80, 0xAA, 10, 0}), 30, 18, 10, 2, BasicStop::Complete},
    DiskCase{"MarkAfterProgram",    trDosFile(kProgram, {}, {0x80, 0xAA, 20, 0}), 18, 18, 20, 2, BasicStop::Complete},
    DiskCase{"MarkAtLengthOnly",    trDosFile(kProgram, {}, {0x80, 0xAA, 0x0F, 0x27}), 40, 18, 9999, 2, BasicStop::Complete},
    DiskCase{"NoMark",              trDosFile(kProgram, kVariables, {0, 0, 10, 0}), 30, 18, std::nullopt, 2, BasicStop::Complete},
    DiskCase{"MarkWithoutLine",     trDosFile(kProgram, {}, {0x80, 0xAA, 0x00, 0x80}), 18, 18, std::nullopt, 2, BasicStop::Complete},
    DiskCase{"MarkCutByFileEnd",    cutAt(kProgram + Bytes{0x80, 0xAA, 10}, 21), 18, 18, std::nullopt, 2, BasicStop::Complete},
    DiskCase{"StartPastTheFile",    trDosFile(kProgram, {}, {}), 60000, 18, std::nullopt, 2, BasicStop::Complete},
    DiskCase{"LengthPastTheFile",   cutAt(kProgram, 18), 18, 300, std::nullopt, 2, BasicStop::BytesEnded}
));
// clang-format on

} // namespace
