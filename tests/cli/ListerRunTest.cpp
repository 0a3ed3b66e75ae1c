// The real veltrane-ls on images built in code, on the bundled samples, and on the shared samples.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "ListerProcess.h"
#include "MainWindowReport.h"
#include "MiniJson.h"
#include "TestSupport.h"
#include "zxMedia.h"

namespace {

using clitest::runLister;
using imagebuilders::Bytes;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;

// A constant cause as its unit's table words it.
std::string causeOf(const veltrane::UnitReporter& reporter, std::uint16_t id)
{
    // The empty list supplies no values to fill in, so this suits causes that hold no file name or
    // number. Tests of those write the text out.
    return veltrane::causeText(reporter, id, {});
}

// boot, a screen, an erased file and a text file on a 40-track disk.
DiskImageBuilder sampleDisk()
{
    // Files are laid out one after another from track 1, sector 0, with 16 sectors to a track. The
    // screen starts at 001:01 and takes 27 sectors (6912 / 256), so the next file starts at sector
    // 16 + 1 + 27 = 44, which is 002:12. Erasing entry 2, counted from 0, keeps its place and its
    // sectors, so the disk still counts four files. Many expected values below rest on these
    // numbers.
    DiskImageBuilder disk;
    disk.diskType(25)
        .label("LISTED  ")
        .addFile("boot", 'B', 120, 120, 1)
        .addFile("screen", 'C', 16384, 6912, 27)
        .addFile("gone", 'C', 32768, 300, 2)
        .addFile("read.txt", 'C', 32768, 100, 1)
        .eraseFile(2);
    return disk;
}

// A program with its body, a number array without a body, a block of another flag, and a header at the end.
TapeBuilder sampleTape()
{
    // In the TAP form a header takes 21 bytes (2 of length, flag, 17, checksum), so the blocks
    // start at offsets 0, 21, 75, 96 and 103 and the tape is 124 bytes long. The array's letter
    // comes from the high byte 0x81 of its first parameter. Tests that cut this tape depend on
    // these offsets.
    TapeBuilder tape;
    tape.header(0, "loader", 50, 10, 50)
        .data(50)
        .header(1, "arr", 28, 0x8100, 32768)
        .block(0x42, Bytes{1, 2, 3})
        .header(3, "code", 3, 32768, 32768);
    return tape;
}

// Every image object has these members, whatever happened to it.
const std::vector<std::string> kImageKeys{"path",    "format",  "description", "kind",   "file_size", "complete",
                                          "summary", "reports", "columns",     "medium", "rows"};

// The one-line form of a zxMedia report, as standard error shows it. The id is padded to three
// digits, 12 giving #012, and the largest 16-bit id has five digits, which fits the buffer with
// its terminator.
std::string zxMediaError(std::uint16_t id)
{
    char number[8];
    std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(id));
    return std::string("Unit 'zxMedia' reports exception. Message ID: #") + number +
           " Causon: " + causeOf(zxMedia::Reporter, id) + ".";
}

// The asterisk marks the erased file. Its name starts with byte 1, shown as a dagger: three bytes
// in UTF-8 but one column wide, so that row's padding counts characters, not bytes. The total
// includes the erased file, and 160 KB is 40 tracks of 16 sectors of 256 bytes.
const char* kDiskListing = "  Name      Type                Start  Size  Position  Sectors\n"
                           "  boot      Auto-bootable file    120   120    001:00      001\n"
                           "  screen    Screen image        16384  6912    001:01      027\n"
                           "* \xe2\x80\xa0one      Machine codes       32768   300    002:12      002\n"
                           "  read.txt  Text file           32768   100    002:14      001\n"
                           "Total 4 files / Media size 160 KB\n";

TEST(ListerText, ListsADiskAsTheTableShowsItWithErasedFilesMarked)
{
    TempDir dir;
    const auto run = runLister({dir.write("disk.trd", sampleDisk().trd())});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, kDiskListing);
}

TEST(ListerText, TheSameDiskAsFdiListsTheSameRows)
{
    TempDir dir;
    // 40 cylinders and one head give the FDI the shape of the TRD image, so that the positions
    // agree.
    DiskImageBuilder::FdiOptions options;
    options.cylinders = 40;
    options.heads = 1;
    const auto run = runLister({dir.write("disk.fdi", sampleDisk().fdi(options))});
    ASSERT_EQ(run.status, 0) << run.err;
    // Same rows; only the medium's size differs.
    const std::string expected(kDiskListing);
    // Both texts are cut at their last "Total", which drops the summary line with the medium's
    // size.
    EXPECT_EQ(run.out.substr(0, run.out.rfind("Total")), expected.substr(0, expected.rfind("Total")));
}

TEST(ListerText, HideErasedLeavesTheErasedFileOut)
{
    TempDir dir;
    const auto run = runLister({"--hide-erased", dir.write("disk.trd", sampleDisk().trd())});
    EXPECT_EQ(run.status, 0);
    // The hidden row does not change the summary, which still counts four files, nor the two
    // columns kept at the left for the asterisk.
    EXPECT_EQ(run.out, "  Name      Type                Start  Size  Position  Sectors\n"
                       "  boot      Auto-bootable file    120   120    001:00      001\n"
                       "  screen    Screen image        16384  6912    001:01      027\n"
                       "  read.txt  Text file           32768   100    002:14      001\n"
                       "Total 4 files / Media size 160 KB\n");
}

TEST(ListerText, ListsATapeWithEveryKindOfBlock)
{
    TempDir dir;
    const auto run = runLister({dir.write("tape.tap", sampleTape().tap())});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Block size counts the payload without flag and checksum: 17 for a header, 50 for the body.
    // The block with flag 0x42 is neither header nor body, so only its size shows. One file is
    // counted because only "loader" has a body after its header: "arr" is followed by the odd
    // block and "code" by nothing.
    EXPECT_EQ(run.out, "Name        Block type                     Start  Size  Basic size  Block size\n"
                       "loader      File header: Program              10    50          50          17\n"
                       "            File body                                                       50\n"
                       "arr         File header: Number array \"a\"           28       32768          17\n"
                       "                                                                             3\n"
                       "code        File header: Bytes             32768     3       32768          17\n"
                       "Total 1 file / 5 blocks / Media size 124 bytes\n");
}

TEST(ListerText, SpcListsLikeTap)
{
    TempDir dir;
    const auto tap = runLister({dir.write("tape.tap", sampleTape().tap())});
    const auto spc = runLister({dir.write("tape.spc", sampleTape().spc())});
    EXPECT_EQ(spc.status, 0);
    // The same blocks in the other container must give the same table, so everything before the
    // summary is compared.
    EXPECT_EQ(spc.out.substr(0, spc.out.rfind("Total")), tap.out.substr(0, tap.out.rfind("Total")));
}

// Gives one column of the table from top to bottom, counted from 0, so 3 is Size. The whole output
// is parsed as a single object, so it suits a run on one image only.
std::vector<std::string> firstCells(const std::string& out, std::size_t column)
{
    std::vector<std::string> cells;
    const auto json = minijson::parse(out);
    for (const auto& row : json["rows"].items)
        cells.push_back(row["cells"][column].text);
    return cells;
}

// One --sort argument and the order it should give. The sizes on the sample disk all differ, so
// they identify the rows: 120 is boot, 6912 the screen, 300 the erased file and 100 read.txt.
struct SortCase {
    const char* word;
    std::vector<std::string> sizes; // column 3 of the rows, top to bottom
};

class ListerSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(ListerSort, OrdersTheRowsAsTheWindowWould)
{
    TempDir dir;
    const std::string path = dir.write("disk.trd", sampleDisk().trd());
    const auto run = runLister({"--json", "--sort", GetParam().word, path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(firstCells(run.out, 3), GetParam().sizes);
}

// For var1:desc the key is the position: 002:14, 002:12, 001:01, 001:00 gives the sizes 100, 300,
// 6912, 120. A new row in this table must again give every file one definite place, ties included.
INSTANTIATE_TEST_SUITE_P(Table, ListerSort,
                         ::testing::Values(SortCase{"original", {"120", "6912", "300", "100"}},
                                           SortCase{"size", {"100", "120", "300", "6912"}},
                                           SortCase{"size:desc", {"6912", "300", "120", "100"}},
                                           // Names: boot, read.txt, screen; the dagger (0x86) sorts last.
                                           SortCase{"name", {"120", "100", "6912", "300"}},
                                           SortCase{"name:desc", {"300", "6912", "100", "120"}},
                                           // Equal starts fall back to the names: read.txt before the dagger.
                                           SortCase{"start", {"120", "6912", "100", "300"}},
                                           SortCase{"var1:desc", {"100", "300", "6912", "120"}},
                                           // Type letters B before C, then the names within C.
                                           SortCase{"native", {"120", "100", "6912", "300"}}));

TEST(ListerSort, TextOutputFollowsTheSortToo)
{
    TempDir dir;
    // This also covers the --sort=value spelling. By size the erased file would stand second,
    // between 6912 and 120, and it is left out without disturbing the others.
    const auto run = runLister({"--sort=size:desc", "--hide-erased", dir.write("disk.trd", sampleDisk().trd())});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "  Name      Type                Start  Size  Position  Sectors\n"
                       "  screen    Screen image        16384  6912    001:01      027\n"
                       "  boot      Auto-bootable file    120   120    001:00      001\n"
                       "  read.txt  Text file           32768   100    002:14      001\n"
                       "Total 4 files / Media size 160 KB\n");
}

TEST(ListerJson, DescribesTheDiskItsRowsAndTheirRecords)
{
    TempDir dir;
    // The mark 0xF009 is what the medium must show again as dcu_sectors, and the program named in
    // formatted_by is derived from it.
    const std::string path = dir.write("disk.trd", sampleDisk().formatMark(0xF009).trd());
    const auto run = runLister({"--json", path});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = minijson::parse(run.out);
    EXPECT_EQ(json.keys(), kImageKeys);
    EXPECT_EQ(json["path"].text, path);
    EXPECT_TRUE(json["complete"].boolean);
    // 40 tracks of 16 sectors of 256 bytes are 163840 bytes.
    EXPECT_EQ(json["file_size"].integer(), 163840);
    EXPECT_EQ(json["format"].text, "TRD");
    EXPECT_EQ(json["description"].text, "TRD: Technology Research's native format");
    EXPECT_EQ(json["kind"].text, "disk");
    EXPECT_EQ(json["summary"].text, "Total 4 files / Media size 160 KB");
    EXPECT_TRUE(json["reports"].items.empty());
    EXPECT_EQ(json["columns"].strings(),
              (std::vector<std::string>{"Name", "Type", "Start", "Size", "Position", "Sectors"}));

    const auto& medium = json["medium"];
    // The disk's name keeps its padding to eight characters, and the hex form gives its bytes as
    // stored, with the two blanks as 2020.
    EXPECT_EQ(medium["disk_name"].text, "LISTED  ");
    EXPECT_EQ(medium["disk_name_hex"].text, "4c49535445442020");
    EXPECT_EQ(medium["disk_type"].integer(), 25);
    EXPECT_EQ(medium["files_total"].integer(), 4);
    EXPECT_EQ(medium["files_erased"].integer(), 1);
    EXPECT_EQ(medium["track_count"].integer(), 40);
    EXPECT_EQ(medium["autoboot"].integer(), 1);
    EXPECT_EQ(medium["sectors_per_track"].integer(), 16);
    EXPECT_EQ(medium["bytes_per_sector"].integer(), 256);
    EXPECT_EQ(medium["dcu_sectors"].integer(), 0xF009);
    EXPECT_EQ(medium["formatted_by"].text, "Disk Control Utility");
    EXPECT_EQ(medium["comment"].text, "");
    // The scanned counts agree with files_total and files_erased on this disk. The warnings test
    // builds a disk on which the stated total is wrong.
    EXPECT_EQ(medium["files_scanned"].integer(), 4);
    EXPECT_EQ(medium["erased_scanned"].integer(), 1);
    // Only the presence of these members is checked, so their values may change without failing
    // this test.
    for (const char* field : {"first_free_sector", "first_free_track", "free_sectors", "write_protected"})
        EXPECT_TRUE(medium.has(field)) << field;

    const auto& rows = json["rows"].items;
    ASSERT_EQ(rows.size(), 4u);
    const auto& erased = rows[2];
    EXPECT_EQ(erased["index"].integer(), 2);
    // Cells in the JSON keep the name's trailing blanks, which the text table would hide in its
    // padding.
    EXPECT_EQ(erased["cells"].strings(),
              (std::vector<std::string>{"\xe2\x80\xa0one    ", "Machine codes", "32768", "300", "002:12", "002"}));
    EXPECT_TRUE(erased["erased"].boolean);
    EXPECT_FALSE(rows[0]["erased"].boolean);
    const auto& record = erased["record"];
    // Erasing replaces the first byte of the name, the g of "gone", with 01 and leaves the rest:
    // 6f6e65 is "one". Type, start and length stay readable, so the row is still complete.
    EXPECT_EQ(record["name_hex"].text, "016f6e6520202020");
    EXPECT_EQ(record["file_type"].integer(), 'C');
    EXPECT_EQ(record["start"].integer(), 32768);
    EXPECT_EQ(record["length"].integer(), 300);
    EXPECT_EQ(record["sector_count"].integer(), 2);
    // Sector 44 of the disk is 2 * 16 + 12, hence track 2 and sector 12, the same place the
    // Position cell shows.
    EXPECT_EQ(record["first_sector"].integer(), 12);
    EXPECT_EQ(record["first_track"].integer(), 2);
}

TEST(ListerJson, HideErasedKeepsTheTrueIndices)
{
    TempDir dir;
    const auto run = runLister({"--json", "--hide-erased", dir.write("disk.trd", sampleDisk().trd())});
    const auto json = minijson::parse(run.out);
    std::vector<long long> indices;
    for (const auto& row : json["rows"].items)
        indices.push_back(row["index"].integer());
    // Row 3 keeps index 3 although it is now the third row. A renumbered list would give indices
    // that name other records in --hex or --extract.
    EXPECT_EQ(indices, (std::vector<long long>{0, 1, 3}));
}

TEST(ListerJson, DescribesTheTapeAndDecodedHeadersOnly)
{
    TempDir dir;
    const auto run = runLister({"--json", dir.write("tape.tap", sampleTape().tap())});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = minijson::parse(run.out);
    EXPECT_EQ(json["format"].text, "TAP");
    EXPECT_EQ(json["kind"].text, "tape");
    EXPECT_EQ(json["columns"].strings(),
              (std::vector<std::string>{"Name", "Block type", "Start", "Size", "Basic size", "Block size"}));
    EXPECT_EQ(json["medium"]["block_count"].integer(), 5);
    EXPECT_EQ(json["medium"]["file_count"].integer(), 1);
    const auto& rows = json["rows"].items;
    ASSERT_EQ(rows.size(), 5u);
    // The member is absent on a tape, not false: tape blocks have no erased state.
    EXPECT_FALSE(rows[0].has("erased"));

    const auto& header = rows[0]["record"];
    // The offset is one past the flag byte: two length bytes at 0 and 1, the flag at 2, so 3. The
    // next block starts at 21, which gives the 24 checked for the body.
    EXPECT_EQ(header["offset"].integer(), 3);
    // The length word covers flag, 17 header bytes and checksum.
    EXPECT_EQ(header["block_length"].integer(), 19);
    EXPECT_EQ(header["flag"].integer(), 0);
    EXPECT_EQ(header["header"]["type"].integer(), 0);
    EXPECT_EQ(header["header"]["name_hex"].text, "6c6f6164657220202020");
    EXPECT_EQ(header["header"]["data_length"].integer(), 50);
    EXPECT_EQ(header["header"]["param1"].integer(), 10);
    EXPECT_EQ(header["header"]["param2"].integer(), 50);

    const auto& body = rows[1]["record"];
    EXPECT_EQ(body["offset"].integer(), 24);
    EXPECT_EQ(body["flag"].integer(), 255);
    EXPECT_FALSE(body.has("header"));
    // The body's checksum is the XOR of its flag and payload bytes 0..49.
    std::uint8_t checksum = 0xFF;
    // The numbers 0 to 49 XOR to 1, so the expected checksum is 0xFF ^ 1 = 0xFE. This holds
    // because the builder fills a body with bytes that count up from 0.
    for (int i = 0; i < 50; ++i)
        checksum ^= static_cast<std::uint8_t>(i);
    EXPECT_EQ(body["checksum"].integer(), checksum);

    EXPECT_EQ(rows[3]["cells"].strings(), (std::vector<std::string>{"", "", "", "", "", "3"}));
    EXPECT_EQ(rows[3]["record"]["flag"].integer(), 0x42);
    // Only a block decoded as a header carries the "header" member, so a reader of the JSON can
    // test for it instead of guessing from the flag.
    EXPECT_FALSE(rows[3]["record"].has("header"));
}

TEST(ListerJson, ControlBytesInNamesStayVisibleAndThePathIsEscaped)
{
    TempDir dir;
    TapeBuilder tape;
    tape.header(3, std::string("a\rb\x7f\x60\x95", 6), 1, 0, 0).data(1);
    // The quotation mark and the backslash in the file name would end or change a JSON string if
    // they were written as they are.
    const auto run = runLister({"--json", dir.write("we\"ird\\name.tap", tape.tap())});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = minijson::parse(run.out);
    EXPECT_EQ(json["path"].text, dir.path() + "/we\"ird\\name.tap");
    EXPECT_EQ(json["rows"][0]["cells"][0].text, "a\xe2\x80\xa2(13)b\xc2\xa9\xc2\xa7\xe2\x80\xa2(149)    ");
}

TEST(ListerWarnings, GoToStderrOnOneLineAndIntoTheJsonButTheImageStillLists)
{
    TempDir dir;
    DiskImageBuilder disk;
    // The disk states three files but its catalogue has one entry. That is a contradiction, but
    // the one entry can still be read, so it gives a warning and not an error.
    disk.addFile("one", 'C', 32768, 10, 1).filesTotal(3);
    const std::string path = dir.write("short.trd", disk.trd());
    const std::string cause = causeOf(zxMedia::Reporter, zxMedia::msgFileAmountDiffers);
    // A report's text has two carriage returns before the cause. The JSON keeps them, and standard
    // error shows the pair as one space so that a report stays on one line.
    const std::string warning = "Unit 'zxMedia' reports exception. Message ID: #012\r\rCauson: " + cause + ".";

    const auto text = runLister({path});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "veltrane-ls: " + path +
                            ": warning: Unit 'zxMedia' reports exception. Message ID: #012 Causon: " + cause + ".\n");

    const auto run = runLister({"--json", path});
    EXPECT_EQ(run.status, 0);
    // With --json the report still goes to standard error too, word for word the same.
    EXPECT_EQ(run.err, text.err);
    const auto json = minijson::parse(run.out);
    ASSERT_EQ(json["reports"].items.size(), 1u);
    EXPECT_EQ(json["reports"][0]["kind"].text, "warning");
    EXPECT_EQ(json["reports"][0]["text"].text, warning);
    // A report with nothing to add has a null detail, not an empty string. A system error's text
    // would stand there.
    EXPECT_EQ(json["reports"][0]["detail"].type, minijson::Value::Type::Null);
    EXPECT_EQ(json["rows"].items.size(), 1u);
    EXPECT_TRUE(json["complete"].boolean);
}

TEST(ListerFailure, AMissingImageIsLookedForWithTheFdiExtensionAndTheSystemSaysWhy)
{
    TempDir dir;
    // The name has no extension, so .fdi is added before the file is looked for. The line starts
    // with the path as it was given, while the cause names the file that was tried.
    const std::string path = dir.file("nothing");
    const auto text = runLister({path});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err,
              "veltrane-ls: " + path +
                  ": error: Unit 'zxMedia' reports exception. Message ID: #002 Causon: File 'nothing.fdi' not "
                  "found. (No such file or directory)\n");

    const auto run = runLister({"--json", path});
    EXPECT_EQ(run.status, 1);
    const auto json = minijson::parse(run.out);
    EXPECT_EQ(json["path"].text, path);
    // The format is known from the assumed extension even though nothing could be opened. Size and
    // medium need the file itself, so they are null.
    EXPECT_EQ(json["format"].text, "FDI");
    EXPECT_EQ(json["reports"][0]["text"].text,
              "Unit 'zxMedia' reports exception. Message ID: #002\r\rCauson: File 'nothing.fdi' not found.");
    EXPECT_EQ(json["reports"][0]["detail"].text, "No such file or directory");
    EXPECT_EQ(json["file_size"].type, minijson::Value::Type::Null);
    EXPECT_EQ(json["medium"].type, minijson::Value::Type::Null);
}

// Names from the file system reach both outputs as they are (UTF-8 here), not as Windows-1252.
class ListerNames : public ::testing::TestWithParam<const char*> {};

TEST_P(ListerNames, AMissingImageIsNamedAsTheFileSystemGivesIt)
{
    TempDir dir;
    // These names have known extensions, so nothing is added to them. They hold Cyrillic, accented
    // and Chinese letters, and any conversion through a one-byte character set would change them.
    const std::string name = GetParam();
    const std::string cause = "Causon: File '" + name + "' not found.";

    const auto text = runLister({dir.file(name)});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "veltrane-ls: " + dir.file(name) +
                            ": error: Unit 'zxMedia' reports exception. Message ID: #002 " + cause +
                            " (No such file or directory)\n");

    const auto json = runLister({"--json", dir.file(name)});
    EXPECT_EQ(json.status, 1);
    const auto object = minijson::parse(json.out);
    ASSERT_EQ(object["reports"].items.size(), 1u);
    EXPECT_EQ(object["reports"][0]["text"].text, "Unit 'zxMedia' reports exception. Message ID: #002\r\r" + cause);
}

INSTANTIATE_TEST_SUITE_P(Table, ListerNames,
                         ::testing::Values("\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0 \xE2\x84\x96"
                                           "2.trd",
                                           "n\xC3\xB6"
                                           "file.tap",
                                           "\xE6\xB8\xB8\xE6\x88\x8F.fdi"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             // The file names cannot be test names, which allow only ASCII
                             // letters, digits and underscores, so the names follow from the
                             // position in the list. A new name needs a branch of its own here, or
                             // it is called Cjk as well.
                             return std::string(p.index == 0 ? "Cyrillic" : p.index == 1 ? "Accented" : "Cjk");
                         });

// A tape of 128 million empty blocks is listed as far as its first kMaxTapeBlocks, which need
// 117 MB of descriptors; held to a smaller address space the lister meets an allocation that
// fails and reports it, in both outputs, rather than aborting.
TEST(ListerFailure, ATapeTooLargeForMemoryIsReportedAndExitsOne)
{
    if (!testsupport::canLimitAddressSpace())
        GTEST_SKIP() << "this build cannot hold a process to a small address space";
    TempDir dir;
    // Two zero bytes are the length word of an empty block, so 256 MB of zeros is a tape of 2^27
    // blocks. The file is sparse and takes almost no room on the disk.
    const std::string path = testsupport::sparseZeroFile(dir, "empty-blocks.tap", std::int64_t{256} << 20);
    ASSERT_FALSE(path.empty());
    // The limit of 150,000,000 bytes has to hold the lister itself but not the descriptors as
    // well. If a descriptor changes its size or kMaxTapeBlocks is raised or lowered, this number
    // has to be looked at again. The trailing space separates it from the lister's path.
    const std::string limit = "prlimit --as=150000000 ";
    const std::string report = "Unit 'zxMedia' reports exception. Message ID: #022\r\rCauson: " +
                               causeOf(zxMedia::Reporter, zxMedia::msgOutOfMemory) + ".";

    const auto text = runLister({path}, limit);
    // An allocation failure that nobody catches ends in abort(), so an ordinary exit with status 1
    // shows that it was caught and reported.
    EXPECT_TRUE(text.exited);
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "veltrane-ls: " + path +
                            ": error: Unit 'zxMedia' reports exception. Message ID: #022 Causon: " +
                            causeOf(zxMedia::Reporter, zxMedia::msgOutOfMemory) + ".\n");

    const auto json = runLister({"--json", path}, limit);
    EXPECT_EQ(json.status, 1);
    const auto object = minijson::parse(json.out);
    // Running out of memory gives exactly one report, not one for each block that could not be
    // stored.
    ASSERT_EQ(object["reports"].items.size(), 1u);
    EXPECT_EQ(object["reports"][0]["kind"].text, "error");
    EXPECT_EQ(object["reports"][0]["text"].text, report);
}

// A tape of more blocks than are listed lists its first kMaxTapeBlocks as a tape cut short there
// lists what it holds, with exit status 1 and an error that says the cap, not damage.
TEST(ListerFailure, ATapeOfMoreBlocksThanAreListedListsTheFirstOnesAndSaysSo)
{
    TempDir dir;
    Bytes tape;
    tape.reserve(4 * (zxMedia::kMaxTapeBlocks + 2));
    // Each block is four bytes: a length of 2, the flag 0xFF and a checksum that equals the flag
    // because there is no payload. Two blocks more than the cap are enough to pass it.
    for (std::size_t i = 0; i < zxMedia::kMaxTapeBlocks + 2; ++i)
        tape.insert(tape.end(), {2, 0, 0xFF, 0xFF});
    const std::string path = dir.write("many.tap", tape);
    // Only the summary is kept of the four million lines.
    const std::string command = "(" + clitest::listerCommand({path}) + " 2>" + clitest::shellQuoted(dir.file("err")) +
                                "; echo $? >" + clitest::shellQuoted(dir.file("status")) + ") | tail -n 1 >" +
                                clitest::shellQuoted(dir.file("out"));
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(clitest::slurp(dir.file("status")), "1\n");
    // 4194306 blocks of 4 bytes are 16,777,224 bytes, just over 16,384 KB, so the size covers the
    // whole file while the block count stops at the cap. The offset in the report is 4194304 * 4 =
    // 16777216, the first block left out. Bodies without headers make no file.
    EXPECT_EQ(clitest::slurp(dir.file("out")), "Total 0 files / 4194304 blocks / Media size 16,384.01 KB\n");
    EXPECT_EQ(clitest::slurp(dir.file("err")),
              "veltrane-ls: " + path +
                  ": error: Unit 'zxMedia' reports exception. Message ID: #024 Causon: Tape is too long to list "
                  "whole: only its first 4194304 blocks are listed. (blocks from offset 16777216 on are not listed)\n");
}

#if !defined(_WIN32)
// A path that is no regular file and the exact reason expected. The name also tells the test what
// it has to create first.
struct RefusedCase {
    const char* name;
    const char* reason;
};

class ListerRefuses : public ::testing::TestWithParam<RefusedCase> {};

// What is no regular file is refused for what it is, before its name is looked at: a folder named
// like a disk is not "not found", a FIFO is not waited on.
TEST_P(ListerRefuses, WhatIsNoFileWithItsOwnReason)
{
    TempDir dir;
    std::string path = GetParam().name;
    // Folders and the FIFO are created in the temporary folder. The other two names, /dev/null and
    // the single dash, go to the lister as they are.
    if (path == "folder.trd" || path == "folder") {
        path = dir.file(path);
        ASSERT_TRUE(std::filesystem::create_directory(path));
    } else if (path == "pipe.tap") {
        path = dir.file(path);
        // No process ever writes to this FIFO, so a lister that opened it for reading would wait
        // and the test would hang.
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    }
    const auto text = runLister({path});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "veltrane-ls: " + path + ": error: " + GetParam().reason + "\n");

    const auto run = runLister({"--json", path});
    EXPECT_EQ(run.status, 1);
    const auto json = minijson::parse(run.out);
    // Even a refused path gives an object with all the usual members, so a reader of the JSON
    // needs no special case: the format is null and the rows are an empty array.
    EXPECT_EQ(json.keys(), kImageKeys);
    EXPECT_EQ(json["format"].type, minijson::Value::Type::Null);
    EXPECT_FALSE(json["complete"].boolean);
    ASSERT_EQ(json["reports"].items.size(), 1u);
    EXPECT_EQ(json["reports"][0]["text"].text, GetParam().reason);
    EXPECT_TRUE(json["rows"].items.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ListerRefuses,
                         ::testing::Values(RefusedCase{"folder.trd", "is a folder, not an image file"},
                                           RefusedCase{"folder", "is a folder, not an image file"},
                                           RefusedCase{"pipe.tap", "is a FIFO, not an image file"},
                                           RefusedCase{"/dev/null", "is a device, not an image file"},
                                           RefusedCase{"-", "standard input cannot be listed: name an image file"}));

// Run as a user who may not read the file: as that user when the tests run as root.
TEST(ListerFailure, AFileWithoutReadPermissionSaysSo)
{
    TempDir dir;
    const std::string path = dir.write("locked.tap", sampleTape().tap());
    // A temporary folder may be open to its owner only. Another user must be able to pass through
    // it, so that it is the file's own mode that refuses the read.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    std::string prefix;
    // Mode 0 does not stop root, who may read the file anyway, so the lister has to run as
    // somebody else. A trial run of "true" finds out first whether setpriv can do that here, and
    // the test is skipped if it cannot.
    if (::geteuid() == 0) {
        if (std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "running as root, and setpriv cannot run the lister as nobody here";
        prefix = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    }
    const auto run = runLister({path}, prefix);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The file exists, so the report comes from opening the stream and not from the search for the
    // file. The system's own reason follows in brackets.
    EXPECT_EQ(run.err,
              "veltrane-ls: " + path +
                  ": error: Unit 'FileStreaming' reports exception. Message ID: #001 Causon: FileStream assign "
                  "failed. Hint: probably due to share access limitation. (Permission denied)\n");
}

// Times before 1601 or beyond what a file time holds are no reason not to list the image.
TEST(Lister, AnImageWithTimesNoFileTimeHoldsLists)
{
    TempDir dir;
    const std::string folder = testsupport::folderKeepingFarTimes(dir.path());
    if (folder.empty())
        GTEST_SKIP() << "no file system here keeps times before 1901 or after 2446";
    // The image is built in the temporary folder and copied, because dir.write() writes only there
    // and the folder that keeps such times may be a different one.
    const std::string path = folder + "/far.trd";
    const std::string written = dir.write("far.trd", sampleDisk().trd());
    std::filesystem::copy_file(written, path);
    // The first entry is the access time and the second the modification time, in seconds from
    // 1970. Minus 20,000,000,000 seconds is about 634 years before that.
    struct timespec times[2] = {{-20000000000, 0}, {9999999999999, 0}}; // 1336 read, 318857 written
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const auto run = runLister({path});
    // The folder is removed before the results are checked, so a failed expectation does not leave
    // it behind.
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, kDiskListing);
}
#endif

TEST(Lister, APathWithoutExtensionOpensTheFdiOfThatName)
{
    TempDir dir;
    dir.write("game.fdi", sampleDisk().fdi());
    const auto run = runLister({"--json", dir.file("game")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = minijson::parse(run.out);
    // The path stays as the user gave it, without the .fdi that was added to open the file, so a
    // caller can match the object to its argument.
    EXPECT_EQ(json["path"].text, dir.file("game"));
    EXPECT_EQ(json["format"].text, "FDI");
    EXPECT_EQ(json["rows"].items.size(), 4u);
}

TEST(Lister, ARelativePathIsOpenedFromTheCurrentFolder)
{
    TempDir dir;
    dir.write("rel.tap", sampleTape().tap());
    // The folder is changed by the shell before the lister starts, so the lister's own path has to
    // be absolute while the image is named relative to the new folder.
    const std::string command = "cd " + clitest::shellQuoted(dir.path()) + " && LC_ALL=C " +
                                clitest::shellQuoted(clitest::listerPath()) + " rel.tap >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

struct UnsupportedCase {
    const char* name;
};

class ListerUnsupported : public ::testing::TestWithParam<UnsupportedCase> {};

TEST_P(ListerUnsupported, ReportsInTheMainWindowsFormAndExitsOne)
{
    TempDir dir;
    // The content is a good tape, so only the extension can be the reason for the refusal. A dot
    // with nothing after it counts as an unknown extension, unlike a name without a dot, and fdi2
    // shows that a known beginning is not enough.
    const std::string path = dir.write(GetParam().name, sampleTape().tap());
    const auto text = runLister({path});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "");
    // This report comes from the main window's own table, so its text starts with 'Veltrane' where
    // the others name a unit.
    const std::string cause = causeOf(catalogue::MainWindowReporter, catalogue::msgUnsupportedFileType);
    EXPECT_EQ(text.err, "veltrane-ls: " + path +
                            ": error: 'Veltrane' reports exception. Message ID: #001 Causon: " + cause + ".\n");

    const auto run = runLister({"--json", path});
    EXPECT_EQ(run.status, 1);
    const auto json = minijson::parse(run.out);
    EXPECT_EQ(json.keys(), kImageKeys);
    // Without a format there is nothing to say about these members, and they are null. Path,
    // complete, reports and rows keep their usual types.
    for (const char* unknown : {"format", "description", "kind", "file_size", "summary", "columns", "medium"})
        EXPECT_EQ(json[unknown].type, minijson::Value::Type::Null) << unknown;
    EXPECT_TRUE(json["rows"].items.empty());
    EXPECT_EQ(json["reports"][0]["text"].text,
              "'Veltrane' reports exception. Message ID: #001\r\rCauson: " + cause + ".");
}

INSTANTIATE_TEST_SUITE_P(Table, ListerUnsupported,
                         ::testing::Values(UnsupportedCase{"image.img"}, UnsupportedCase{"game."},
                                           UnsupportedCase{"disk.fdi2"}));

struct UsageRun {
    std::vector<std::string> args;
};

class ListerUsage : public ::testing::TestWithParam<UsageRun> {};

TEST_P(ListerUsage, ExitsTwoWithAOneLineHint)
{
    const auto run = runLister(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    // The first line feed is the last character, which means exactly one line. The check also
    // fails when there is no line feed at all.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // rfind() with position 0 looks at the very start only, so this is a test for a prefix.
    EXPECT_EQ(run.err.rfind("veltrane-ls: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos);
}

// In turn: no arguments, an option but no image, an unknown option, an unknown sort column, --sort
// as the last word without its value, and an empty image name.
INSTANTIATE_TEST_SUITE_P(Table, ListerUsage,
                         ::testing::Values(UsageRun{{}}, UsageRun{{"--json"}}, UsageRun{{"--bogus", "a.trd"}},
                                           UsageRun{{"--sort", "colour", "a.trd"}}, UsageRun{{"a.trd", "--sort"}},
                                           UsageRun{{"a.trd", ""}}));

TEST(Lister, HelpAndVersion)
{
    const auto help = runLister({"--help"});
    EXPECT_EQ(help.status, 0);
    // Only the first line of the help is fixed, so options can be added without touching this
    // test.
    EXPECT_EQ(help.out.rfind("Usage: veltrane-ls [OPTIONS] IMAGE...\n", 0), 0u);
    const auto version = runLister({"--version"});
    EXPECT_EQ(version.status, 0);
    // The expected version is a macro that the build defines, so the number is kept in one place
    // and not repeated here.
    EXPECT_EQ(version.out, std::string("veltrane-ls ") + VELTRANE_EXPECTED_VERSION +
                               "\n"
                               "Copyright (c) 2026 the Veltrane developers\n"
                               "License: MIT <https://opensource.org/licenses/MIT>\n");
    EXPECT_TRUE(version.err.empty());
}

// Damaged images of every format: each one lists or fails with a report, never with a crash.
TEST(ListerRobustness, DamagedImagesNeverCrashTheLister)
{
    TempDir dir;
    std::vector<std::pair<std::string, Bytes>> images;
    const Bytes trd = sampleDisk().trd();
    const Bytes fdi = sampleDisk().fdi();
    const Bytes tap = sampleTape().tap();
    // The cuts are an empty file, a single byte, one byte short of the 2048 that the eight
    // catalogue sectors of a TRD take, and 2300, which ends inside the ninth sector (2048 to
    // 2303). For the FDI image they are simply four early places.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2047}, std::size_t{2300}}) {
        images.emplace_back("cut" + std::to_string(cut) + ".trd",
                            Bytes(trd.begin(), trd.begin() + static_cast<long>(cut)));
        images.emplace_back("cut" + std::to_string(cut) + ".fdi",
                            Bytes(fdi.begin(), fdi.begin() + static_cast<long>(cut)));
    }
    // The first header ends at 21 and its body would end at 75, so 30 bytes stop inside the body.
    images.emplace_back("cut.tap", Bytes(tap.begin(), tap.begin() + 30));
    images.emplace_back("stray.tap", [&] {
        Bytes b = tap;
        // One byte after the last block is half of a length word.
        b.push_back(7);
        return b;
    }());
    // The noise has exactly the size of the sample disk, so a TRD reader cannot turn it away for
    // its size and has to cope with the content.
    Bytes noise(163840);
    std::uint32_t seed = 2930;
    for (auto& b : noise) {
        // A fixed seed and unsigned arithmetic, which wraps at 32 bits, give the same noise on
        // every machine, so a failure can be repeated. The upper bits are used because the low
        // bits of such a generator repeat after a few steps.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    images.emplace_back("noise.trd", noise);
    images.emplace_back("noise.fdi", noise);
    images.emplace_back("noise.tap", Bytes(noise.begin(), noise.begin() + 5000));
    images.emplace_back("noise.spc", Bytes(noise.begin(), noise.begin() + 5000));
    Bytes fdiHeads = fdi;
    // Claims at least 255 heads, far more tracks than the file has data for.
    fdiHeads[6] = 0xFF; // head count low byte
    images.emplace_back("heads.fdi", fdiHeads);

    for (const auto& [name, bytes] : images) {
        const std::string path = dir.write(name, bytes);
        for (bool json : {false, true}) {
            const auto run = json ? runLister({"--json", path}) : runLister({path});
            // A crash stops the test at once and names the image. A mere wrong status, checked
            // next, lets the remaining images run.
            ASSERT_TRUE(run.exited) << name;
            EXPECT_TRUE(run.status == 0 || run.status == 1) << name << " exit " << run.status;
            // A failure must come with a report. Status 0 is just as acceptable, because some
            // damage leaves an image that can be listed.
            if (run.status == 1) {
                EXPECT_NE(run.err.find("reports exception"), std::string::npos) << name;
            }
            if (json) {
                // Whatever the damage did to names or numbers, the output has to remain JSON that
                // parses, on failure as well.
                EXPECT_NO_THROW(minijson::parse(run.out)) << name;
            }
        }
    }
}

// ---- several images, the end of the options, output errors ---------------------------------

const char* kTapeListing = "Name        Block type                     Start  Size  Basic size  Block size\n"
                           "loader      File header: Program              10    50          50          17\n"
                           "            File body                                                       50\n"
                           "arr         File header: Number array \"a\"           28       32768          17\n"
                           "                                                                             3\n"
                           "code        File header: Bytes             32768     3       32768          17\n"
                           "Total 1 file / 5 blocks / Media size 124 bytes\n";

TEST(ListerImages, EachInTurnUnderItsHeadingAndABadOneIsReportedOnItsOwnLine)
{
    TempDir dir;
    const std::string tape = dir.write("a.tap", sampleTape().tap());
    const std::string missing = dir.file("missing.tap");
    const std::string disk = dir.write("b.trd", sampleDisk().trd());
    const auto run = runLister({tape, missing, disk});
    EXPECT_EQ(run.status, 1);
    // A blank line separates two listings but does not come before the first. The missing image
    // leaves no heading on standard output, and the disk after it is still listed, so one failure
    // sets the status without ending the run.
    EXPECT_EQ(run.out, "==> " + tape + " <==\n" + kTapeListing + "\n==> " + disk + " <==\n" + kDiskListing);
    EXPECT_EQ(run.err, "veltrane-ls: " + missing +
                           ": error: Unit 'zxMedia' reports exception. Message ID: #002 Causon: File 'missing.tap' not "
                           "found. (No such file or directory)\n");

    // Every image loaded: status 0, and the order is the order given.
    const auto good = runLister({disk, tape});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out, "==> " + disk + " <==\n" + kDiskListing + "\n==> " + tape + " <==\n" + kTapeListing);
    // One image has no heading, as before.
    EXPECT_EQ(runLister({tape}).out, kTapeListing);
}

// A line feed in a file name made a second, false report line, and an escape sequence reached
// the terminal: both are escaped in the headings and the reports, and the JSON keeps the bytes.
TEST(ListerImages, ControlBytesOfAPathAreEscapedInHeadingsAndReportsButNotInTheJson)
{
    TempDir dir;
    // Printed as it is, this name would break the line and start another that looks like a report
    // of the lister itself, followed by the escape sequence that clears a terminal.
    const std::string tape = dir.write("a\nveltrane-ls: b.tap: error: forged\x1B[2J.tap", sampleTape().tap());
    const std::string shownTape = dir.path() + "/a\\nveltrane-ls: b.tap: error: forged\\033[2J.tap";
    // The literal is split after 9B because a hex escape takes every hex digit that follows it and
    // would swallow the 1.
    const std::string missing = dir.file("gone\r\x9B"
                                         "1m.tap");
    // The carriage return and the line feed have short forms, and other control bytes become three
    // octal digits: 0x1B is 033 and 0x9B is 233. The 1m that follows 233 here belongs to the name.
    const std::string shownMissing = dir.path() + "/gone\\r\\2331m.tap";
    const auto run = runLister({tape, missing});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "==> " + shownTape + " <==\n" + kTapeListing);
    // Inside a report's text a carriage return is one of the report's own line breaks, and reads as one:
    // a space.
    EXPECT_EQ(run.err,
              "veltrane-ls: " + shownMissing +
                  ": error: Unit 'zxMedia' reports exception. Message ID: #002 Causon: File 'gone \\2331m.tap' "
                  "not found. (No such file or directory)\n");

    const auto json = runLister({"--json", tape});
    EXPECT_EQ(json.status, 0) << json.err;
    // JSON has its own escapes for control characters, so after parsing the path is again byte for
    // byte the file's name.
    EXPECT_EQ(minijson::parse(json.out)["path"].text, tape);
}

TEST(ListerImages, JsonIsOneObjectALineForEveryImage)
{
    TempDir dir;
    const std::string tape = dir.write("a.tap", sampleTape().tap());
    const std::string missing = dir.file("missing.trd");
    const std::string disk = dir.write("b.trd", sampleDisk().trd());
    const auto run = runLister({"--json", tape, missing, disk});
    EXPECT_EQ(run.status, 1);
    std::vector<minijson::Value> objects;
    // Splitting at line feeds works because a line feed inside a JSON string is always escaped, so
    // a real one can only end an object.
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        objects.push_back(minijson::parse(line));
    ASSERT_EQ(objects.size(), 3u) << run.out;
    EXPECT_EQ(objects[0]["path"].text, tape);
    EXPECT_TRUE(objects[0]["complete"].boolean);
    // The image that failed has its object in its place in the order, which lets a caller pair
    // objects with arguments by position.
    EXPECT_EQ(objects[1]["path"].text, missing);
    EXPECT_FALSE(objects[1]["complete"].boolean);
    EXPECT_EQ(objects[2]["path"].text, disk);
    EXPECT_EQ(objects[2]["rows"].items.size(), 4u);
}

TEST(ListerImages, DoubleDashEndsTheOptions)
{
    TempDir dir;
    dir.write("--json", sampleTape().tap()); // no extension: looked for as --json.fdi
    dir.write("--odd.tap", sampleTape().tap());
    // The name must reach the lister starting with its two dashes, so the shell enters the folder
    // and the image is named without a path. The output files are relative to that folder too.
    // Without the separate "--" the name would be read as an unknown option.
    const std::string command =
        "cd " + clitest::shellQuoted(dir.path()) + " && " + clitest::listerCommand({"--", "--odd.tap"}) + " >out 2>err";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(clitest::slurp(dir.file("out")), kTapeListing);
    EXPECT_EQ(clitest::slurp(dir.file("err")), "");
}

#if !defined(_WIN32)
TEST(ListerOutput, AFullDiskIsAWriteError)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    TempDir dir;
    const std::string path = dir.write("tape.tap", sampleTape().tap());
    // The table, the JSON and the help text are three ways to write to standard output, and each
    // has to notice a write that fails, even one that fails only when the buffer is flushed. The
    // first list spells out its type, and the other two take theirs from it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{path}, {"--json", path}, {"--help"}}) {
        const auto run = runLister(args, {}, "/dev/full");
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, 1) << args.front();
        EXPECT_EQ(run.err, "veltrane-ls: write error: No space left on device\n") << args.front();
    }
}

// A tape whose listing is far larger than a pipe holds, so that the reader is gone while it is written.
std::string bigTape(const TempDir& dir)
{
    // Each file is a header and a body, so 4000 files make 8000 rows. A Linux pipe holds 64 KB by
    // default, and with fewer rows the lister could finish before it notices that the reader has
    // gone.
    TapeBuilder tape;
    for (int i = 0; i < 4000; ++i)
        tape.file("f" + std::to_string(i), 10);
    return dir.write("big.tap", tape.tap());
}

TEST(ListerOutput, AClosedPipeWithSigpipeIgnoredIsAWriteError)
{
    TempDir dir;
    const std::string path = bigTape(dir);
    // An ignored signal stays ignored in the programs a shell starts, so the lister's write fails
    // with EPIPE instead of ending it. head leaves after ten bytes and gives the pipeline status
    // 0, while the subshell records the lister's own status.
    const std::string command = "(trap '' PIPE; " + clitest::listerCommand({path}) + " 2>" +
                                clitest::shellQuoted(dir.file("err")) + "; echo $? >" +
                                clitest::shellQuoted(dir.file("status")) + ") | head -c 10 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(clitest::slurp(dir.file("status")), "1\n");
    EXPECT_EQ(clitest::slurp(dir.file("err")), "veltrane-ls: write error: Broken pipe\n");
}

TEST(ListerOutput, AClosedPipeWithTheDefaultSigpipeEndsQuietly)
{
    TempDir dir;
    const std::string path = bigTape(dir);
    // Here the signal has its default action. A shell cannot restore a signal that was already
    // ignored when it started, so the test program must not be run with SIGPIPE ignored.
    const std::string command = "(trap - PIPE; " + clitest::listerCommand({path}) + " 2>" +
                                clitest::shellQuoted(dir.file("err")) + "; echo $? >" +
                                clitest::shellQuoted(dir.file("status")) + ") | head -c 10 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // A shell reports a program ended by a signal as 128 plus its number, and SIGPIPE is 13.
    EXPECT_EQ(clitest::slurp(dir.file("status")), "141\n") << "ended by SIGPIPE";
    EXPECT_EQ(clitest::slurp(dir.file("err")), "");
}
#endif

// ---- partial listings -------------------------------------------------------------------------

// A test name from a file name: its letters and digits.
std::string caseName(const std::string& fileName)
{
    std::string name;
    for (char c : fileName) {
        // "second.tap" becomes "secondtap". The cast is needed because isalnum() is undefined for
        // negative values, which a plain char may hold. File names that differ only in punctuation
        // would give the same test name, which GoogleTest rejects, so the tables must avoid them.
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    }
    return name;
}

struct PartialCase {
    const char* name; // file name
    // A function and not the bytes, so that the image is built when its test runs and not while
    // the table is set up.
    imagebuilders::Bytes (*make)();
    std::string rows;    // the text listing without its summary line
    std::string summary; // the summary of what was read
    std::string error;   // the report's one-line text after "error: "
    // The indices the JSON rows must have, which shows that the records kept are the first ones,
    // without gaps.
    std::vector<long long> indices;
};

Bytes tapeCutInItsSecondFile()
{
    TapeBuilder tape;
    // The first file takes 21 + 24 bytes, the second header ends at 66 and its body needs 304
    // more, 370 in all. Cutting 100 leaves 270 bytes, and 66 is the offset after which nothing can
    // be read.
    tape.file("first", 20).file("second", 300);
    Bytes bytes = tape.tap();
    bytes.resize(bytes.size() - 100); // inside the second file's body
    return bytes;
}

Bytes tapeWithAStrayByte()
{
    Bytes bytes = sampleTape().tap();
    // The tape is now 125 bytes long. All five blocks are whole, and reading the next length word
    // fails at offset 124.
    bytes.push_back(7);
    return bytes;
}

Bytes spcCutShort()
{
    Bytes bytes = sampleTape().spc();
    // 123 bytes remain. The last block starts at 103 and is incomplete, so the listing stops with
    // the four blocks before it.
    bytes.pop_back(); // the last block loses its checksum
    return bytes;
}

// The catalogue's first sector lies at the very end of the file, and the file ends after two of
// its entries.
Bytes fdiWithItsCatalogueCutShort() { return testsupport::fdiWithCatalogueCut(sampleDisk(), 32); }

// An archive whose end cuts the third file's sectors (and the fourth's): its catalogue is whole.
Bytes sclCutInItsThirdFile()
{
    Bytes bytes = sampleDisk().scl();
    // From the end: 4 bytes of checksum, the 256 of read.txt's only sector, and 44 out of the
    // erased file's second sector. That takes 8005 bytes down to 7701, the 7.52 KB of the summary.
    // The report counts files from 0, so the third is file 2.
    bytes.resize(bytes.size() - 4 - 256 - 44);
    return bytes;
}

class ListerPartial : public ::testing::TestWithParam<PartialCase> {};

TEST_P(ListerPartial, ListsTheRecordsReadWholeAndSaysWhereTheDamageStarts)
{
    TempDir dir;
    const std::string path = dir.write(GetParam().name, GetParam().make());
    const auto text = runLister({path});
    EXPECT_EQ(text.status, 1);
    // The records read before the damage are printed with a summary of what was read, even though
    // the status is 1.
    EXPECT_EQ(text.out, GetParam().rows + GetParam().summary + "\n");
    EXPECT_EQ(text.err, "veltrane-ls: " + path + ": error: " + GetParam().error + "\n");

    const auto run = runLister({"--json", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, text.err);
    const auto json = minijson::parse(run.out);
    EXPECT_EQ(json.keys(), kImageKeys);
    EXPECT_FALSE(json["complete"].boolean);
    EXPECT_EQ(json["summary"].text, GetParam().summary);
    std::vector<long long> indices;
    for (const auto& row : json["rows"].items)
        indices.push_back(row["index"].integer());
    EXPECT_EQ(indices, GetParam().indices);
    // The last report is looked at because warnings may come before the error that ended the
    // loading.
    const auto& report = json["reports"].items.back();
    EXPECT_EQ(report["kind"].text, "error");
    // The detail is the text in the last pair of brackets: everything after the last " (", less
    // the closing bracket. An expected error must therefore end with one, and the detail itself
    // may not contain " (".
    const std::string detail = GetParam().error.substr(GetParam().error.rfind(" (") + 2);
    EXPECT_EQ(report["detail"].text, detail.substr(0, detail.size() - 1));
}

// Rows that should equal a full listing are cut out of it, either before "Total" or before the row
// of "code", so a change to the table's layout is made in one place. In the first case the second
// header has lost its body, so three blocks still make only one file.
INSTANTIATE_TEST_SUITE_P(
    Table, ListerPartial,
    ::testing::Values(
        PartialCase{"second.tap",
                    tapeCutInItsSecondFile,
                    std::string("Name        Block type            Start  Size  Basic size  Block size\n"
                                "first       File header: Program  32768    20          20          17\n"
                                "            File body                                              20\n"
                                "second      File header: Program  32768   300         300          17\n"),
                    "Total 1 file / 3 blocks / Media size 270 bytes",
                    zxMediaError(zxMedia::msgCorruptedTape) + " (blocks after offset 66 are unreadable)",
                    {0, 1, 2}},
        PartialCase{"stray.tap",
                    tapeWithAStrayByte,
                    std::string(kTapeListing).substr(0, std::string(kTapeListing).rfind("Total")),
                    "Total 1 file / 5 blocks / Media size 125 bytes",
                    "Unit 'FileStreaming' reports exception. Message ID: #004 Causon: FileStream reading error. "
                    "(blocks after offset 124 are unreadable)",
                    {0, 1, 2, 3, 4}},
        PartialCase{"cut.spc",
                    spcCutShort,
                    std::string(kTapeListing).substr(0, std::string(kTapeListing).find("code")),
                    "Total 1 file / 4 blocks / Media size 123 bytes",
                    zxMediaError(zxMedia::msgCorruptedTape) + " (blocks after offset 103 are unreadable)",
                    {0, 1, 2, 3}},
        PartialCase{"cut.fdi",
                    fdiWithItsCatalogueCutShort,
                    std::string("  Name      Type                Start  Size  Position  Sectors\n"
                                "  boot      Auto-bootable file    120   120    001:00      001\n"
                                "  screen    Screen image        16384  6912    001:01      027\n"),
                    "Total 2 files / Media size 8.66 KB",
                    "Unit 'FileStreaming' reports exception. Message ID: #004 Causon: FileStream reading error. "
                    "(catalogue entries after entry 2 are unreadable)",
                    {0, 1}},
        // It said "after entry 4", the number of files, wherever the archive was cut.
        PartialCase{"cut.scl",
                    sclCutInItsThirdFile,
                    std::string(kDiskListing).substr(0, std::string(kDiskListing).rfind("Total")),
                    "Total 4 files / Media size 7.52 KB",
                    zxMediaError(zxMedia::msgSclSectorsPastEnd) + " (the archive ends inside the sectors of file 2)",
                    {0, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<PartialCase>& param) { return caseName(param.param.name); });

// A disk whose catalogue cannot be read from its first entry on has nothing to list, but the
// report still says that the damage is in the catalogue; one whose size is no TR-DOS size is not
// read at all.
struct UnlistedCase {
    const char* name;
    imagebuilders::Bytes (*make)();
    // The report's one-line text after "error: ", with the detail in brackets where there is one.
    std::string error;
};

Bytes fdiWithABadCatalogueSector()
{
    DiskImageBuilder::FdiOptions options;
    // Sector 0 holds the first catalogue entries. When it is bad not one entry can be read, which
    // is why the report says "after entry 0".
    options.badSectorIndex = 0;
    return sampleDisk().fdi(options);
}

Bytes trdCutInItsCatalogue()
{
    Bytes bytes = sampleDisk().trd();
    // A cut FDI still lists the entries before its cut, but a TRD is judged by its size first. The
    // two whole entries here are therefore never looked at, and the report is about the format.
    bytes.resize(40); // two entries and a half
    return bytes;
}

Bytes tapeCutInItsFirstBlock()
{
    Bytes bytes = sampleTape().tap();
    // The length word and 8 of the 19 bytes it promises, so the damage starts at offset 0.
    bytes.resize(10);
    return bytes;
}

class ListerUnlisted : public ::testing::TestWithParam<UnlistedCase> {};

TEST_P(ListerUnlisted, PrintsNoTableAndAJsonObjectWithNoRows)
{
    TempDir dir;
    const std::string path = dir.write(GetParam().name, GetParam().make());
    const auto text = runLister({path});
    EXPECT_EQ(text.status, 1);
    // Not even the column headings are printed when there is no record to put under them.
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "veltrane-ls: " + path + ": error: " + GetParam().error + "\n");

    const auto run = runLister({"--json", path});
    const auto json = minijson::parse(run.out);
    EXPECT_EQ(json.keys(), kImageKeys);
    EXPECT_FALSE(json["complete"].boolean);
    // This object lies between a refused one and a good one: no summary, and rows that are an
    // empty array and not null, but a medium that is an object because the file was opened and its
    // format known.
    EXPECT_EQ(json["summary"].type, minijson::Value::Type::Null);
    EXPECT_EQ(json["rows"].type, minijson::Value::Type::Array);
    EXPECT_TRUE(json["rows"].items.empty());
    EXPECT_EQ(json["medium"].type, minijson::Value::Type::Object);
    // Building the image a second time gives its size without keeping a copy. This relies on
    // `make` giving the same image each time.
    EXPECT_EQ(json["file_size"].integer(), static_cast<long long>(GetParam().make().size()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListerUnlisted,
    ::testing::Values(UnlistedCase{"bad.fdi", fdiWithABadCatalogueSector,
                                   "Unit 'zxMedia' reports exception. Message ID: #011 Causon: Diskette maintain bad "
                                   "block: Trk: 000, Sec: 000. (catalogue entries after entry 0 are unreadable)"},
                      UnlistedCase{"cut.trd", trdCutInItsCatalogue, zxMediaError(zxMedia::msgInvalidFilesFormat)},
                      UnlistedCase{"first.tap", tapeCutInItsFirstBlock,
                                   zxMediaError(zxMedia::msgCorruptedTape) +
                                       " (blocks after offset 0 are unreadable)"}),
    [](const ::testing::TestParamInfo<UnlistedCase>& param) { return caseName(param.param.name); });

TEST(ListerJson, AFailedLoadKeepsTheShapeOfAGoodOne)
{
    TempDir dir;
    const std::string path = dir.write("second.tap", tapeCutInItsSecondFile());
    const auto run = runLister({"--json", path});
    const auto json = minijson::parse(run.out);
    EXPECT_EQ(json["format"].text, "TAP");
    EXPECT_EQ(json["kind"].text, "tape");
    EXPECT_EQ(json["file_size"].integer(), 270);
    EXPECT_EQ(json["medium"]["block_count"].integer(), 3);
    EXPECT_EQ(json["medium"]["file_count"].integer(), 1);
    EXPECT_EQ(json["columns"].items.size(), 6u);
    // The last row is the header whose body was cut off. It still states the length of 300 that
    // the tape no longer holds in full.
    const auto& last = json["rows"].items.back();
    EXPECT_EQ(last["cells"][0].text, "second    ");
    EXPECT_EQ(last["record"]["header"]["data_length"].integer(), 300);
}

TEST(ListerJson, ValuesHoldIntegersWhereTheCellsDoAndNullWhereTheyAreEmpty)
{
    TempDir dir;
    const auto tape = minijson::parse(runLister({"--json", dir.write("tape.tap", sampleTape().tap())}).out);
    const auto& header = tape["rows"][0]["values"];
    // var1 and var2 are the last two columns, which differ by medium: Basic size and Block size on
    // a tape, Position and Sectors on a disk.
    EXPECT_EQ(header.keys(), (std::vector<std::string>{"name", "type", "start", "size", "var1", "var2"}));
    EXPECT_EQ(header["name"].text, "loader    ");
    EXPECT_EQ(header["type"].text, "File header: Program");
    EXPECT_EQ(header["start"].type, minijson::Value::Type::Number);
    EXPECT_EQ(header["start"].integer(), 10);
    EXPECT_EQ(header["size"].integer(), 50);
    EXPECT_EQ(header["var1"].integer(), 50);
    EXPECT_EQ(header["var2"].integer(), 17);
    const auto& body = tape["rows"][1]["values"];
    // A cell that is empty in the table is null here, neither 0 nor an empty string, so that "no
    // start" cannot be mistaken for a start of 0.
    for (const char* empty : {"name", "start", "size", "var1"})
        EXPECT_EQ(body[empty].type, minijson::Value::Type::Null) << empty;
    EXPECT_EQ(body["type"].text, "File body");
    EXPECT_EQ(tape["rows"][2]["values"]["start"].type, minijson::Value::Type::Null) << "an array has no start";
    const auto& other = tape["rows"][3]["values"];
    EXPECT_EQ(other["type"].type, minijson::Value::Type::Null);
    EXPECT_EQ(other["var2"].integer(), 3);

    // A tape named like a number keeps its name as text.
    TapeBuilder numbered;
    // Ten digits fill the name completely, without a trailing blank that would give it away as
    // text. The type has to follow from the column, not from how the cell looks.
    numbered.header(3, "1234567890", 1, 0, 0).data(1);
    const auto named = minijson::parse(runLister({"--json", dir.write("n.tap", numbered.tap())}).out);
    EXPECT_EQ(named["rows"][0]["values"]["name"].type, minijson::Value::Type::String);
    EXPECT_EQ(named["rows"][0]["values"]["name"].text, "1234567890");

    const auto disk = minijson::parse(runLister({"--json", dir.write("disk.trd", sampleDisk().trd())}).out);
    const auto& screen = disk["rows"][1]["values"];
    EXPECT_EQ(screen["name"].text, "screen  ");
    EXPECT_EQ(screen["type"].text, "Screen image");
    EXPECT_EQ(screen["start"].integer(), 16384);
    EXPECT_EQ(screen["size"].integer(), 6912);
    EXPECT_EQ(screen["var1"].text, "001:01") << "a position is no integer";
    EXPECT_EQ(screen["var2"].type, minijson::Value::Type::Number);
    EXPECT_EQ(screen["var2"].integer(), 27);
}

// A parsed string back to bytes the way Python's "surrogateescape" does it: each lone low
// surrogate U+DC80..U+DCFF (whose UTF-8-like form the parser keeps as ED B2 80..ED B3 BF) is the
// byte 0x80..0xFF it escapes.
std::string surrogateUnescaped(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Byte 0xE9 is escaped as U+DCE9, which the parser holds as ED B3 A9. Both B2 and B3 pass
        // the mask as 0xB2, and the bounds check keeps the two bytes after the lead inside the
        // string.
        if (lead == 0xED && i + 2 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xFE) == 0xB2) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            const auto third = static_cast<unsigned char>(text[i + 2]);
            // The second byte's lowest bit becomes bit 6 and the third byte gives bits 0 to 5. For
            // ED B3 A9 that is 0x80 | 0x40 | 0x29 = 0xE9.
            bytes += static_cast<char>(0x80 | ((second & 0x01) << 6) | (third & 0x3F));
            // Two bytes are skipped here and the third by the loop itself. Real UTF-8 never
            // encodes surrogates, so ordinary characters such as C3 A9 are copied unchanged.
            i += 2;
            continue;
        }
        bytes += text[i];
    }
    return bytes;
}

TEST(ListerJson, APathThatIsNotUtf8KeepsItsBytes)
{
    TempDir dir;
    const std::string latin1 = dir.write("caf\xe9.tap", sampleTape().tap());
    const std::string utf8 = dir.write("caf\xc3\xa9.tap", sampleTape().tap());
    const auto run = runLister({"--json", latin1, utf8});
    ASSERT_EQ(run.status, 0) << run.err;
    // In the raw output the lone byte is written as an ASCII escape, so the JSON stays valid UTF-8
    // whatever bytes a file name holds.
    EXPECT_NE(run.out.find("caf\\udce9.tap"), std::string::npos) << run.out.substr(0, 200);
    std::istringstream lines(run.out);
    std::string first;
    std::string second;
    ASSERT_TRUE(std::getline(lines, first) && std::getline(lines, second)) << run.out;
    // Both names are "café" to the eye; the parsed paths still differ and give back each file's bytes.
    const std::string latin1Parsed = minijson::parse(first)["path"].text;
    const std::string utf8Parsed = minijson::parse(second)["path"].text;
    EXPECT_NE(latin1Parsed, utf8Parsed);
    EXPECT_EQ(surrogateUnescaped(latin1Parsed), latin1);
    EXPECT_EQ(surrogateUnescaped(utf8Parsed), utf8);
    const std::string path = latin1;
    // The text listing and its heading keep the bytes as they are.
    const auto text = runLister({path, path});
    // The same image is given twice because a heading appears only when there are several.
    EXPECT_EQ(text.out.rfind("==> " + path + " <==\n", 0), 0u);
}

// ---- the bundled samples ----------------------------------------------------------------------

Bytes readBytes(const std::string& path)
{
    const std::string text = clitest::slurp(path);
    return Bytes(text.begin(), text.end());
}

TEST(BundledSamples, TheDiskListsCleanlyWithItsFiles)
{
    const std::string path = clitest::bundledSamples() + "/sample.trd";
    // The samples are read from the build folder, so a missing copy fails here with its path and
    // not as an obscure report of the lister.
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const auto run = runLister({"--json", path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto json = minijson::parse(run.out);
    EXPECT_EQ(json["medium"]["autoboot"].integer(), 1);
    EXPECT_EQ(json["medium"]["files_erased"].integer(), 1);
    std::vector<std::string> types;
    bool erasedSeen = false;
    for (const auto& row : json["rows"].items) {
        types.push_back(row["cells"][1].text);
        erasedSeen = erasedSeen || row["erased"].boolean;
    }
    EXPECT_TRUE(erasedSeen);
    // The types are looked for anywhere in the column, so files may be added to the sample or
    // moved about as long as each of these kinds remains.
    for (const char* type : {"Auto-bootable file", "Screen image", "Machine codes", "Text file", "Data: Array"})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
}

TEST(BundledSamples, TheTapeHasFiveFilesWithTrueChecksums)
{
    const std::string path = clitest::bundledSamples() + "/sample.tap";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const auto run = runLister({"--json", path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto json = minijson::parse(run.out);
    EXPECT_EQ(json["medium"]["file_count"].integer(), 5);
    EXPECT_EQ(json["medium"]["block_count"].integer(), 10);
    // The file is read a second time, past the lister, so that the checksums are worked out from
    // the bytes on the disk.
    const Bytes bytes = readBytes(path);
    for (const auto& row : json["rows"].items) {
        const auto& record = row["record"];
        const auto offset = static_cast<std::size_t>(record["offset"].integer());
        const auto length = static_cast<std::size_t>(record["block_length"].integer());
        std::uint8_t sum = 0;
        // offset - 1 is the flag byte, and the block length counts flag, payload and checksum, so
        // length - 1 bytes are summed. For a first header with offset 3 and length 19 these are
        // bytes 2 to 19, and the checksum itself is byte 20.
        for (std::size_t i = offset - 1; i < offset - 1 + length - 1; ++i)
            sum ^= bytes[i];
        EXPECT_EQ(sum, record["checksum"].integer()) << "block " << row["index"].integer();
    }
    const auto kinds = firstCells(run.out, 1);
    for (const char* kind : {"File header: Program", "File header: Bytes", "File header: Number array \"s\"",
                             "File header: Character array \"p$\""})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
}

// The BASIC loader of the sample tape is a real tokenized program: its lines chain to its end.
TEST(BundledSamples, TheTapeLoaderIsWellFormedBasic)
{
    const Bytes bytes = readBytes(clitest::bundledSamples() + "/sample.tap");
    ASSERT_GT(bytes.size(), 24u);
    // The length word takes bytes 0 and 1, the flag 2, the type 3 and the name 4 to 13, so the
    // data length is at 14 and 15, low byte first.
    const std::size_t length = bytes[14] | (bytes[15] << 8); // the header's data length
    const std::size_t start = 21 + 3;                        // after the header block, the length and the flag
    ASSERT_GE(bytes.size(), start + length);
    std::size_t at = start;
    int lines = 0;
    int previous = -1;
    while (at < start + length) {
        // In Spectrum BASIC the line number is stored high byte first, but the line's length after
        // it low byte first.
        const int number = (bytes[at] << 8) | bytes[at + 1];
        const std::size_t lineLength = bytes[at + 2] | (bytes[at + 3] << 8);
        // Starting from -1 lets any first number pass, and every later one must be greater than
        // the one before.
        EXPECT_GT(number, previous);
        previous = number;
        // This has to stop the test: the next check reads the line's last byte, and a wrong length
        // would send it beyond the program.
        ASSERT_LE(at + 4 + lineLength, start + length);
        EXPECT_EQ(bytes[at + 4 + lineLength - 1], 0x0D) << "line " << number;
        // The stored length counts the text and its closing 0x0D but not the four bytes before
        // them.
        at += 4 + lineLength;
        ++lines;
    }
    // Ending exactly here means that the chain neither runs past the program nor leaves bytes over
    // that belong to no line.
    EXPECT_EQ(at, start + length);
    EXPECT_EQ(lines, 4);
}

// ---- other tools' samples, where present ------------------------------------------------------

TEST(SharedSamples, EveryImageListsOrFailsWithAReport)
{
    const std::string folder = testsupport::samplesFolder();
    if (folder.empty())
        GTEST_SKIP() << "no shared samples on this machine";
    int listed = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::string ext = entry.path().extension().string();
        // Disks copied from older systems often have names in capitals, so .TRD counts as .trd.
        // The parameter is an unsigned char because tolower() is undefined for negative values.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext != ".trd" && ext != ".fdi" && ext != ".tap" && ext != ".spc" && ext != ".scl" && ext != ".tzx")
            continue;
        const auto run = runLister({"--json", entry.path().string()});
        ASSERT_TRUE(run.exited) << entry.path();
        EXPECT_TRUE(run.status == 0 || run.status == 1) << entry.path();
        // The JSON is parsed for images that fail as well, since a failure also has to give a
        // valid object.
        EXPECT_NO_THROW(minijson::parse(run.out)) << entry.path();
        listed += run.status == 0;
    }
    // The number goes into the test report without being checked, because the collection differs
    // from machine to machine.
    RecordProperty("listed", listed);
}

} // namespace
