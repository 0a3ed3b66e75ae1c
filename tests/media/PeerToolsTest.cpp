// The SCL and TZX readers against Debian's own tools: scl2trd writes the disk that an archive
// stands for, tapeconv turns TAPs into TZXs, and tzxlist lists a TZX block by block. Each test
// skips where its tool is not installed (Debian package fuse-emulator-utils).
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "PeerTools.h"

using namespace mediatest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TzxBuilder;
using testsupport::findTool;
using testsupport::quoted;
using testsupport::readFile;
using testsupport::runTool;

namespace {

// ---- scl2trd ----

struct RawEntry {
    // The eight name bytes as the disk stores them, padding included, so the comparison with the
    // reader's Name checks the trailing spaces too.
    std::string name;
    // Members stand in the order in which rawCatalogue fills them by position. Type, sector count,
    // first sector and first track are all single bytes, so a swap here or there would still
    // compile and compare the wrong fields.
    std::uint8_t type, sectors, firstSector, firstTrack;
    std::uint16_t start, length;
};

// The catalogue of a TRD as its bytes hold it, whatever the disk's size.
std::vector<RawEntry> rawCatalogue(const Bytes& trd)
{
    std::vector<RawEntry> entries;
    // The catalogue is read from the first 2048 bytes, which is 2048 / 16 = 128 entries. A zero in
    // the first byte of a name ends the list early, and the size check keeps a short or empty file
    // from being read past its end, so empty input gives an empty list.
    for (std::size_t at = 0; at + 16 <= std::min<std::size_t>(trd.size(), 2048) && trd[at] != 0; at += 16)
        entries.push_back({std::string(trd.begin() + static_cast<std::ptrdiff_t>(at),
                                       trd.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                           trd[at + 8], trd[at + 13], trd[at + 14], trd[at + 15],
                           static_cast<std::uint16_t>(trd[at + 9] | trd[at + 10] << 8),
                           static_cast<std::uint16_t>(trd[at + 11] | trd[at + 12] << 8)});
    return entries;
}

struct SclCase {
    const char* label;
    DiskImageBuilder files;
    // Whether loading the archive must report something. The test looks at whether there is a
    // report, not at its wording, and the load must succeed either way.
    bool warns;
};

// Each case is an archive that both scl2trd and the reader have to turn into a catalogue. The
// labels become file names, so they must differ and be usable as such.
std::vector<SclCase> sclCases()
{
    std::vector<SclCase> cases;
    DiskImageBuilder varied;
    // The last argument is the sector count, which the length does not set by itself: 6912 bytes
    // are exactly 27 sectors of 256, while 100 bytes still take a whole one.
    varied.addFile("boot", 'B', 120, 100, 1)
        .addFile("screen", 'C', 16384, 6912, 27)
        .addFile("font", 'C', 31744, 768, 3);
    varied.addFile("song", 'S', 49152, 3000, 12).addFile("data", 'D', 0, 40, 1).addFile("stream", '#', 0, 10, 1);
    // The header's length of 290 is less than the 300 bytes of data, though both come to 2
    // sectors.
    varied.addFileData("prog", 'B', 300, 290, Bytes(300, 0x21));
    cases.push_back({"VariedFiles", varied, false});
    DiskImageBuilder one;
    // 40000 / 256 is 156.25, hence 157 sectors for one file that runs over many tracks.
    one.addFile("only", 'C', 32768, 40000, 157);
    cases.push_back({"OneFile", one, false});
    DiskImageBuilder full;
    // 128 files fill the catalogue to its last entry without a warning. Sector counts run from 2
    // to 6, so a start worked out from the index alone would not match.
    for (int i = 0; i < 128; ++i)
        full.addFile("f" + std::to_string(i), 'C', 32768, 300, static_cast<std::uint8_t>(2 + i % 5));
    cases.push_back({"FullCatalogue", full, false});
    DiskImageBuilder more;
    // Two files more than the 128 entries hold. rawCatalogue stops at 128, and the size check in
    // the test asks the reader to list the same number.
    for (int i = 0; i < 130; ++i)
        more.addFile("m" + std::to_string(i), 'C', 32768, 100, 1);
    cases.push_back({"MoreFilesThanACatalogue", more, true});
    DiskImageBuilder big;
    // 12 files of 255 sectors are 3060, and 655360 bytes hold 2560. Placed one after another from
    // track 1 sector 0, the last would begin at sector 16 + 11 * 255 = 2821, that is track 176
    // sector 5, so first tracks past the disk's end are compared as well.
    for (int i = 0; i < 12; ++i)
        big.addFile("b" + std::to_string(i), 'C', 0, 65280, 255);
    cases.push_back({"MoreSectorsThanADisk", big, true});
    return cases;
}

TEST_F(MediaTest, SclListsTheFilesOfTheTrdThatScl2trdWrites)
{
    REQUIRE_TOOL(scl2trd, "scl2trd", "fuse-emulator-utils");
    for (const SclCase& c : sclCases()) {
        SCOPED_TRACE(c.label);
        // Cases share one fixture, so the state and the reports of the case before are cleared
        // first; an old report would otherwise count against a case that expects none.
        m_media.reset();
        m_sink.reports.clear();
        const std::string scl = m_dir.write(std::string(c.label) + ".scl", c.files.scl());
        const std::string trd = m_dir.file(std::string(c.label) + ".trd");
        runTool(scl2trd + " " + quoted(scl) + " " + quoted(trd), m_dir.file("scl2trd.out"));
        const std::vector<RawEntry> written = rawCatalogue(readFile(trd));

        ASSERT_TRUE(loadPath(scl));
        EXPECT_EQ(reports().empty(), !c.warns);
        // A fatal check, because the loop below indexes the reader's catalogue by the size of the
        // other one.
        ASSERT_EQ(catalogue().size(), written.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE("file " + std::to_string(i));
            const zxMedia::TDisk_FileHeader& e = catalogue()[i];
            EXPECT_EQ(e.Name, written[i].name);
            EXPECT_EQ(e.FileType, written[i].type);
            EXPECT_EQ(e.Start, written[i].start);
            EXPECT_EQ(e.Length, written[i].length);
            EXPECT_EQ(e.SectorCount, written[i].sectors);
            EXPECT_EQ(e.FirstSector, written[i].firstSector);
            EXPECT_EQ(e.FirstTrack, written[i].firstTrack);
        }

        // Where the disk is one that TR-DOS formats, the TRD loader reads it to the same types.
        const zxMedia::MediaState archive = m_media;
        // 655360 is 160 tracks of 16 sectors of 256 bytes. For a TRD of another size the
        // comparison ends with the catalogue fields above.
        if (readFile(trd).size() != 655360)
            continue;
        m_media.reset();
        ASSERT_TRUE(loadPath(trd));
        ASSERT_EQ(catalogue().size(), archive.DiskCatalogue.size());
        // DescribeNativeType works from the state passed to it, so the archive's copy can be asked
        // beside the freshly loaded disk.
        for (std::uint16_t i = 0; i < catalogue().size(); ++i)
            EXPECT_EQ(zxMedia::DescribeNativeType(m_media, i), zxMedia::DescribeNativeType(archive, i));
        EXPECT_EQ(info().Autoboot, archive.MediaInfo.Autoboot);
    }
}

// ---- tapeconv and tzxlist ----

// The block IDs that tzxlist lists, in order.
std::vector<int> tzxlistIds(const std::string& text)
{
    std::vector<int> ids;
    std::stringstream in(text);
    std::string line;
    const std::string mark = "Block type 0x";
    while (std::getline(in, line)) {
        // The two characters after the mark are read as hex, so "Block type 0x10" gives 16. Lines
        // without the mark are passed over; a mark with no hex digit after it would make stoi
        // throw.
        const std::size_t at = line.find(mark);
        if (at != std::string::npos)
            ids.push_back(std::stoi(line.substr(at + mark.size(), 2), nullptr, 16));
    }
    return ids;
}

// The count and the kinds of blocks agree with tzxlist's listing of the same file. tzxlist
// lists no glue block, which only says that two tapes were joined; a row shows where.
void expectTzxlistAgrees(const std::string& tzxlist, const std::string& path, const zxMedia::MediaState& media,
                         const std::string& scratch)
{
    // A run that gives no result counts as an empty listing, so it fails against a tape with
    // blocks instead of passing unnoticed.
    const std::vector<int> listed = tzxlistIds(runTool(tzxlist + " " + quoted(path), scratch).value_or(""));
    std::vector<int> ours;
    for (const zxMedia::TTape_BlockDescriptor& block : media.TapeBlocks) {
        if (block.TzxBlockId != 0x5A)
            ours.push_back(block.TzxBlockId);
    }
    EXPECT_EQ(listed, ours) << path;
}

std::vector<std::pair<std::string, TapeBuilder>> testTaps()
{
    TapeBuilder kinds;
    // Headers of types 1, 2 and 3 are each followed by data of the length they announce: 20, 5 and
    // 6912 bytes.
    kinds.file("program", 40).header(1, "numbers", 20, 0x8100, 0).data(20).header(2, "chars", 5, 0xC300, 0).data(5);
    kinds.header(3, "screen", 6912, 16384, 32768).data(6912);
    TapeBuilder odd;
    // The first header announces 100 bytes but 50 follow, one block has no data at all, and the
    // last header has type 9, outside the Spectrum's types 0 to 3.
    odd.header(3, "long", 100, 0, 0).data(50).data(0).data(3, 0x42).header(9, "type 9", 4, 1, 2);
    TapeBuilder headerLast;
    // Data with no header before it, and a header with nothing after it.
    headerLast.data(10).header(0, "last", 10, 10, 10);
    return {{"kinds", kinds}, {"odd", odd}, {"header-last", headerLast}};
}

TEST_F(MediaTest, TzxFromTapconvListsTheBlocksOfItsTap)
{
    REQUIRE_TOOL(tapeconv, "tapeconv", "fuse-emulator-utils");
    // Unlike tapeconv, tzxlist is optional here: an empty path leaves out the listing check at the
    // end of the loop and nothing else.
    const std::string tzxlist = findTool("tzxlist");
    std::vector<std::string> taps;
    for (const auto& [name, tape] : testTaps())
        taps.push_back(m_dir.write(name + ".tap", tape.tap()));
    const std::string samples = testsupport::samplesFolder();
    for (const char* sample : {"z80bltst.tap", "zexall.tap"}) {
        if (!samples.empty() && FileStreaming::FileExists(samples + "/" + sample))
            taps.push_back(samples + "/" + sample);
    }
    for (const std::string& tap : taps) {
        SCOPED_TRACE(tap);
        m_media.reset();
        ASSERT_TRUE(loadPath(tap));
        // A copy, since m_media is reset and loaded again from the TZX before the two are
        // compared.
        const zxMedia::MediaState fromTap = m_media;
        // The TZX takes the TAP's stem but goes to the test's own folder, so a sample's folder is
        // not written to.
        const std::string tzx = m_dir.file(std::filesystem::path(tap).stem().string() + ".tzx");
        runTool(tapeconv + " " + quoted(tap) + " " + quoted(tzx), m_dir.file("tapeconv.out"));
        m_media.reset();
        ASSERT_TRUE(loadPath(tzx));
        EXPECT_EQ(reports(), Expected{});
        ASSERT_EQ(blocks().size(), fromTap.TapeBlocks.size());
        for (std::size_t i = 0; i < blocks().size(); ++i) {
            SCOPED_TRACE("block " + std::to_string(i));
            const zxMedia::TTape_BlockDescriptor& a = blocks()[i];
            const zxMedia::TTape_BlockDescriptor& b = fromTap.TapeBlocks[i];
            EXPECT_FALSE(a.TzxNamedBlock);
            expectSameTapeBlock(a, b);
        }
        EXPECT_EQ(info().TapeBlockCount, fromTap.MediaInfo.TapeBlockCount);
        EXPECT_EQ(info().TapeFileCount, fromTap.MediaInfo.TapeFileCount);
        if (!tzxlist.empty())
            expectTzxlistAgrees(tzxlist, tzx, m_media, m_dir.file("tzxlist.out"));
    }
}

TEST_F(MediaTest, TzxBlocksAgreeWithTzxlist)
{
    REQUIRE_TOOL(tzxlist, "tzxlist", "fuse-emulator-utils");
    std::vector<std::pair<std::string, Bytes>> tapes;
    // Blocks that this tzxlist does not read (it refuses the whole file): the deprecated C64,
    // emulation info and snapshot blocks, CSW recordings, call sequences and IDs of later versions.
    tapes.emplace_back("every.tzx", TzxBuilder::everyBlock({0x16, 0x17, 0x18, 0x26, 0x27, 0x34, 0x40, 0x4B}).tzx());
    // A TZX file opens with "ZXTape!", and the code of 'Z' is 0x5A. Where two files are joined,
    // the second file's signature therefore reads as block 0x5A, whose body is the other nine
    // bytes of that file header.
    tapes.emplace_back("glued.tzx", TzxBuilder()
                                        .tape(TapeBuilder().file("one", 5))
                                        .block(0x5A, {'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20})
                                        .tape(TapeBuilder().file("two", 5))
                                        .tzx());
    // A text before and a pause after each tape put blocks without tape data on both sides of the
    // data blocks.
    for (const auto& [name, tape] : testTaps())
        tapes.emplace_back(name + ".tzx", TzxBuilder().text("Side A").tape(tape).pause(0).tzx());
    // Data of no bytes, of 70000 bytes, which a two-byte length cannot express, and of a single
    // byte. The listing has to show one block for each of them.
    tapes.emplace_back("long-data.tzx", TzxBuilder().standard({}).turbo(Bytes(70000, 0xFF)).pureData({0xFF}).tzx());
    tapes.emplace_back("archive.tzx", TzxBuilder(1, 10)
                                          .archiveInfo({{0x00, "Title"}, {0x01, "Publisher"}, {0x03, "1985"}})
                                          .groupStart("Loader")
                                          .tape(TapeBuilder().file("loader", 30))
                                          .block(0x22, {})
                                          .tzx());
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : tapes)
        paths.push_back(m_dir.write(name, bytes));
    const std::string samples = testsupport::samplesFolder();
    if (!samples.empty() && FileStreaming::FileExists(samples + "/contabilidad.tzx"))
        paths.push_back(samples + "/contabilidad.tzx");
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        m_media.reset();
        ASSERT_TRUE(loadPath(path));
        EXPECT_EQ(reports(), Expected{});
        expectTzxlistAgrees(tzxlist, path, m_media, m_dir.file("tzxlist.out"));
    }
}

} // namespace
