// The BASIC lister against Debian's listbasic, line for line, on tapes that zmakebas makes from
// listings, on tapes built here byte by byte, and on the real sample tapes; and the same
// programs as TR-DOS files on a TRD built here.
//
// listbasic writes block graphics, UDGs, £, © and the backslash in zmakebas's escapes and leaves
// control codes out; the comparison maps this lister's Unicode and brace notation to that form
// (toListbasicNotation), so the fixtures keep braces only where they cannot be read as controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "BasicListing.h"
#include "ContentTestSupport.h"
#include "ListbasicNotation.h"
#include "PeerTools.h"
#include "TestSupport.h"

using namespace contenttest;
using testsupport::findTool;
using testsupport::quoted;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::splitLines;
using testsupport::toListbasicNotation;

namespace {

// A program on a tape: its header's parameters and the data block's payload.
struct TapeProgram {
    // Bytes 14 and 15 of the header block. For a BASIC program this is the autostart line, and a
    // value of 32768 or more stands for none.
    std::uint16_t param1 = 0;
    // Length of the program part of the payload. What lies past it is the variables area, which is
    // not listed.
    std::uint16_t param2 = 0;
    // Flag and checksum are already cut off, so the first byte here is the first byte of the BASIC
    // program.
    Bytes payload;
};

// Works in two passes: first cut the tape into blocks by their length prefixes, then pair each
// program header with the block right after it. Headers of other types and headers whose data does
// not fit are passed over without an error, so callers check the number of programs they get.
std::vector<TapeProgram> programsOn(const Bytes& tap)
{
    std::vector<Bytes> blocks; // flag, payload, checksum
    for (std::size_t at = 0; at + 2 <= tap.size();) {
        // The length is stored low byte first and counts flag and checksum: a header block has 13
        // 00 in hex, which is 19.
        const std::size_t length = tap[at] | (tap[at + 1] << 8);
        // A last block that runs past the end of the tape is dropped, and the blocks before it
        // still count.
        if (at + 2 + length > tap.size())
            break;
        blocks.emplace_back(tap.begin() + static_cast<std::ptrdiff_t>(at + 2),
                            tap.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        at += 2 + length;
    }
    std::vector<TapeProgram> programs;
    // Written as i + 1 < size rather than i < size - 1, because size - 1 would wrap round on a
    // tape without blocks. A header in last place has no data block and is not looked at.
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        const Bytes& header = blocks[i];
        // 19 is the flag, 17 header bytes and the checksum. The flag is still at index 0, so every
        // header field sits one place further on than in the 17 bytes: type at 1, name at 2 to 11,
        // data length at 12.
        if (header.size() != 19 || header[0] != 0 || header[1] != 0)
            continue;
        const Bytes& data = blocks[i + 1];
        const std::size_t dataLength = header[12] | (header[13] << 8);
        // The size test must come first: the subtraction is unsigned, and a block of one byte
        // would give a huge number instead of -1.
        if (data.size() < 2 || data.size() - 2 != dataLength)
            continue;
        TapeProgram program;
        program.param1 = static_cast<std::uint16_t>(header[14] | (header[15] << 8));
        program.param2 = static_cast<std::uint16_t>(header[16] | (header[17] << 8));
        program.payload.assign(data.begin() + 1, data.end() - 1);
        programs.push_back(program);
    }
    return programs;
}

// Formats the whole listing first and then maps it line by line, so the comparison also covers the
// text that FormatBasicListing produces, not just the decoded program.
std::vector<std::string> oursInListbasicNotation(const content::BasicListing& listing)
{
    std::vector<std::string> lines;
    for (const std::string& line : splitLines(content::FormatBasicListing(listing)))
        lines.push_back(toListbasicNotation(line));
    return lines;
}

// listbasic's lines for a tape file, or nullopt when it failed.
std::optional<std::vector<std::string>> listbasicLines(const std::string& listbasic, const std::string& tapePath,
                                                       const imagebuilders::TempDir& dir)
{
    const std::optional<std::string> out =
        runTool(quoted(listbasic) + " " + quoted(tapePath), dir.file("listbasic.out"));
    // Nullopt keeps a failed run apart from a run that printed nothing, which gives a vector
    // without listing lines.
    if (!out)
        return std::nullopt;
    return splitLines(*out);
}

// Every program on the tape, listed by both, one after another as listbasic prints them.
void expectSameListings(const std::string& listbasic, const std::string& tapePath, std::size_t programCount,
                        const imagebuilders::TempDir& dir)
{
    // A failed ASSERT leaves this helper but not the test that called it, so SampleTapes still
    // goes on to its next tape.
    const std::optional<std::vector<std::string>> theirs = listbasicLines(listbasic, tapePath, dir);
    ASSERT_TRUE(theirs.has_value());
    const std::vector<TapeProgram> programs = programsOn(readFile(tapePath));
    // Guards against an empty comparison: if no program were found and listbasic printed nothing,
    // the two lists would agree without having tested a thing.
    ASSERT_EQ(programs.size(), programCount);
    std::vector<std::string> ours;
    for (const TapeProgram& program : programs) {
        const content::BasicListing listing = content::ListTapeBasic(program.payload, program.param1, program.param2);
        // An EXPECT, so that a listing that stopped early is still compared and the differing
        // lines are reported too.
        EXPECT_EQ(listing.stop, content::BasicStop::Complete) << content::DescribeBasicStop(listing);
        for (const std::string& line : oursInListbasicNotation(listing))
            ours.push_back(line);
    }
    // Has to be fatal, since the loop below indexes both lists with the same i and would read past
    // the end of the shorter one.
    ASSERT_EQ(ours.size(), theirs->size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], (*theirs)[i]) << "line " << i + 1 << " of " << tapePath;
}

struct Listing {
    // Shown by PrintTo in test output and also given to zmakebas as the program's name.
    const char* label;
    const char* source; // zmakebas input
    // 0 cannot mean none, because it is a start line that UdgsAndGraphics asks for.
    int autoStart;      // -1: none
};

// GoogleTest finds this by argument type when it prints a parameter; without it the struct would
// appear as raw bytes.
void PrintTo(const Listing& c, std::ostream* os) { *os << c.label; }

// zmakebas reads VAL$ as VAL and a $, so that token goes in as a byte (\{174}).
// clang-format off
const Listing kListings[] = {
    {"EveryKeyword", R"(10 REM every keyword of the 48K
20 LET a=RND+PI: LET b$=INKEY$: DEF FN f(x)=x*2: LET c=FN f(2)
30 PRINT POINT (1,2);SCREEN$ (1,2);ATTR (1,2);AT 1,2;TAB 3;\{174}"b$";CODE "a";VAL "1";LEN "ab"
40 LET d=SIN 1+COS 1+TAN 1+ASN 0+ACS 0+ATN 1+LN 1+EXP 1+INT 1.5+SQR 4+SGN -1+ABS -2+PEEK 0+IN 254+USR 0
50 PRINT STR$ 1;CHR$ 65;NOT 0;BIN 101;1 OR 0;1 AND 0;1<=2;1>=2;1<>2
60 INPUT LINE b$: IF a THEN GO TO 10
70 FOR i=1 TO 10 STEP 2: NEXT i
80 CAT : FORMAT "a": MOVE "a" TO "b": ERASE "a": OPEN #4,"s": CLOSE #4: MERGE "a": VERIFY "a"
90 BEEP 1,2: CIRCLE 1,2,3: INK 1: PAPER 2: FLASH 0: BRIGHT 1: INVERSE 0: OVER 1: OUT 254,0
100 LPRINT "a": LLIST : STOP : READ a: DATA 1,2: RESTORE : NEW : BORDER 1: CONTINUE : DIM a(10)
110 GO SUB 200: LOAD "a": LIST : PAUSE 0: POKE 1,2: PLOT 1,2: RUN : SAVE "a": RANDOMIZE : CLS : DRAW 1,2: CLEAR : RETURN : COPY
120 PLAY "a": SPECTRUM
)", 10},
    {"ColourCodes", R"(10 REM colour and control codes
20 PRINT INK 2;PAPER 6;"red on yellow";INK 9;PAPER 8
30 PRINT "\{16}\{2}red\{17}\{6}\{18}\{1}flash\{19}\{1}\{20}\{1}\{21}\{1}x"
40 PRINT "\{22}\{5}\{10}at\{23}\{20}\{0}tab\{6}comma\{8}\{9}"
50 PRINT \{16}\{3}"a";\{19}\{1}"b"
60 BORDER 1: FLASH 1: BRIGHT 1: INVERSE 1: OVER 1: PRINT AT 0,0;TAB 4;"x"
)", -1},
    {"UdgsAndGraphics", R"(10 REM \a\b\c\d\e\f\g\h\i\j\k\l\m\n\o\p\q\r\s\t\u
20 PRINT "\a\b\c\d\e\f\g\h\i\j\k\l\m\n\o\p\q\r\s\t\u"
30 PRINT "\  \ '\' \''\ .\ :\'.\':\. \.'\: \:'\..\.:\:.\::"
40 REM \  \ '\' \''\ .\ :\'.\':\. \.'\: \:'\..\.:\:.\::
50 PRINT "`1.50 \* 2024 \\ {braces} ~|^_"
60 LET a$="\t": PRINT a$;"\u"
)", 0},
    {"NumbersOfEveryForm", R"(10 LET a=0: LET b=1: LET c=255: LET d=256: LET e=65535: LET f=65536
20 LET g=-1: LET h=-65535: LET i=1.5: LET j=.5: LET k=0.001: LET l=3.14159265
30 LET m=1e10: LET n=1E-5: LET o=2.5e+3: LET p=123456789: LET q=1e38: LET r=4294967296
40 LET s=BIN 1010: LET t=BIN 0: LET u=bin 0x1234: PRINT 1+2*3-4/5^6
50 GO TO 10: GO SUB 0010: RESTORE 9999
)", 9999},
    {"Program128", R"(10 REM a 128K program
20 PLAY "cdefgab","O5c","O3c"
30 SPECTRUM
40 PRINT "play and spectrum";: PLAY "a": GO TO 20
)", 20},
};
// clang-format on

class ZmakebasTapeTest : public ::testing::TestWithParam<Listing> {
protected:
    // The tape that zmakebas makes of the listing; empty when it failed.
    std::string makeTape(const std::string& zmakebas, const Listing& listing)
    {
        const std::string source = m_dir.file("program.bas");
        // The stream is a temporary that closes at the end of this statement, so the listing is
        // fully on disk before zmakebas opens it.
        std::ofstream(source, std::ios::binary) << listing.source;
        const std::string tape = m_dir.file("program.tap");
        // The label goes in unquoted, so it must stay a single plain word.
        std::string command = quoted(zmakebas) + " -n " + listing.label;
        if (listing.autoStart >= 0)
            command += " -a " + std::to_string(listing.autoStart);
        command += " -o " + quoted(tape) + " " + quoted(source);
        // Failure is reported by an empty path because fatal assertions need a function that
        // returns void; the callers assert on it.
        if (!runTool(command, m_dir.file("zmakebas.out")))
            return {};
        return tape;
    }

    // The one program on the tape that zmakebas makes of this test's listing.
    void makeProgram(const std::string& zmakebas, TapeProgram& program)
    {
        // The result goes out through a reference for the same reason: ASSERT needs a void
        // function. Callers wrap the call in ASSERT_NO_FATAL_FAILURE, or they would carry on with
        // an empty program.
        const std::string tape = makeTape(zmakebas, GetParam());
        ASSERT_FALSE(tape.empty());
        const std::vector<TapeProgram> programs = programsOn(readFile(tape));
        ASSERT_EQ(programs.size(), 1u);
        program = programs[0];
    }

    // GoogleTest makes a new fixture for each test, so the fixed file names above do not meet
    // those of another case.
    imagebuilders::TempDir m_dir;
};

TEST_P(ZmakebasTapeTest, AgreesWithListbasicLineForLine)
{
    REQUIRE_TOOL(zmakebas, "zmakebas", "zmakebas");
    REQUIRE_TOOL(listbasic, "listbasic", "fuse-emulator-utils");
    const std::string tape = makeTape(zmakebas, GetParam());
    ASSERT_FALSE(tape.empty());
    expectSameListings(listbasic, tape, 1, m_dir);
}

TEST_P(ZmakebasTapeTest, AutoStartLineFromTheHeader)
{
    REQUIRE_TOOL(zmakebas, "zmakebas", "zmakebas");
    const Listing& listing = GetParam();
    TapeProgram program;
    ASSERT_NO_FATAL_FAILURE(makeProgram(zmakebas, program));
    const content::BasicListing ours = content::ListTapeBasic(program.payload, program.param1, program.param2);
    if (listing.autoStart < 0)
        EXPECT_FALSE(ours.autoStart.has_value());
    else
        EXPECT_EQ(ours.autoStart, std::optional<std::uint16_t>(static_cast<std::uint16_t>(listing.autoStart)));
}

// The program as a TR-DOS file on a TRD built here, read back through its catalogue entry.
TEST_P(ZmakebasTapeTest, SameProgramListsTheSameFromADisk)
{
    REQUIRE_TOOL(zmakebas, "zmakebas", "zmakebas");
    TapeProgram program;
    ASSERT_NO_FATAL_FAILURE(makeProgram(zmakebas, program));

    // Used for both length fields of the catalogue entry, so the whole payload is taken as
    // program, with no variables after it.
    const auto length = static_cast<std::uint16_t>(program.payload.size());
    const std::uint16_t line = program.param1;
    const Bytes file = trDosBasic(program.payload, line);
    const Bytes trd =
        imagebuilders::DiskImageBuilder().diskType(25).addFileData("program", 'B', length, length, file).trd();
    // Catalogue entry 0: start at 9, length at 11, sectors at 13, first sector and track at 14 and 15.
    const std::uint16_t start = static_cast<std::uint16_t>(trd[9] | (trd[10] << 8));
    const std::uint16_t catalogueLength = static_cast<std::uint16_t>(trd[11] | (trd[12] << 8));
    // A track has 16 sectors of 256 bytes, so first track 1 and first sector 0 give (1 * 16 + 0) *
    // 256 = 4096.
    const std::size_t offset = (trd[15] * 16u + trd[14]) * 256u;
    // Takes whole sectors, not just the program's length. ListDiskBasic is handed no start line,
    // so it can find one only in the file's bytes, and TR-DOS keeps it after the program.
    const Bytes onDisk(trd.begin() + static_cast<std::ptrdiff_t>(offset),
                       trd.begin() + static_cast<std::ptrdiff_t>(offset + trd[13] * 256u));

    const content::BasicListing fromTape = content::ListTapeBasic(program.payload, program.param1, program.param2);
    const content::BasicListing fromDisk = content::ListDiskBasic(onDisk, start, catalogueLength);
    EXPECT_EQ(content::FormatBasicListing(fromDisk), content::FormatBasicListing(fromTape));
    EXPECT_EQ(fromDisk.stop, content::BasicStop::Complete);
    EXPECT_EQ(fromDisk.autoStart, fromTape.autoStart);
}

// Three tests over five listings make 15 cases. They are numbered by position in kListings, and
// the label shows through PrintTo.
INSTANTIATE_TEST_SUITE_P(Listings, ZmakebasTapeTest, ::testing::ValuesIn(kListings));

TEST(ZmakebasTape, EveryKeywordIsInTheFixture)
{
    REQUIRE_TOOL(zmakebas, "zmakebas", "zmakebas");
    imagebuilders::TempDir dir;
    const std::string source = dir.file("every.bas");
    // Relies on EveryKeyword staying first in kListings.
    std::ofstream(source, std::ios::binary) << kListings[0].source;
    const std::string raw = dir.file("every.raw");
    // The -r option writes the bare program without tape headers, so header bytes cannot pass for
    // tokens.
    ASSERT_TRUE(runTool(quoted(zmakebas) + " -r -o " + quoted(raw) + " " + quoted(source), dir.file("out")));
    const Bytes program = readFile(raw);
    for (int token = 0xA3; token <= 0xFF; ++token)
        EXPECT_NE(std::find(program.begin(), program.end(), token), program.end()) << "token " << token;
}

// Tapes built here, with bytes that zmakebas does not write: every byte value inside a string
// and a REM, controls outside strings, and a variables area after the program.
TEST(BuiltTape, AgreesWithListbasicOnEveryByte)
{
    REQUIRE_TOOL(listbasic, "listbasic", "fuse-emulator-utils");
    Bytes program;
    std::uint16_t number = 1;
    for (int first = 0; first < 256; first += 16) {
        std::string inString = "\xF5\"";
        std::string inRem = "\xEA";
        for (int b = first; b < first + 16; ++b) {
            // listbasic shows 0x0C as DELETE where a statement starts, a reading of its own.
            const char shown = static_cast<char>(b == 0x0C ? 0x0B : b);
            inString += shown;
            inRem += shown;
        }
        // In the group from 0x20 the byte 0x22 is itself a quote: it closes the string early, and
        // the quote added here opens another one.
        program += basicLine(number++, inString + "\"");
        program += basicLine(number++, inRem);
    }
    // The literal is split before the b because a hex escape takes all the hex digits that follow,
    // and \xC9b would be one value too large for a char.
    program += basicLine(number++, " \x10\x02\xC5:\x16\x01\x02\xF5\x17\x05\x00\x13\x01;a\xC9"
                                   "b");
    // The doubled quote keeps the string open, so the first 0xA3 is inside it, while 0xA4 stands
    // outside; the second 0xA3 is in quotes after REM. Both listers must track quotes alike to
    // agree.
    program += basicLine(number++, "\xF5\"a\"\"\xA3\"\xA4\xEA\"\xA3\"");
    Bytes variables = Bytes{0x61, 0, 0, 5, 0, 0} + basicLine(number, "\xF5\"never listed\"");

    imagebuilders::TempDir dir;
    imagebuilders::TapeBuilder builder;
    // The data length covers program and variables, while the last parameter marks where the
    // program ends. The header must come right before its block, as programsOn pairs neighbours.
    builder.header(0, "bytes", static_cast<std::uint16_t>(program.size() + variables.size()), 1,
                   static_cast<std::uint16_t>(program.size()));
    builder.block(0xFF, program + variables);
    const std::string tape = dir.write("bytes.tap", builder.tap());
    expectSameListings(listbasic, tape, 1, dir);
}

TEST(SampleTapes, AgreeWithListbasic)
{
    REQUIRE_TOOL(listbasic, "listbasic", "fuse-emulator-utils");
    const std::string samples = testsupport::samplesFolder();
    if (samples.empty())
        GTEST_SKIP() << "no sample images here";
    imagebuilders::TempDir dir;
    int compared = 0;
    for (const char* name : {"z80bltst.tap", "zexall.tap"}) {
        const std::string path = samples + "/" + name;
        if (!std::filesystem::exists(path))
            continue;
        SCOPED_TRACE(name);
        expectSameListings(listbasic, path, 1, dir);
        ++compared;
    }
    const std::string tzx = samples + "/contabilidad.tzx";
    // Looked up with findTool instead of REQUIRE_TOOL, so a machine without tapeconv leaves out
    // this one tape and keeps the results of the others.
    const std::string tapeconv = findTool("tapeconv");
    if (std::filesystem::exists(tzx) && !tapeconv.empty()) {
        SCOPED_TRACE("contabilidad.tzx");
        const std::string tap = dir.file("contabilidad.tap");
        // programsOn reads the TAP layout, so the TZX is converted first and both listers work
        // from the same converted file.
        ASSERT_TRUE(runTool(quoted(tapeconv) + " " + quoted(tzx) + " " + quoted(tap), dir.file("tapeconv.out")));
        expectSameListings(listbasic, tap, 1, dir);
        ++compared;
    }
    // Reports a skip, so that a run that compared nothing does not look like a pass.
    if (compared == 0)
        GTEST_SKIP() << "none of the sample tapes is here";
}

// The boot file of the sample TRD, its program put on a tape here for listbasic.
TEST(SampleDisk, BootFileListsAsListbasicListsItsProgram)
{
    REQUIRE_TOOL(listbasic, "listbasic", "fuse-emulator-utils");
    const std::string samples = testsupport::samplesFolder();
    const std::string path = samples + "/z80bltst.trd";
    if (samples.empty() || !std::filesystem::exists(path))
        GTEST_SKIP() << "no sample z80bltst.trd here";
    const Bytes trd = readFile(path);
    // 4096 bytes are the 16 sectors of track 0, enough for the catalogue bytes read below.
    ASSERT_GE(trd.size(), 4096u);
    // Names in the catalogue are eight characters padded with spaces, so the type letter follows
    // at index 8.
    ASSERT_EQ(std::string(trd.begin(), trd.begin() + 8), "boot    ");
    ASSERT_EQ(trd[8], 'B');
    const std::uint16_t start = static_cast<std::uint16_t>(trd[9] | (trd[10] << 8));
    const std::uint16_t length = static_cast<std::uint16_t>(trd[11] | (trd[12] << 8));
    const std::size_t offset = (trd[15] * 16u + trd[14]) * 256u;
    const Bytes file(trd.begin() + static_cast<std::ptrdiff_t>(offset),
                     trd.begin() + static_cast<std::ptrdiff_t>(offset + trd[13] * 256u));
    const content::BasicListing fromDisk = content::ListDiskBasic(file, start, length);
    EXPECT_EQ(fromDisk.stop, content::BasicStop::Complete);
    // This 10 is read from the disk file itself; the tape header below gets the same line by hand.
    EXPECT_EQ(fromDisk.autoStart, std::optional<std::uint16_t>(10));

    imagebuilders::TempDir dir;
    imagebuilders::TapeBuilder builder;
    builder.header(0, "boot", start, 10, length);
    // For a BASIC file the catalogue's start field holds the length of program and variables
    // together. Cutting there leaves out the stored start line and the rest of the last sector,
    // which do not belong in a tape block.
    builder.block(0xFF, Bytes(file.begin(), file.begin() + start));
    const std::optional<std::vector<std::string>> theirs =
        listbasicLines(listbasic, dir.write("boot.tap", builder.tap()), dir);
    ASSERT_TRUE(theirs.has_value());
    // Compares the two vectors whole, so a missing or an extra line fails as well as a differing
    // one.
    EXPECT_EQ(oursInListbasicNotation(fromDisk), *theirs);
}

} // namespace
