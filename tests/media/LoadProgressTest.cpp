// How far a load got: the records read whole and where a tape's damage starts, for every way a
// load can end. The records and reports themselves are the loaders' own, tested elsewhere.
#include <limits>
#include <string>
#include <vector>

#include "MediaTestSupport.h"

using namespace mediatest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TzxBuilder;

namespace {

TapeBuilder threeFiles()
{
    TapeBuilder tape;
    tape.file("one", 10).file("two", 20).file("three", 30);
    return tape;
}

Bytes cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

Bytes withStrayByte(Bytes bytes)
{
    bytes.push_back(0);
    return bytes;
}

DiskImageBuilder fourFiles()
{
    DiskImageBuilder disk;
    disk.diskType(25)
        .addFile("a", 'B', 1, 1, 1)
        .addFile("b", 'C', 2, 2, 1)
        .addFile("c", 'C', 3, 3, 1)
        .addFile("d", 'D', 4, 4, 1);
    return disk;
}

// The FDI of fourFiles whose catalogue sector lies at the end of the file, which ends after
// `entries` whole entries and a part of the next.
Bytes fdiCutAfter(std::size_t entries) { return testsupport::fdiWithCatalogueCut(fourFiles(), 16 * entries + 5); }

struct ProgressCase {
    const char* label;
    const char* fileName;
    Bytes bytes;
    bool loaded;
    bool walkBegun;
    std::size_t recordsWhole;
    std::int64_t tapeDamage;
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.label; }

class LoadProgress : public MediaTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(LoadProgress, SaysHowManyRecordsAreWholeAndWhereTheDamageStarts)
{
    const ProgressCase& c = GetParam();
    zxMedia::LoadProgress progress;
    progress.recordsWhole = 99;
    const auto result = zxMedia::LoadImageFile(m_dir.write(c.fileName, c.bytes), m_media, {}, &progress);
    EXPECT_EQ(result == zxMedia::LoadResult::Loaded, c.loaded);
    EXPECT_EQ(progress.walkBegun, c.walkBegun);
    EXPECT_EQ(progress.recordsWhole, c.recordsWhole);
    EXPECT_EQ(progress.tapeDamage, c.tapeDamage);
    // The records read whole are among those the loader left.
    const std::size_t left = m_media.MediaInfo.MediaType == zxMedia::mtTape ? blocks().size() : catalogue().size();
    EXPECT_LE(progress.recordsWhole, left);
}

const Bytes kTap = threeFiles().tap();
const Bytes kSpc = threeFiles().spc();
// A text, then the three files as standard speed blocks: blocks of 1 + 1 + 6, 1 + 4 + 21, 1 + 4 + 14, ...
const TzxBuilder kTzxBuilder = TzxBuilder().text("Side A").tape(threeFiles());
const Bytes kTzx = kTzxBuilder.tzx();
const std::vector<std::size_t> kTzxEnds = kTzxBuilder.blockEnds();

Bytes withUnknownId(Bytes bytes)
{
    bytes.push_back(0x07);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadProgress,
    ::testing::Values(ProgressCase{"whole tape", "t.tap", kTap, true, true, 6, -1},
                      ProgressCase{"empty tape", "t.tap", {}, true, true, 0, -1},
                      // Header 21 bytes, body 14, header 21, body 24: the cut lies in the second body.
                      ProgressCase{"cut in the second file", "t.tap", cut(kTap, 21 + 14 + 21 + 10), false, true, 3, 56},
                      ProgressCase{"cut in a length word", "t.tap", cut(kTap, 21 + 14 + 1), false, true, 2, 35},
                      ProgressCase{"stray byte", "t.tap", withStrayByte(kTap), false, true, 6,
                                   static_cast<std::int64_t>(kTap.size())},
                      ProgressCase{"spc cut short", "t.spc", cut(kSpc, kSpc.size() - 1), false, true, 5,
                                   static_cast<std::int64_t>(kSpc.size()) - 2 - 32},
                      ProgressCase{"whole tzx", "t.tzx", kTzx, true, true, 7, -1},
                      ProgressCase{"tzx of no blocks", "t.tzx", TzxBuilder().tzx(), true, true, 0, -1},
                      ProgressCase{"tzx cut in its third block", "t.tzx", cut(kTzx, kTzxEnds[3] - 1), false, true, 2,
                                   static_cast<std::int64_t>(kTzxEnds[2])},
                      ProgressCase{"tzx with an unknown id at its end", "t.tzx", withUnknownId(kTzx), false, true, 7,
                                   static_cast<std::int64_t>(kTzx.size())},
                      ProgressCase{"tzx of another signature", "t.tzx", kTap, false, false, 0, -1},
                      ProgressCase{"whole scl", "d.scl", fourFiles().scl(), true, true, 4, -1},
                      ProgressCase{"scl whose sectors are cut", "d.scl", cut(fourFiles().scl(), 9 + 4 * 14 + 100),
                                   false, true, 4, -1},
                      ProgressCase{"scl whose headers are cut", "d.scl", cut(fourFiles().scl(), 9 + 2 * 14), false,
                                   false, 0, -1},
                      ProgressCase{"whole disk", "d.trd", fourFiles().trd(), true, true, 4, -1},
                      ProgressCase{"disk without files", "d.trd", DiskImageBuilder().diskType(25).trd(), true, false, 0,
                                   -1},
                      ProgressCase{"disk of no size", "d.trd", cut(fourFiles().trd(), 4000), false, false, 0, -1},
                      ProgressCase{"fdi cut in its catalogue", "d.fdi", fdiCutAfter(2), false, true, 2, -1},
                      ProgressCase{"fdi whose catalogue sector is bad", "d.fdi",
                                   [] {
                                       DiskImageBuilder::FdiOptions options;
                                       options.badSectorIndex = 0;
                                       return fourFiles().fdi(options);
                                   }(),
                                   false, true, 0, -1}));

// ---- what a medium holds at most ----

// A tape of many tiny blocks took memory without bound (a sparse 2 GiB zero-filled TAP passed 8
// GB): it is listed up to its first kMaxTapeBlocks blocks, and what lies before is listed as a
// cut one is, with an error that says the cap and a progress that says it is no damage.
class TapeCap : public MediaTest {
protected:
    zxMedia::LoadResult loadWithProgress(const std::string& path)
    {
        m_progress = zxMedia::LoadProgress{};
        return zxMedia::LoadImageFile(path, m_media, {}, &m_progress);
    }

    void expectCapped(std::size_t listed, std::int64_t from, const std::string& what)
    {
        EXPECT_EQ(reports(), error(zxReport(zxMedia::msgTapeTooLong, what)));
        EXPECT_TRUE(m_progress.walkBegun);
        EXPECT_TRUE(m_progress.capped);
        EXPECT_EQ(m_progress.recordsWhole, listed);
        EXPECT_EQ(m_progress.tapeDamage, from);
        zxMedia::KeepWholeRecords(m_media, m_progress);
        EXPECT_EQ(blocks().size(), listed);
        EXPECT_EQ(info().TapeBlockCount, static_cast<std::int32_t>(listed));
    }

    zxMedia::LoadProgress m_progress;
};

const std::string kFirstBlocks = "its first " + std::to_string(zxMedia::kMaxTapeBlocks) + " blocks";

TEST_F(TapeCap, ATapOfTheMostBlocksLoadsAndOneMoreStopsThere)
{
    Bytes tape;
    tape.reserve(4 * (zxMedia::kMaxTapeBlocks + 1));
    for (std::size_t i = 0; i < zxMedia::kMaxTapeBlocks; ++i)
        tape.insert(tape.end(), {2, 0, 0xFF, 0xFF}); // flag and checksum only
    EXPECT_EQ(loadWithProgress(m_dir.write("most.tap", tape)), zxMedia::LoadResult::Loaded);
    EXPECT_EQ(reports(), Expected{});
    EXPECT_EQ(blocks().size(), zxMedia::kMaxTapeBlocks);

    tape.insert(tape.end(), {2, 0, 0xFF, 0xFF});
    m_sink.reports.clear();
    EXPECT_EQ(loadWithProgress(m_dir.write("more.tap", tape)), zxMedia::LoadResult::LoadFailed);
    expectCapped(zxMedia::kMaxTapeBlocks, static_cast<std::int64_t>(4 * zxMedia::kMaxTapeBlocks), kFirstBlocks);
}

TEST_F(TapeCap, ASparseZeroTapeOfTwoGigabytesStopsAtTheCap)
{
    const std::string path = testsupport::sparseZeroFile(m_dir, "zeros.tap", std::numeric_limits<std::int32_t>::max());
    if (path.empty())
        GTEST_SKIP() << "no room for a sparse 2 GiB file";
    EXPECT_EQ(loadWithProgress(path), zxMedia::LoadResult::LoadFailed);
    // Each empty block is its length word alone.
    expectCapped(zxMedia::kMaxTapeBlocks, static_cast<std::int64_t>(2 * zxMedia::kMaxTapeBlocks), kFirstBlocks);
}

TEST_F(TapeCap, ATzxOfMoreGroupEndsThanTheMostBlocksStopsAtTheCap)
{
    Bytes tzx = TzxBuilder().tzx();
    const std::size_t header = tzx.size();
    tzx.resize(header + zxMedia::kMaxTapeBlocks + 10, 0x22);
    EXPECT_EQ(loadWithProgress(m_dir.write("ends.tzx", tzx)), zxMedia::LoadResult::LoadFailed);
    expectCapped(zxMedia::kMaxTapeBlocks, static_cast<std::int64_t>(header + zxMedia::kMaxTapeBlocks), kFirstBlocks);
}

// The texts of a TZX's rows are held too: a tape of long texts stops where they pass the most that
// is kept, the block whose text would pass it not listed.
TEST_F(TapeCap, ATzxStopsWhereItsTextsPassTheMostThatIsKept)
{
    const std::string text(255, 't');
    const std::size_t rowText = std::string("Text \"\"").size() + text.size();
    const std::size_t listed = zxMedia::kMaxTzxTextBytes / rowText;
    TzxBuilder builder;
    for (std::size_t i = 0; i < listed + 2; ++i)
        builder.text(text);
    const Bytes tzx = builder.tzx();
    EXPECT_EQ(loadWithProgress(m_dir.write("texts.tzx", tzx)), zxMedia::LoadResult::LoadFailed);
    expectCapped(listed, static_cast<std::int64_t>(builder.blockEnds()[listed]),
                 "the " + std::to_string(listed) + " blocks before its texts pass 64 MiB");
    EXPECT_EQ(m_media.TzxBlockTexts.size(), listed);
    EXPECT_EQ(zxMedia::TzxBlockText(m_media, listed - 1), "TZX: Text \"" + text + "\"");
}

// A block larger than what the stream's buffer holds is read field by field; when a read inside// A block larger than
// what the stream's buffer holds is read field by field; when a read inside it fails, the block it appended is not
// counted as whole.
TEST_F(MediaTest, ABlockReadFieldByFieldThatFailsIsNotWhole)
{
    TapeBuilder tape;
    for (int i = 0; i < 100; ++i)
        tape.file("f", 500);
    tape.header(3, "big", 60000, 0, 0).data(60000);
    const Bytes bytes = tape.tap();
    const std::string path = m_dir.write("big.tap", bytes);
    FileStreaming::FileStreamRef stream;
    ASSERT_TRUE(open(path, stream));
    stream = testsupport::failingStream(bytes, static_cast<std::int64_t>(bytes.size()) - 1); // the checksum
    zxMedia::LoadProgress progress;
    EXPECT_FALSE(zxMedia::LoadMedia(m_media, stream, &progress));
    EXPECT_EQ(reports(), error(kStreamReadingError));
    EXPECT_EQ(blocks().size(), 202u) << "the last block was appended before its checksum could not be read";
    EXPECT_EQ(progress.recordsWhole, 201u);
    EXPECT_EQ(progress.tapeDamage, static_cast<std::int64_t>(bytes.size()) - 60004);
}

// Blocks without Spectrum data between a header and its body leave the pair a file; among the
// blocks given, a header whose body lies beyond them is none.
TEST(TapeFiles, PassOverNamedTzxBlocks)
{
    zxMedia::MediaState media;
    imagebuilders::TempDir dir;
    const Bytes header = TapeBuilder().header(0, "prog", 10, 10, 10).blockBytes()[0];
    const Bytes body = TapeBuilder().data(10).blockBytes()[0];
    const Bytes tzx = TzxBuilder().standard(header).pause(100).text("x").standard(body).tzx();
    ASSERT_EQ(zxMedia::LoadImageFile(dir.write("t.tzx", tzx), media), zxMedia::LoadResult::Loaded);
    EXPECT_EQ(zxMedia::CountTapeFiles(media.TapeBlocks, 4), 1);
    EXPECT_EQ(zxMedia::CountTapeFiles(media.TapeBlocks, 3), 0);
}

TEST(TapeFiles, AreCountedAmongTheBlocksGiven)
{
    zxMedia::MediaState media;
    const Bytes bytes = threeFiles().tap();
    imagebuilders::TempDir dir;
    ASSERT_EQ(zxMedia::LoadImageFile(dir.write("t.tap", bytes), media), zxMedia::LoadResult::Loaded);
    EXPECT_EQ(zxMedia::CountTapeFiles(media.TapeBlocks, 6), 3);
    EXPECT_EQ(zxMedia::CountTapeFiles(media.TapeBlocks, 5), 2) << "a header whose body is not among them";
    EXPECT_EQ(zxMedia::CountTapeFiles(media.TapeBlocks, 0), 0);
    EXPECT_EQ(zxMedia::CountTapeFiles(media.TapeBlocks, 100), 3);
}

} // namespace
