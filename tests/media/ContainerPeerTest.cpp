// The container readers against Debian's own tools, run as black boxes: libdsk-utils' dsktrans
// converts TRDs to TeleDisk, IMD and DSK, and dskform and cpmtools (cpmcp, cpmrm, cpmls) make
// +3 disks, whose listing and views are compared with what the tools say and with a tape of the
// same bytes.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CatalogueRows.h"
#include "ContainerBuilders.h"
#include "MediaTestSupport.h"
#include "PeerTools.h"
#include "Plus3PeerDisk.h"
#include "RecordContent.h"

using namespace mediatest;
using imagebuilders::DiskImageBuilder;

using testsupport::readFile;
using testsupport::runTool;

namespace {

// Every shown cell of every row, erased files included.
std::vector<std::string> rowTexts(const zxMedia::MediaState& media)
{
    // Each row becomes one string with a bar after every cell, so two catalogues compare as plain
    // vectors and a mismatch prints readable text. The bar also closes each cell: a prefix such as
    // "RAW.BIN|Headerless||300|" cannot match a length of 3000.
    std::vector<std::string> rows;
    for (const catalogue::CatalogueRow& row : catalogue::FillRows(media, true)) {
        std::string line;
        for (int c = 0; c < catalogue::ColumnCount; ++c)
            line += catalogue::CellText(media, row, c) + "|";
        rows.push_back(line);
    }
    return rows;
}

constexpr auto pattern = &testsupport::Plus3PeerDisk::pattern;

// The TRDs to convert, all of 80 cylinders of 2 sides (libdsk's trdos640): the real samples, the
// disks that scl2trd writes from the sample archives, and one made here.
std::vector<std::pair<std::string, Bytes>> sampleTrds(const imagebuilders::TempDir& dir)
{
    std::vector<std::pair<std::string, Bytes>> trds;
    DiskImageBuilder files;
    // The built disk needs no sample folder and no scl2trd, so the conversion test has one TRD to
    // work on in any setup. The index given to eraseFile counts from zero: 2 is "gone", the third
    // file added, which puts an erased entry among the compared rows.
    files.label("PEERDISK").addFileData("boot", 'B', 300, 290, pattern(300, 1));
    files.addFileData("screen", 'C', 16384, 6912, pattern(6912, 2)).addFile("gone", 'D', 0, 40, 1).eraseFile(2);
    trds.emplace_back("built", files.trd());
    const std::string samples = testsupport::samplesFolder();
    if (samples.empty())
        return trds;
    const std::string scl2trd = testsupport::findTool("scl2trd");
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        // The extension is lowered first, so GAME.TRD and game.trd are both taken. The lambda
        // takes an unsigned char because std::tolower is undefined for negative values, which a
        // plain char may hold.
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".trd") {
            trds.emplace_back(entry.path().filename().string(), readFile(entry.path().string()));
        } else if (ext == ".scl" && !scl2trd.empty()) {
            // The result goes to the temporary folder under the archive's stem, so the sample
            // folder is not written to.
            const std::string trd = dir.file(entry.path().stem().string() + "-scl2trd.trd");
            // An archive that scl2trd cannot convert is left out of the list without failing the
            // test, since the subject here is the reader and not scl2trd.
            if (runTool(scl2trd + " " + testsupport::quoted(entry.path().string()) + " " + testsupport::quoted(trd),
                        dir.file("scl2trd.out")))
                trds.emplace_back(entry.path().filename().string() + " by scl2trd", readFile(trd));
        }
    }
    return trds;
}

// Every TRD converted by dsktrans to TeleDisk, IMD, DSK and extended DSK lists exactly its rows.
TEST_F(MediaTest, TrdsConvertedByDsktransListTheirRows)
{
    REQUIRE_TOOL(dsktrans, "dsktrans", "libdsk-utils");
    for (const auto& [label, trd] : sampleTrds(m_dir)) {
        SCOPED_TRACE(label);
        // The media state is emptied before each TRD, so rows of the previous disk cannot pass for
        // this one's.
        m_media.reset();
        // 80 cylinders of 2 sides of 16 sectors of 256 bytes make 655360 bytes. A TRD of another
        // length, such as one cut after its last used sector, is passed over, because dsktrans is
        // told a fixed geometry below.
        if (trd.size() != 655360)
            continue; // not a disk of trdos640's geometry
        const std::string trdPath = m_dir.write("disk.trd", trd);
        ASSERT_TRUE(loadPath(trdPath));
        // The rows and the media information are taken as copies here, because m_media is reset
        // and loaded again for each of the four container types.
        const std::vector<std::string> expected = rowTexts(m_media);
        const zxMedia::TVMediaInfo trdInfo = info();
        ASSERT_FALSE(expected.empty());
        // These are the values for dsktrans's -otype, and the same words are expected back in
        // Container.Driver.
        for (const char* type : {"tele", "imd", "dsk", "edsk"}) {
            SCOPED_TRACE(type);
            // The loader picks its format by extension. The types dsk and edsk share one, so the
            // type also goes into the file name: disk-dsk.dsk and disk-edsk.dsk.
            const std::string extension = std::string(type) == "tele"  ? "td0"
                                          : std::string(type) == "imd" ? "imd"
                                                                       : "dsk";
            const std::string out = m_dir.file(std::string("disk-") + type + "." + extension);
            // The names repeat for every TRD. Without this removal, a file left by the previous
            // TRD could be read as if it were the new output.
            std::filesystem::remove(out);
            // A TRD is a bare run of sectors with no geometry of its own, so both the raw input
            // type and the trdos640 format have to be named.
            ASSERT_TRUE(runTool(dsktrans + " -itype raw -format trdos640 -otype " + type + " " +
                                    testsupport::quoted(trdPath) + " " + testsupport::quoted(out),
                                m_dir.file("dsktrans.out")));
            m_media.reset();
            // Loading the TRD may have left reports of its own, as real samples can have odd
            // catalogues. They are dropped so that the last check of this loop sees what the
            // container's load reports.
            m_sink.reports.clear();
            ASSERT_TRUE(loadPath(out));
            EXPECT_EQ(rowTexts(m_media), expected);
            EXPECT_EQ(info().DiskName, trdInfo.DiskName);
            EXPECT_EQ(info().FreeSectors, trdInfo.FreeSectors);
            // This shows which kind of image was recognised, which the extension alone cannot do
            // for the two DSK types.
            EXPECT_EQ(info().Container.Driver, type);
            EXPECT_EQ(reports(), Expected{});
        }
    }
}

// ---- +3 disks made by dskform and cpmtools ----

struct CpmFile {
    std::string user; // "0:", "3:"
    std::string name;
    // The byte count as cpmls prints it, for a file with a +3DOS header the header included.
    std::uint32_t size;
};

// `cpmls -l` of one user area: "-rw-rw-rw-   20000 Jan 01 1970  big.bin" lines under "0:".
std::vector<CpmFile> cpmListing(const std::string& text)
{
    std::vector<CpmFile> files;
    std::istringstream lines(text);
    std::string line;
    std::string user;
    while (std::getline(lines, line)) {
        // A user area's heading starts with a digit and ends with a colon. A file's line starts
        // with its mode, such as "-rw-rw-rw-", so the two cannot be confused. The heading is kept
        // whole, colon included, for the files that follow it.
        if (line.size() >= 2 && line.back() == ':' && std::isdigit(static_cast<unsigned char>(line[0]))) {
            user = line;
            continue;
        }
        std::istringstream words(line);
        std::string mode, month, day, year, name;
        std::uint32_t size = 0;
        // A line that lacks one of the six fields, or whose second field is no number, fails the
        // chain and is skipped, as blank lines are.
        if (words >> mode >> size >> month >> day >> year >> name)
            files.push_back({user, name, size});
    }
    return files;
}

// cpmls prints names in lower case while the reader gives them in upper case, so the listed names
// are raised before they are looked up.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// GoogleTest builds a new fixture for each test, so each test has to call make on its own m_disk
// before it uses the path, and skips itself when that fails.
class Plus3PeerTest : public MediaTest {
protected:
    testsupport::Plus3PeerDisk m_disk;
};

TEST_F(Plus3PeerTest, ListsTheNamesAndSizesThatCpmlsGives)
{
    if (!m_disk.make(m_dir))
        GTEST_SKIP() << testsupport::kPlus3ToolsMissing;
    // The two patterns stand in single quotes so that the shell hands them to cpmls unexpanded.
    const auto listed = runTool(m_disk.cpmls + " -f pcw -T dsk -l " + testsupport::quoted(m_disk.path) + " '0:*' '3:*'",
                                m_dir.file("ls"));
    ASSERT_TRUE(listed);
    const std::vector<CpmFile> expected = cpmListing(*listed);
    // Five live files are expected: DISK, SCREEN.SCR, RAW.BIN and BIG.DAT in area 0 and NOTES.TXT
    // in area 3. The erased GONE.BIN is not in the listing.
    ASSERT_EQ(expected.size(), 5u) << *listed;

    ASSERT_TRUE(loadPath(m_disk.path));
    EXPECT_EQ(reports(), Expected{});
    ASSERT_EQ(info().FileSystem, zxMedia::DiskSystem::Plus3);
    // The map holds pointers into m_media.Plus3Files, so m_media must not be loaded or reset while
    // they are in use.
    std::map<std::string, const zxMedia::TPlus3_File*> live;
    const zxMedia::TPlus3_File* erased = nullptr;
    for (const zxMedia::TPlus3_File& file : m_media.Plus3Files) {
        if (file.User == zxMedia::kPlus3ErasedUser)
            erased = &file;
        else
            live[zxMedia::Plus3FileName(file)] = &file;
    }
    // The counts must agree first. With that, finding each listed name below also shows that the
    // reader has no file that cpmls lacks.
    ASSERT_EQ(live.size(), expected.size());
    for (const CpmFile& e : expected) {
        SCOPED_TRACE(e.user + e.name);
        // Names in area 0 carry no prefix, others do: "3:" and "notes.txt" become the key
        // "3:NOTES.TXT", while "0:" and "big.dat" become "BIG.DAT".
        const std::string user = e.user == "0:" ? "" : e.user;
        const auto found = live.find(user + upper(e.name));
        ASSERT_NE(found, live.end());
        // cpmls counts a file's bytes, its header's 128 among them.
        EXPECT_EQ(zxMedia::Plus3CpmSize(*found->second), e.size);
    }
    ASSERT_NE(erased, nullptr);
    EXPECT_EQ(zxMedia::Plus3FileName(*erased), "GONE.BIN");

    // The rows: the header's fields where there is one, the CP/M length where there is none.
    const std::vector<std::string> rows = rowTexts(m_media);
    const std::string programLength = std::to_string(m_disk.program.size());
    // The headerless lengths are exact here and not rounded up to 128-byte records: RAW.BIN shows
    // 300, where whole records would give 384.
    const std::vector<std::string> wanted = {
        "DISK|Program|20|" + programLength + "|", "SCREEN.SCR|Bytes|16384|6912|", "RAW.BIN|Headerless||300|",
        "3:NOTES.TXT|Headerless||1000|",          "BIG.DAT|Headerless||40000|",   "GONE.BIN|Headerless||700|",
    };
    for (const std::string& row : wanted) {
        // Searching backwards from position 0 tests for a prefix, so the columns after the length
        // are not compared.
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(row, 0) == 0; }))
            << row << " is none of the rows";
    }
    const auto big = live.find("BIG.DAT");
    ASSERT_NE(big, live.end());
    // A CP/M extent covers 16384 bytes, so 40000 bytes need three: two full ones and 7232 bytes in
    // the last.
    EXPECT_EQ(big->second->Extents, 3);
    const auto disk = live.find("DISK");
    ASSERT_NE(disk, live.end());
    // For a program, the second parameter is the offset of its variables. It equals the program's
    // length because none are saved with it.
    EXPECT_EQ(disk->second->Param2, m_disk.program.size());
    EXPECT_EQ(disk->second->TotalLength, 128 + m_disk.program.size());
    EXPECT_TRUE(disk->second->HeaderSumOk);
}

// A program's listing and a screen's picture are those of the same bytes on a tape.
TEST_F(Plus3PeerTest, ViewsAgreeWithTheSameBytesOnATape)
{
    if (!m_disk.make(m_dir))
        GTEST_SKIP() << testsupport::kPlus3ToolsMissing;
    ASSERT_TRUE(loadPath(m_disk.path));
    // A copy is kept because the tape is loaded into the same m_media further down.
    const zxMedia::MediaState disk = m_media;
    // The catalogue's size serves as "not found": an index left at it fails the assertions after
    // the loop before it can be used.
    std::size_t program = disk.Plus3Files.size();
    std::size_t screen = disk.Plus3Files.size();
    for (std::size_t i = 0; i < disk.Plus3Files.size(); ++i) {
        const std::string name = zxMedia::Plus3FileName(disk.Plus3Files[i]);
        if (name == "DISK")
            program = i;
        if (name == "SCREEN.SCR")
            screen = i;
    }
    ASSERT_LT(program, disk.Plus3Files.size());
    ASSERT_LT(screen, disk.Plus3Files.size());

    imagebuilders::TapeBuilder tape;
    tape.header(0, "DISK", static_cast<std::uint16_t>(m_disk.program.size()), 20,
                static_cast<std::uint16_t>(m_disk.program.size()))
        .block(0xFF, m_disk.program)
        .header(3, "SCREEN", 6912, 16384, 32768)
        .block(0xFF, m_disk.screen);
    m_media.reset();
    ASSERT_TRUE(load("same.tap", tape.tap()));
    const zxMedia::MediaState tap = m_media;

    content::RecordContent fromDisk;
    content::RecordContent fromTape;
    ASSERT_TRUE(content::ReadRecordContent(disk, program, fromDisk));
    ASSERT_TRUE(content::ReadRecordContent(tap, 1, fromTape));
    EXPECT_EQ(fromDisk.Bytes, fromTape.Bytes);
    EXPECT_EQ(fromDisk.Views, fromTape.Views);
    EXPECT_EQ(content::BasicViewText(fromDisk), content::BasicViewText(fromTape));
    // Two empty listings would be equal too, so one of them must also contain the program's text.
    EXPECT_NE(content::BasicViewText(fromDisk).find("HELLO"), std::string::npos);

    // The same two content objects are filled again, so everything about the program has to be
    // checked before this point.
    ASSERT_TRUE(content::ReadRecordContent(disk, screen, fromDisk));
    ASSERT_TRUE(content::ReadRecordContent(tap, 3, fromTape));
    EXPECT_EQ(fromDisk.Views, fromTape.Views);
    const content::Picture a = content::RecordPicture(fromDisk, content::ContentView::Picture);
    const content::Picture b = content::RecordPicture(fromTape, content::ContentView::Picture);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(reports(), Expected{});
}

} // namespace
