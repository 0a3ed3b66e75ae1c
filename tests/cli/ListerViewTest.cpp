// The real veltrane-ls printing one record's view (BASIC, text, hex, a screen or a font as PNG)
// and checking tape checksums, on images written in the test.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>
#include <png.h>

#include "ListerProcess.h"
#include "MiniJson.h"
#include "Pictures.h"

namespace {

using clitest::runLister;
using imagebuilders::basicLine;
using imagebuilders::Bytes;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;
using imagebuilders::TzxBuilder;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// PRINT "hi" and GO TO 10, whose 10 carries its hidden five-byte form.
const Bytes kProgram = basicLine(10, "\xF5\"hi\"") + basicLine(20, std::string("\xEC"
                                                                               "10\x0E\x00\x00\x0A\x00\x00",
                                                                               9));
const std::string kListing = "   10 PRINT \"hi\"\n   20 GO TO 10\n";
const Bytes kVariables = {0x61, 0, 0, 7, 0, 0};

// Pixel (0, 0) set in bright white ink on black, the rest of the first cell paper.
Bytes screenBytes()
{
    Bytes screen(6912, 0);
    screen[0] = 0x80;
    screen[6144] = 0x47;
    return screen;
}

// 0 prog.B, 1 screen.C, 2 chars.C (a font), 3 read.txt (a text with CR LF), 4 code.C.
std::string writeDisk(TempDir& dir)
{
    Bytes font(768, 0);
    font[('A' - 32) * 8] = 0xFF;
    const Bytes text = bytesOf("one\r\ntwo\r\n");
    const Bytes basic = imagebuilders::trDosBasic(kProgram + kVariables, 20);
    DiskImageBuilder disk;
    disk.diskType(25)
        .addFileData("prog", 'B', static_cast<std::uint16_t>(kProgram.size() + kVariables.size()),
                     static_cast<std::uint16_t>(kProgram.size()), basic)
        .addFileData("screen", 'C', 16384, 6912, screenBytes())
        .addFileData("chars", 'C', 31744, 768, font)
        .addFileData("read.txt", 'C', 30000, static_cast<std::uint16_t>(text.size()), text)
        .addFileData("code", 'C', 40000, 3, {1, 2, 3});
    return dir.write("views.trd", disk.trd());
}

// 0/1 a program and its body, 2/3 a screen and its body.
TapeBuilder programAndScreen()
{
    TapeBuilder tape;
    tape.header(0, "hello", static_cast<std::uint16_t>(kProgram.size() + kVariables.size()), 10,
                static_cast<std::uint16_t>(kProgram.size()))
        .block(0xFF, kProgram + kVariables)
        .header(3, "pic", 6912, 16384, 32768)
        .block(0xFF, screenBytes());
    return tape;
}

struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
        return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
};

// A palette colour without its opaque alpha, as an RGB PNG holds it.
std::uint32_t rgbOf(int colour, bool bright) { return content::SpectrumColour(colour, bright) & 0xFFFFFFu; }

// Decodes with libpng, as any reader of the file would; an empty result when it is no PNG.
DecodedPng decodePng(const std::string& bytes)
{
    DecodedPng decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
        return decoded;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return decoded;
    }
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    decoded.rgb = std::move(rgb);
    return decoded;
}

TEST(ListerView, BasicListsTheProgramFromTheDiskAndFromTheTapeAlike)
{
    TempDir dir;
    const auto disk = runLister({"--basic", "0", writeDisk(dir)});
    EXPECT_EQ(disk.status, 0) << disk.err;
    EXPECT_EQ(disk.out, kListing);
    EXPECT_EQ(disk.err, "");
    // On a tape the program is the block after its header.
    const auto tape = runLister({"--basic", "1", dir.write("views.tap", programAndScreen().tap())});
    EXPECT_EQ(tape.status, 0) << tape.err;
    EXPECT_EQ(tape.out, kListing);
}

TEST(ListerView, TextEndsItsLinesWithLineFeedsAndHexDumpsAnyRecord)
{
    TempDir dir;
    const std::string disk = writeDisk(dir);
    const auto text = runLister({"--text", "3", disk});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "one\ntwo\n");
    const auto hex = runLister({"--hex", "4", disk});
    EXPECT_EQ(hex.status, 0) << hex.err;
    EXPECT_EQ(hex.out.rfind("0000  01 02 03 ", 0), 0u) << hex.out;
    // A tape header is 17 bytes: two lines of the dump.
    const auto header = runLister({"--hex", "0", dir.write("views.tap", programAndScreen().tap())});
    EXPECT_EQ(header.status, 0) << header.err;
    EXPECT_EQ(std::count(header.out.begin(), header.out.end(), '\n'), 2) << header.out;
}

TEST(ListerView, ScreenAndFontArePngsOfTheirPixels)
{
    TempDir dir;
    const std::string disk = writeDisk(dir);
    const auto screen = runLister({"--screen", "1", disk});
    ASSERT_EQ(screen.status, 0) << screen.err;
    const DecodedPng picture = decodePng(screen.out);
    ASSERT_EQ(picture.width, content::kScreenWidth);
    ASSERT_EQ(picture.height, content::kScreenHeight);
    EXPECT_EQ(picture.at(0, 0), rgbOf(7, true));
    EXPECT_EQ(picture.at(1, 0), rgbOf(0, true));
    EXPECT_EQ(picture.at(8, 0), rgbOf(0, false));

    // The same screen from a tape's data block is the same picture.
    const auto tape = runLister({"--screen", "3", dir.write("views.tap", programAndScreen().tap())});
    ASSERT_EQ(tape.status, 0) << tape.err;
    EXPECT_EQ(tape.out, screen.out);

    const auto font = runLister({"--font", "2", disk});
    ASSERT_EQ(font.status, 0) << font.err;
    const DecodedPng sheet = decodePng(font.out);
    EXPECT_EQ(sheet.width, 145);
    EXPECT_EQ(sheet.height, 55);
}

struct MisfitCase {
    const char* name;
    std::vector<std::string> options; // before the image
    bool tape;
    const char* said; // in the error line
};

class ListerViewMisfit : public ::testing::TestWithParam<MisfitCase> {};

// A record that the view does not fit, or no record at all, is an error of that image: status 1,
// one line that says what the record has, and nothing on standard output.
TEST_P(ListerViewMisfit, IsAnErrorThatSaysWhatTheRecordHas)
{
    const MisfitCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args = c.options;
    args.push_back(c.tape ? dir.write("views.tap", programAndScreen().tap()) : writeDisk(dir));
    const auto run = runLister(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(": error: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListerViewMisfit,
    ::testing::Values(MisfitCase{"CodeAsBasic", {"--basic", "4"}, false, "is not a BASIC program: it has --hex only"},
                      MisfitCase{
                          "ProgramAsScreen", {"--screen", "0"}, false, "is not a screen: it has --basic and --hex"},
                      MisfitCase{"HeaderAsBasicPointsAtItsData",
                                 {"--basic", "0"},
                                 true,
                                 "it has --hex only; its data, block 1, has --basic"},
                      MisfitCase{"ScreenAsText", {"--text", "3"}, true, "is not a text file"},
                      MisfitCase{"PastTheCatalogue", {"--hex", "5"}, false, "No record 5 in the catalogue"}),
    [](const ::testing::TestParamInfo<MisfitCase>& param) { return std::string(param.param.name); });

TEST(ListerView, ATzxBlockWithoutTapeDataHasNoView)
{
    TempDir dir;
    TzxBuilder tzx;
    tzx.tape(programAndScreen()).pause(500);
    const auto run = runLister({"--hex", "4", dir.write("views.tzx", tzx.tzx())});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(": error: "), std::string::npos) << run.err;
    // The data blocks before it still have their views.
    const auto basic = runLister({"--basic", "1", dir.file("views.tzx")});
    EXPECT_EQ(basic.status, 0) << basic.err;
    EXPECT_EQ(basic.out, kListing);
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args; // an image "IMG" is put in place
    const char* said;
};

class ListerViewUsage : public ::testing::TestWithParam<UsageCase> {};

// What a view cannot go with is a usage error, before any image is read.
TEST_P(ListerViewUsage, ExitsTwoAndSaysWhy)
{
    const UsageCase& c = GetParam();
    TempDir dir;
    const std::string image = dir.write("views.tap", programAndScreen().tap());
    std::vector<std::string> args;
    for (const std::string& arg : c.args)
        args.push_back(arg == "IMG" ? image : arg);
    const auto run = runLister(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("try 'veltrane-ls --help'"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Table, ListerViewUsage,
                         ::testing::Values(UsageCase{"NotANumber", {"--basic", "one", "IMG"}, "needs a record index"},
                                           UsageCase{"Negative", {"--hex", "-1", "IMG"}, "needs a record index"},
                                           UsageCase{"Missing", {"--hex"}, "--hex"},
                                           UsageCase{"TwoViews", {"--hex", "0", "--basic", "1", "IMG"}, "one"},
                                           UsageCase{"WithJson", {"--json", "--hex", "0", "IMG"}, "--json"},
                                           UsageCase{"WithCheck", {"--hex", "0", "--check", "IMG"}, "--check"},
                                           UsageCase{"WithSort", {"--sort", "name", "--hex", "0", "IMG"}, "--sort"},
                                           UsageCase{"TwoImages", {"--hex", "0", "IMG", "IMG"}, "takes one image"}),
                         [](const ::testing::TestParamInfo<UsageCase>& param) {
                             return std::string(param.param.name);
                         });

#if !defined(_WIN32)
// A picture's bytes would only garble a terminal: refused before the image is read, and nothing
// reaches the terminal but the refusal on standard error.
TEST(ListerView, APngIsNotWrittenToATerminal)
{
    TempDir dir;
    const std::string disk = writeDisk(dir);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string terminal = ::ttyname(slave);
    for (const char* option : {"--screen", "--font"}) {
        const auto run = runLister({option, option == std::string("--screen") ? "1" : "2", disk}, {},
                                   clitest::shellQuoted(terminal));
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_NE(run.err.find("writes a PNG picture, not text for a terminal"), std::string::npos) << run.err;
    }
    pollfd ready{master, POLLIN, 0};
    EXPECT_EQ(::poll(&ready, 1, 0), 0) << "bytes reached the terminal";
    // Text views are for terminals.
    const auto text = runLister({"--text", "3", disk}, {}, clitest::shellQuoted(terminal));
    EXPECT_EQ(text.status, 0) << text.err;
    ::close(slave);
    ::close(master);
}
#endif

// ---- --check ----------------------------------------------------------------------------------

TEST(ListerCheck, ABadBlockIsMarkedCountedAndFailsTheRun)
{
    TempDir dir;
    Bytes image = programAndScreen().tap();
    image.back() ^= 0x01; // the screen body's checksum
    const std::string path = dir.write("bad.tap", image);

    const auto text = runLister({"--check", path});
    EXPECT_EQ(text.status, 1);
    std::istringstream lines(text.out);
    std::string line;
    std::vector<std::string> verdicts;
    while (std::getline(lines, line)) {
        if (line.rfind("Total", 0) == 0)
            continue;
        verdicts.push_back(line.substr(line.find_last_of(' ') + 1));
    }
    EXPECT_EQ(verdicts, (std::vector<std::string>{"Checksum", "OK", "OK", "OK", "wrong"})) << text.out;
    EXPECT_NE(text.err.find(": error: tape checksum wrong in 1 of 4 blocks (the first is block 3)"), std::string::npos)
        << text.err;

    const auto json = runLister({"--check", "--json", path});
    EXPECT_EQ(json.status, 1);
    const auto doc = minijson::parse(json.out);
    ASSERT_EQ(doc["rows"].items.size(), 4u);
    EXPECT_TRUE(doc["rows"].items[0]["checksum_ok"].boolean);
    EXPECT_FALSE(doc["rows"].items[3]["checksum_ok"].boolean);
    EXPECT_EQ(doc["rows"].items[3]["checksum_ok"].type, minijson::Value::Type::Bool);

    // Without --check the same tape lists as always.
    const auto plain = runLister({path});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("Checksum"), std::string::npos);
}

// Rows without a verdict once copied the data of an empty text, which is no memory at all: the
// sanitized lister died on every real TZX that has a pause, a text, a group or a jump.
TEST(ListerCheck, TzxBlocksWithoutTapeDataGetAnEmptyVerdictCellWithoutUndefinedBehaviour)
{
    TempDir dir;
    TzxBuilder tzx;
    tzx.pause(500).text("side A").groupStart("loader").tape(programAndScreen()).block(0x22, {}).block(0x23, {2, 0});
    const auto run = runLister({"--check", dir.write("named.tzx", tzx.tzx())});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> lasts;
    while (std::getline(lines, line)) {
        if (line.rfind("Total", 0) != 0)
            lasts.push_back(line.substr(line.find_last_of(' ') + 1));
    }
    EXPECT_EQ(lasts,
              (std::vector<std::string>{"Checksum", "ms", "A\"", "\"loader\"", "OK", "OK", "OK", "OK", "end", "+2"}))
        << run.out;
}

TEST(ListerCheck, SortedRowsKeepTheirOwnVerdictsAndTzxNamedBlocksHaveNone)
{
    TempDir dir;
    TzxBuilder tzx;
    tzx.text("made in a test").tape(programAndScreen());
    const auto json = runLister({"--check", "--json", "--sort", "name", dir.write("good.tzx", tzx.tzx())});
    EXPECT_EQ(json.status, 0) << json.err;
    const auto doc = minijson::parse(json.out);
    for (const auto& row : doc["rows"].items) {
        const bool named = row["cells"].items[1].text.rfind("TZX: ", 0) == 0;
        EXPECT_EQ(row["checksum_ok"].type, named ? minijson::Value::Type::Null : minijson::Value::Type::Bool)
            << row["index"].number;
        if (!named) {
            EXPECT_TRUE(row["checksum_ok"].boolean) << row["index"].number;
        }
    }
    // A disk has no checksums: no such column, and a whole one's run succeeds.
    const auto disk = runLister({"--check", writeDisk(dir)});
    EXPECT_EQ(disk.status, 0) << disk.err;
    EXPECT_EQ(disk.out.find("Checksum"), std::string::npos);
}

// --check was silently ignored on a disk, and a truncated FDI listed as whole with status 0: now
// every file's sectors must lie inside the image, on an FDI with their sector headers.
struct DiskCheckCase {
    const char* label;
    const char* name;
    Bytes image;
    std::vector<std::string> verdicts; // the last cell of each line, captions first
    std::string error;                 // the one error line, after "error: "
};

void PrintTo(const DiskCheckCase& c, std::ostream* os) { *os << c.label; }

// A 40-track single-sided disk: boot at 001:00, and a file of two sectors at 039:14.
DiskImageBuilder lastTrackDisk()
{
    DiskImageBuilder disk;
    disk.diskType(25).addFile("boot", 'B', 10, 10, 1).addFileAt("last", 'C', 32768, 512, 2, 14, 39);
    return disk;
}

DiskImageBuilder::FdiOptions singleSided()
{
    DiskImageBuilder::FdiOptions options;
    options.cylinders = 40;
    options.heads = 1;
    return options;
}

// Track 39's header, which the FDI's track headers end with.
std::size_t lastTrackHeader() { return DiskImageBuilder::fdiTrackHeadersOffset(singleSided()) + 39 * (7 + 16 * 7); }

std::vector<DiskCheckCase> diskCheckCases()
{
    const std::string unit = "Unit 'ContentReader' reports exception. Message ID: #";
    std::vector<DiskCheckCase> cases;
    Bytes cut = lastTrackDisk().fdi(singleSided());
    cut.resize(DiskImageBuilder::fdiDataOffset(singleSided()) + 20 * 4096);
    cases.push_back({"TruncatedFdi",
                     "cut.fdi",
                     cut,
                     {"Data", "OK", "cut"},
                     unit + "003 Causon: Sector past the end of the image: Trk: 039, Sec: 014 of file 1."});
    Bytes unlisted = lastTrackDisk().fdi(singleSided());
    unlisted[lastTrackHeader() + 6] = 15; // the track lists 15 sector headers
    cases.push_back({"NoSectorHeader",
                     "unlisted.fdi",
                     unlisted,
                     {"Data", "OK", "missing"},
                     unit + "004 Causon: Sector not found on the disk: Trk: 039, Sec: 015 of file 1."});
    Bytes bad = lastTrackDisk().fdi(singleSided());
    bad[lastTrackHeader() + 7 + 14 * 7 + 4] = 0; // sector 15 read with no size
    cases.push_back({"BadSector",
                     "bad.fdi",
                     bad,
                     {"Data", "OK", "bad"},
                     unit + "005 Causon: Bad sector in the file: Trk: 039, Sec: 014 of file 1."});
    DiskImageBuilder past;
    past.diskType(25).addFile("boot", 'B', 10, 10, 1).addFileAt("far", 'C', 32768, 256, 1, 0, 45);
    cases.push_back({"TrdFileOnNoTrack",
                     "far.trd",
                     past.trd(),
                     {"Data", "OK", "cut"},
                     unit + "003 Causon: Sector past the end of the image: Trk: 045, Sec: 000 of file 1."});
    return cases;
}

class ListerDiskCheck : public ::testing::TestWithParam<DiskCheckCase> {};

TEST_P(ListerDiskCheck, EveryFileWhoseSectorsAreNotAllInTheImageIsMarkedReportedAndFailsTheRun)
{
    TempDir dir;
    const std::string path = dir.write(GetParam().name, GetParam().image);
    const auto plain = runLister({path});
    EXPECT_EQ(plain.status, 0) << plain.err;

    const auto text = runLister({"--check", path});
    EXPECT_EQ(text.status, 1);
    std::istringstream lines(text.out);
    std::vector<std::string> verdicts;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Total", 0) != 0)
            verdicts.push_back(line.substr(line.find_last_of(' ') + 1));
    }
    EXPECT_EQ(verdicts, GetParam().verdicts) << text.out;
    EXPECT_EQ(text.err, "veltrane-ls: " + path + ": error: " + GetParam().error + "\n");

    const auto json = runLister({"--check", "--json", path});
    EXPECT_EQ(json.status, 1);
    const auto rows = minijson::parse(json.out)["rows"];
    ASSERT_EQ(rows.items.size(), 2u);
    EXPECT_TRUE(rows[0]["sectors_ok"].boolean);
    EXPECT_EQ(rows[1]["sectors_ok"].type, minijson::Value::Type::Bool);
    EXPECT_FALSE(rows[1]["sectors_ok"].boolean);
    EXPECT_EQ(rows[1]["checksum_ok"].type, minijson::Value::Type::Null);
}

INSTANTIATE_TEST_SUITE_P(Table, ListerDiskCheck, ::testing::ValuesIn(diskCheckCases()),
                         [](const ::testing::TestParamInfo<DiskCheckCase>& p) { return std::string(p.param.label); });

TEST(ListerDiskCheck, WholeDisksAndArchivesPassWithEveryFileOk)
{
    TempDir dir;
    for (const std::string& path : {writeDisk(dir), dir.write("whole.fdi", lastTrackDisk().fdi(singleSided())),
                                    dir.write("whole.scl", lastTrackDisk().scl())}) {
        const auto json = runLister({"--check", "--json", path});
        EXPECT_EQ(json.status, 0) << path << json.err;
        const auto doc = minijson::parse(json.out);
        for (const auto& row : doc["rows"].items)
            EXPECT_TRUE(row["sectors_ok"].boolean) << path << " row " << row["index"].integer();
    }
}

} // namespace
