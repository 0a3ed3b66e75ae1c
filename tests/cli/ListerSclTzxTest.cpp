// The real veltrane-ls on SCL archives and TZX tapes: it lists them as the disks and tapes of the
// same files, names the TZX blocks that carry no data, and stops on a damaged one as on any other.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ListerProcess.h"
#include "MiniJson.h"
#include "ReportUnitError.h"
#include "zxMedia.h"

namespace {

using clitest::runLister;
using imagebuilders::Bytes;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;
using imagebuilders::TzxBuilder;

// The listing without its last line, whose media size is the host file's.
std::string rowsOf(const std::string& out) { return out.substr(0, out.rfind("Total")); }

// Four files, one of them erased but still counted: the tests expect 4 files and 1 + 27 + 2 + 1
// sectors. Each call builds a new disk, so a test can write it as TRD or SCL, or alter the bytes,
// without changing what another gets.
DiskImageBuilder files()
{
    DiskImageBuilder disk;
    disk.addFile("boot", 'B', 120, 120, 1).addFile("screen", 'C', 16384, 6912, 27).addFile("gone", 'C', 0, 300, 2);
    disk.addFile("read.txt", 'C', 32768, 100, 1).eraseFile(2);
    return disk;
}

// Five blocks that make two files: file() gives a header and its data, then come a separate
// header, the 3 bytes it announces, and 7 bytes with no header before them.
TapeBuilder tape()
{
    TapeBuilder b;
    b.file("loader", 50).header(3, "code", 3, 32768, 32768).data(3).data(7, 0x42);
    return b;
}

TEST(ListerSclTzx, SclListsTheRowsOfTheTrdOfItsFiles)
{
    TempDir dir;
    for (const char* option : {"", "--hide-erased"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> args;
        // An empty string pushed here would reach the lister as an argument of its own, so the
        // pass without an option adds none.
        if (*option != '\0')
            args.push_back(option);
        args.push_back(dir.write("disk.trd", files().trd()));
        const auto trd = runLister(args);
        // The path is the last argument, so replacing it keeps the option, and the two runs differ
        // in the image alone.
        args.back() = dir.write("disk.scl", files().scl());
        const auto scl = runLister(args);
        ASSERT_EQ(scl.status, 0) << scl.err;
        EXPECT_EQ(scl.err, "");
        EXPECT_EQ(rowsOf(scl.out), rowsOf(trd.out));
        // "Total 4 files" is 13 characters, which leaves the media size out. The count is 4 in
        // both passes: hiding the erased row does not lower it.
        EXPECT_EQ(scl.out.substr(scl.out.rfind("Total"), 13), "Total 4 files");
    }
}

TEST(ListerSclTzx, TzxOfATapListsItsRowsAndNamesTheOtherBlocks)
{
    TempDir dir;
    const auto tap = runLister({dir.write("tape.tap", tape().tap())});
    const auto tzx = runLister({dir.write("tape.tzx", TzxBuilder().tape(tape()).tzx())});
    ASSERT_EQ(tzx.status, 0) << tzx.err;
    EXPECT_EQ(rowsOf(tzx.out), rowsOf(tap.out));

    const auto named =
        runLister({"--json", dir.write("named.tzx", TzxBuilder().pause(2000).tape(tape()).text("end").tzx())});
    ASSERT_EQ(named.status, 0) << named.err;
    const auto json = minijson::parse(named.out);
    EXPECT_EQ(json["format"].text, "TZX");
    EXPECT_EQ(json["kind"].text, "tape");
    const auto& rows = json["rows"].items;
    // The pause, the five blocks of the tape and the text make 1 + 5 + 1 rows, so row 1 is the
    // header of "loader" and row 6 the text.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0]["cells"].strings(), (std::vector<std::string>{"", "TZX: Pause 2000 ms", "", "", "", ""}));
    EXPECT_EQ(rows[6]["cells"][1].text, "TZX: Text \"end\"");
    // 0x20 is the TZX ID of a pause; 0x10, expected below, is that of a standard speed data block.
    EXPECT_EQ(rows[0]["record"]["tzx_block_id"].integer(), 0x20);
    EXPECT_TRUE(rows[0]["record"]["tzx_named"].boolean);
    EXPECT_FALSE(rows[0]["record"].has("header"));
    EXPECT_EQ(rows[1]["record"]["tzx_block_id"].integer(), 0x10);
    EXPECT_FALSE(rows[1]["record"]["tzx_named"].boolean);
    EXPECT_EQ(rows[1]["record"]["header"]["data_length"].integer(), 50);
    // The pause and the text count as blocks but not as files, and neither do the 7 bytes without
    // a header.
    EXPECT_EQ(json["medium"]["block_count"].integer(), 7);
    EXPECT_EQ(json["medium"]["file_count"].integer(), 2);
    EXPECT_EQ(json["medium"]["tzx_version"].text, "1.20");
    EXPECT_TRUE(json["medium"]["archive_info"].items.empty());
}

// An archive has no disk label, type or free space to show, so its medium holds what it has: the
// files, their sectors and the sum, stored and computed. A TZX adds its version and archive texts.
TEST(ListerSclTzx, JsonMediumHoldsTheFactsOfTheArchiveAndOfTheTzx)
{
    TempDir dir;
    const auto scl = runLister({"--json", dir.write("disk.scl", files().scl(1))});
    const auto archive = minijson::parse(scl.out)["medium"];
    EXPECT_EQ(archive["files_total"].integer(), 4);
    // The erased file's 2 sectors are part of the 31.
    EXPECT_EQ(archive["sectors"].integer(), 1 + 27 + 2 + 1);
    // The 1 passed to scl() above is the excess of the stored sum over the computed one.
    EXPECT_EQ(archive["stored_sum"].integer(), archive["computed_sum"].integer() + 1);
    EXPECT_FALSE(archive.has("disk_name"));
    EXPECT_FALSE(archive.has("free_sectors"));
    EXPECT_EQ(archive["stored_sum_order"].text, "little-endian");
    Bytes highFirst = files().scl();
    // An SCL ends with its four-byte sum, lowest byte first. Reversing just these bytes keeps the
    // number and changes its order, which the lister must recognise without a report.
    std::reverse(highFirst.end() - 4, highFirst.end());
    const auto high = runLister({"--json", dir.write("high.scl", highFirst)});
    EXPECT_EQ(high.status, 0) << high.err;
    EXPECT_EQ(high.err, "");
    EXPECT_EQ(minijson::parse(high.out)["medium"]["stored_sum_order"].text, "big-endian");

    const auto tzx = runLister(
        {"--json", dir.write("info.tzx", TzxBuilder(1, 13).archiveInfo({{0x00, "Game"}, {0x02, "Caf\xe9"}}).tzx())});
    ASSERT_EQ(tzx.status, 0) << tzx.err;
    const auto medium = minijson::parse(tzx.out)["medium"];
    EXPECT_EQ(medium["tzx_version"].text, "1.13");
    ASSERT_EQ(medium["archive_info"].items.size(), 2u);
    EXPECT_EQ(medium["archive_info"][1]["id"].integer(), 2);
    // Byte E9 is an e with an acute accent in Latin-1; the JSON holds it in UTF-8, as C3 A9.
    EXPECT_EQ(medium["archive_info"][1]["text"].text, "Caf\xc3\xa9");
}

// What was read whole before the damage is still listed: an archive's headers, a tape's blocks.
TEST(ListerSclTzx, DamagedArchiveAndTapeExitOneWithTheirReportsAndWhatTheyStillHold)
{
    TempDir dir;
    Bytes cutScl = files().scl();
    // The cut takes the 4 bytes of the sum and the last 6 of the sector data. The file headers
    // come before that data, so they can still be listed.
    cutScl.resize(cutScl.size() - 10);
    Bytes unknown = TzxBuilder().pause(1).tzx();
    // The TZX header takes 10 bytes and the pause block 3, its ID and a two-byte duration, so this
    // ID lies at offset 13, as the expected report says.
    unknown.push_back(0x05);
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint16_t id;
        std::string callerText;
        std::string listed;
    };
    const std::vector<Case> cases = {
        {"cut.scl", cutScl, zxMedia::msgSclSectorsPastEnd, "", "read.txt"},
        {"unknown.tzx", unknown, zxMedia::msgTzxUnknownBlock, "ID 0x05 at offset 13", "TZX: Pause 1 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = runLister({dir.write(c.name, c.bytes)});
        EXPECT_EQ(run.status, 1);
        // "read.txt" has the archive's last header, so finding it shows that the listing reached
        // the end of the headers.
        EXPECT_NE(run.out.find(c.listed), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(veltrane::causeText(zxMedia::Reporter, c.id, c.callerText)), std::string::npos)
            << run.err;
    }
}

} // namespace
