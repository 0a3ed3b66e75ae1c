// SCL archives read as the disks their files make, and TZX tapes read block by block: the data
// blocks as TAP's, every other block by its own length rule and named.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MediaTestSupport.h"

using namespace mediatest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TzxBuilder;

namespace {

// Byte i is seed + 7 * i, cut to eight bits: seed 1 gives 1, 8, 15. Since 7 is odd, the values
// repeat after 256 bytes and not sooner, so data read from a slightly wrong place does not match.
// Different seeds tell files apart.
Bytes pattern(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// Adds the first count bytes as unsigned values. Callers pass the size less 4 to leave out the
// stored sum; count must not exceed the size, as nothing checks it.
std::uint32_t byteSum(const Bytes& bytes, std::size_t count)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}

// ---- SCL ----

struct DiskCase {
    const char* label;
    // A function and not a finished builder, so the disk is made when the test body calls it.
    DiskImageBuilder (*files)();
};

// GoogleTest finds this by argument type when it prints a parameter, so it must stay in the type's
// namespace; without it a failure would show the struct as raw bytes.
void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.label; }

DiskImageBuilder variedFiles()
{
    DiskImageBuilder b;
    b.addFile("boot", 'B', 120, 100, 1).addFile("screen", 'C', 16384, 6912, 27).addFile("font", 'C', 31744, 768, 3);
    b.addFile("song", 'S', 49152, 3000, 12).addFile("data", 'D', 0, 40, 1).addFile("big", 'C', 24576, 40960, 160);
    // The name begins with bytes outside ASCII and the type is a control code. The hex escape ends
    // at 'o' because that is no hex digit; a name going on with a letter from a to f would be
    // swallowed by it. The 2 bytes of this file claim 3 sectors, which the reader has to take as
    // given.
    b.addFile("stream", '#', 0, 10, 1).addFile("\x90\x91odd", '\x05', 1, 2, 3);
    return b;
}

DiskImageBuilder withData()
{
    DiskImageBuilder b;
    // Here the data decide the sectors: 300 bytes take 2 and 1000 bytes take 4, the counts that
    // the sum test below relies on.
    b.addFileData("prog", 'B', 300, 290, pattern(300, 1));
    b.addFileData("code", 'C', 32768, 1000, pattern(1000, 2));
    return b;
}

DiskImageBuilder withErased()
{
    DiskImageBuilder b = variedFiles();
    // The erased files are neither first nor last of the eight, so live files stand on both sides
    // of them.
    b.eraseFile(2).eraseFile(5);
    return b;
}

DiskImageBuilder emptyFiles()
{
    DiskImageBuilder b;
    // A file of no sectors moves nothing along: "nothing" and "one" both begin at track 1 sector
    // 0.
    b.addFile("nothing", 'C', 0, 0, 0).addFile("one", 'C', 32768, 256, 1).addFile("again", 'C', 0, 0, 0);
    return b;
}

DiskImageBuilder fullCatalogue()
{
    DiskImageBuilder b;
    // Counts of 1 to 19 sectors include files longer than a track of 16. The total is 6 * 190 +
    // 105 = 1245 sectors, so the catalogue is full while the disk is not.
    for (int i = 0; i < 128; ++i)
        b.addFile("f" + std::to_string(i), i % 2 ? 'C' : 'B', static_cast<std::uint16_t>(i * 100), 200,
                  static_cast<std::uint8_t>(1 + i % 19));
    return b;
}

// MediaTest is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SclAsTrd : public MediaTest, public ::testing::WithParamInterface<DiskCase> {};

// The builder places its files one after another from track 1 sector 0, as a copier does, so
// the TRD of the same files is the disk that the archive stands for.
TEST_P(SclAsTrd, SameCatalogueAsTheTrdOfTheSameFiles)
{
    const DiskImageBuilder files = GetParam().files();
    ASSERT_TRUE(load("disk.trd", files.trd()));
    // Kept as a copy because the archive is loaded into the same m_media next. The TRD's state is
    // the expected result for every check below.
    const zxMedia::MediaState trd = m_media;
    m_media.reset();
    ASSERT_TRUE(load("disk.scl", files.scl()));
    EXPECT_EQ(reports(), Expected{});

    // Fatal, so that the index stays valid in both catalogues.
    ASSERT_EQ(catalogue().size(), trd.DiskCatalogue.size());
    for (std::uint16_t i = 0; i < catalogue().size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        expectSameEntry(catalogue()[i], trd.DiskCatalogue[i]);
        EXPECT_EQ(zxMedia::DescribeNativeType(m_media, i), zxMedia::DescribeNativeType(trd, i));
        EXPECT_EQ(zxMedia::FileOccupiedSize(m_media, i), zxMedia::FileOccupiedSize(trd, i));
    }
    EXPECT_EQ(info().FilesTotal, trd.MediaInfo.FilesTotal);
    EXPECT_EQ(info().FilesScanned, trd.MediaInfo.FilesScanned);
    EXPECT_EQ(info().ErasedScanned, trd.MediaInfo.ErasedScanned);
    EXPECT_EQ(info().Autoboot, trd.MediaInfo.Autoboot);
    EXPECT_EQ(info().MediaType, zxMedia::mtDisk);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Disks, SclAsTrd, ::testing::Values(
    DiskCase{"VariedFiles", variedFiles},
    DiskCase{"WithData", withData},
    DiskCase{"WithErasedFiles", withErased},
    DiskCase{"FilesOfNoSectors", emptyFiles},
    DiskCase{"FullCatalogue", fullCatalogue}),
    [](const ::testing::TestParamInfo<DiskCase>& p) { return std::string(p.param.label); });
// clang-format on

TEST_F(MediaTest, SclSectorsAndSumCountEveryByteOfTheFiles)
{
    const Bytes image = withData().scl();
    ASSERT_TRUE(load("data.scl", image));
    EXPECT_EQ(reports(), Expected{});
    // 300 bytes round up to 2 sectors and 1000 bytes to 4.
    EXPECT_EQ(info().SclSectors, 2u + 4u);
    EXPECT_TRUE(info().SclHasSum);
    // The sum covers signature, count, headers and sectors, which is everything but its own four
    // bytes: 9 + 2 * 14 + 6 * 256 = 1573 bytes here.
    EXPECT_EQ(info().SclComputedSum, byteSum(image, image.size() - 4));
    EXPECT_EQ(info().SclStoredSum, info().SclComputedSum);

    // A byte of the last sector, which no header covers, still counts.
    Bytes spoilt = image;
    // Four bytes of sum end the file, so the fifth from the end is the last byte of the last
    // sector. Flipping one bit of value 0x40 moves the computed sum by 64 up or down, so it cannot
    // match by chance.
    spoilt[spoilt.size() - 5] ^= 0x40;
    m_sink.reports.clear();
    // A wrong sum brings a warning, but the archive must still load.
    ASSERT_TRUE(load("spoilt.scl", spoilt));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].first, DialogType::Warning);
    EXPECT_EQ(info().SclComputedSum, byteSum(spoilt, spoilt.size() - 4));
    EXPECT_NE(info().SclStoredSum, info().SclComputedSum);
}

// Two real archives store their sum high byte first: accepted as right, without a warning, and
// the order noted.
TEST_F(MediaTest, SclSumStoredHighByteFirstIsRightAndNoted)
{
    Bytes image = withData().scl();
    ASSERT_TRUE(load("low.scl", image));
    EXPECT_FALSE(info().SclSumHighByteFirst);
    // Turns the four sum bytes round in place. The sum of 1573 bytes is at most 1573 * 255 =
    // 401115, so its high byte is zero and now comes first.
    std::reverse(image.end() - 4, image.end());
    ASSERT_TRUE(load("high.scl", image));
    EXPECT_EQ(reports(), Expected{});
    // The stored sum is given as the value it means, not as the bytes would read low byte first;
    // the order shows in the flag alone.
    EXPECT_EQ(info().SclStoredSum, info().SclComputedSum);
    EXPECT_TRUE(info().SclSumHighByteFirst);
}

// The bytes of each file lie where the archive's headers and the files before it end.
TEST_F(MediaTest, SclFileOffsetFindsEachFilesBytes)
{
    DiskImageBuilder b;
    // The empty file stands between two others to show that it takes up no bytes.
    b.addFileData("one", 'C', 32768, 300, pattern(300, 9)).addFile("empty", 'C', 0, 0, 0);
    b.addFileData("two", 'C', 32768, 600, pattern(600, 77));
    const Bytes image = b.scl();
    ASSERT_TRUE(load("files.scl", image));
    // These offsets count from zero: 8 bytes of signature, 1 of count, then three headers of 14
    // bytes, so the first file begins at 51.
    EXPECT_EQ(zxMedia::SclFileOffset(m_media, 0), 9 + 3 * 14);
    // The first file's 300 bytes fill two sectors, so the next begins at 51 + 512 = 563. The file
    // after it has the same offset, as the empty one adds nothing.
    EXPECT_EQ(zxMedia::SclFileOffset(m_media, 1), 9 + 3 * 14 + 2 * 256);
    const std::int64_t two = zxMedia::SclFileOffset(m_media, 2);
    EXPECT_EQ(two, 9 + 3 * 14 + 2 * 256);
    const Bytes expected = pattern(600, 77);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.begin() + two));
    // An index past the last file gives -1 and not the place where the files end.
    EXPECT_EQ(zxMedia::SclFileOffset(m_media, 3), -1);
}

// ---- TZX ----

std::uint8_t fileByte(const Bytes& image, std::int64_t at) { return image.at(static_cast<std::size_t>(at)); }

TEST_F(MediaTest, TzxEveryBlockIdListsAsExpected)
{
    const TzxBuilder tape = TzxBuilder::everyBlock();
    const Bytes image = tape.tzx();
    ASSERT_TRUE(load("every.tzx", image));
    EXPECT_EQ(reports(), Expected{});
    const auto names = TzxBuilder::everyBlockNames();
    // The expected list comes from the builder too, so its length is fixed here; a block dropped
    // from both tape and list would otherwise go unseen.
    ASSERT_EQ(names.size(), 30u);
    ASSERT_EQ(blocks().size(), names.size());
    EXPECT_EQ(info().TapeBlockCount, static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const zxMedia::TTape_BlockDescriptor& block = blocks()[i];
        const auto& [id, name] = names[i];
        EXPECT_EQ(block.TzxBlockId, id);
        // An empty name in the list stands for a data block that is shown as an ordinary tape
        // block.
        EXPECT_EQ(block.TzxNamedBlock, !name.empty());
        EXPECT_EQ(zxMedia::TzxBlockText(m_media, i), name);
        if (block.TzxNamedBlock) {
            EXPECT_EQ(fileByte(image, block.Offset - 1), id); // the body follows its ID
            // A named row holds no tape data, so it has no length, whatever the size of its body.
            EXPECT_EQ(block.BlockLength, 0);
        } else {
            EXPECT_EQ(fileByte(image, block.Offset - 1), block.Flag);
            // Offset counts from one and the image from zero, so the flag is at Offset - 1 and the
            // last byte at Offset + BlockLength - 2.
            EXPECT_EQ(fileByte(image, block.Offset + block.BlockLength - 2), block.Checksum);
        }
    }
    const zxMedia::TTape_BlockDescriptor& header = blocks()[0];
    EXPECT_EQ(header.Flag, 0);
    // A header block is the flag, 17 bytes of header and the checksum.
    EXPECT_EQ(header.BlockLength, 19);
    EXPECT_EQ(header.Header.HeaderType, 3);
    EXPECT_EQ(header.Header.Name, "every     ");
    EXPECT_EQ(header.Header.DataLength, 6);
    EXPECT_EQ(header.Header.Param1, 32768);
    // Both blocks carry the 6 bytes that the header announces, with flag and checksum, 8 in all,
    // though they are stored under different block IDs.
    for (const std::size_t data : {1u, 4u}) {
        EXPECT_EQ(blocks()[data].Flag, 0xFF);
        EXPECT_EQ(blocks()[data].BlockLength, 8);
    }
    EXPECT_EQ(info().TapeFileCount, 1); // the header and the turbo block after it
    // Only the blocks that say something of their contents keep a text: pause, group start, jump,
    // loop start, text, message and custom info. The rest are named by their IDs.
    EXPECT_EQ(m_media.TzxBlockTexts.size(), 7u);
    const std::vector<std::pair<std::uint8_t, std::string>> archive = {
        {0x00, "Every Block"}, {0x01, "Veltrane"}, {0x02, "The tests"}, {0x03, "2024"}};
    EXPECT_EQ(info().TzxArchiveInfo, archive);
    // Asking for a row past the last one gives an empty text.
    EXPECT_EQ(zxMedia::TzxBlockText(m_media, names.size()), "");
}

struct TapCase {
    const char* label;
    TapeBuilder (*tape)();
};

void PrintTo(const TapCase& c, std::ostream* os) { *os << c.label; }

TapeBuilder filesOfEveryKind()
{
    TapeBuilder b;
    b.file("program", 40).header(1, "numbers", 20, 0x8100, 0).data(20).header(2, "chars", 5, 0xC300, 0).data(5);
    return b.header(3, "screen", 6912, 16384, 32768).data(6912);
}

TapeBuilder oddBlocks()
{
    TapeBuilder b;
    // The first header announces 100 bytes and 50 follow, so the two do not make a file by length.
    // The last header has the unknown type 9 and nothing after it.
    b.header(3, "long", 100, 0, 0).data(50).data(0).data(3, 0x42).block(0, pattern(18, 3)).header(9, "type 9", 4, 1, 2);
    return b;
}

TapeBuilder headerLast()
{
    TapeBuilder b;
    // Puts the data before the header, so a reader that pairs a header with any data on the tape
    // would count one file too many.
    b.data(10).header(0, "last", 10, 10, 10);
    return b;
}

class TzxOfTap : public MediaTest, public ::testing::WithParamInterface<TapCase> {};

// A TZX of standard speed blocks holds the TAP's blocks; only the places in the file differ.
TEST_P(TzxOfTap, SameTapeBlocksAsTheTap)
{
    const TapeBuilder tape = GetParam().tape();
    ASSERT_TRUE(load("tape.tap", tape.tap()));
    // The TAP's state is copied before the TZX is loaded over it, and then serves as the expected
    // result.
    const zxMedia::MediaState tap = m_media;
    m_media.reset();
    const Bytes image = TzxBuilder().tape(tape).tzx();
    ASSERT_TRUE(load("tape.tzx", image));
    EXPECT_EQ(reports(), Expected{});
    ASSERT_EQ(blocks().size(), tap.TapeBlocks.size());
    for (std::size_t i = 0; i < blocks().size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const zxMedia::TTape_BlockDescriptor& a = blocks()[i];
        const zxMedia::TTape_BlockDescriptor& b = tap.TapeBlocks[i];
        expectSameTapeBlock(a, b);
        EXPECT_FALSE(a.TzxNamedBlock);
        EXPECT_EQ(a.TzxBlockId, 0x10);
        // Offset must lead to the flag itself, past the block's ID, pause and length. For the
        // first block that is 10 bytes of file header and 5 of block header, so Offset is 16,
        // where the TAP with its 2 length bytes has 3.
        EXPECT_EQ(fileByte(image, a.Offset - 1), a.Flag);
    }
    EXPECT_EQ(info().TapeBlockCount, tap.MediaInfo.TapeBlockCount);
    EXPECT_EQ(info().TapeFileCount, tap.MediaInfo.TapeFileCount);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Tapes, TzxOfTap, ::testing::Values(
    TapCase{"FilesOfEveryKind", filesOfEveryKind},
    TapCase{"OddBlocks", oddBlocks},
    TapCase{"HeaderLast", headerLast}),
    [](const ::testing::TestParamInfo<TapCase>& p) { return std::string(p.param.label); });
// clang-format on

struct LengthCase {
    const char* label;
    std::uint8_t id;
    // Length of the data with flag and checksum included. TAP gives a block's length in two bytes,
    // so 65535 is the longest that stays a tape block; 65536 and 70000 become named rows, and so
    // does a block of no bytes, which has no flag.
    std::size_t length;
    std::string name; // empty: a tape block of that length
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.label; }

class TzxDataLength : public MediaTest, public ::testing::WithParamInterface<LengthCase> {};

// A data block becomes a tape block exactly when a TAP block could hold it.
TEST_P(TzxDataLength, TapeBlockOrNamedRow)
{
    const LengthCase& c = GetParam();
    const Bytes data = pattern(c.length, 0x55);
    TzxBuilder tzx;
    // An ID other than 0x10 and 0x11 falls through to pure data, so a case with a new ID needs its
    // own branch here.
    if (c.id == 0x10)
        tzx.standard(data);
    else if (c.id == 0x11)
        tzx.turbo(data);
    else
        tzx.pureData(data);
    // A second block shows that the reader steps over the data by exactly its length: one byte
    // out, and row 1 would not be the stop.
    tzx.pause(0);
    ASSERT_TRUE(load("data.tzx", tzx.tzx()));
    EXPECT_EQ(reports(), Expected{});
    ASSERT_EQ(blocks().size(), 2u);
    EXPECT_EQ(zxMedia::TzxBlockText(m_media, 1), "TZX: Stop the tape");
    const zxMedia::TTape_BlockDescriptor& block = blocks()[0];
    EXPECT_EQ(block.TzxBlockId, c.id);
    EXPECT_EQ(zxMedia::TzxBlockText(m_media, 0), c.name);
    // Cases without a name have at least one byte, which front() and back() need. With exactly one
    // byte the flag and the checksum are that same byte.
    if (c.name.empty()) {
        EXPECT_EQ(block.BlockLength, c.length);
        EXPECT_EQ(block.Flag, data.front());
        EXPECT_EQ(block.Checksum, data.back());
    } else {
        EXPECT_TRUE(block.TzxNamedBlock);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lengths, TzxDataLength, ::testing::Values(
    LengthCase{"StandardOfNoBytes", 0x10, 0, "TZX: Standard speed data, 0 bytes"},
    LengthCase{"StandardOfOneByte", 0x10, 1, ""},
    LengthCase{"StandardOfHeaderLength", 0x10, 19, ""},
    LengthCase{"StandardLongest", 0x10, 65535, ""},
    LengthCase{"TurboOfNoBytes", 0x11, 0, "TZX: Turbo speed data, 0 bytes"},
    LengthCase{"TurboLongest", 0x11, 65535, ""},
    LengthCase{"TurboLongerThanATapBlock", 0x11, 70000, "TZX: Turbo speed data, 70000 bytes"},
    LengthCase{"PureDataOfTwoBytes", 0x14, 2, ""},
    LengthCase{"PureDataLongerThanATapBlock", 0x14, 65536, "TZX: Pure data, 65536 bytes"}),
    [](const ::testing::TestParamInfo<LengthCase>& p) { return std::string(p.param.label); });
// clang-format on

TEST_F(MediaTest, TzxFilesPassOverBlocksWithoutData)
{
    struct FileCase {
        const char* label;
        TzxBuilder tape;
        // The number of files expected: headers whose next data block has the length they
        // announce.
        int files;
    };
    // A whole block, flag and checksum included, since the TZX builder's data blocks take the
    // bytes as they go on tape. This header announces 10 bytes.
    const Bytes header = TapeBuilder().header(0, "prog", 10, 10, 10).blockBytes()[0];
    const Bytes body = TapeBuilder().data(10).blockBytes()[0];
    // One byte less than the header announces.
    const Bytes shortBody = TapeBuilder().data(9).blockBytes()[0];
    std::vector<FileCase> cases;
    cases.push_back({"Adjacent", TzxBuilder().standard(header).standard(body), 1});
    // The pause and the text are passed over, and the body counts though it is at turbo speed and
    // the header is not.
    cases.push_back({"PauseAndTextBetween", TzxBuilder().standard(header).pause(500).text("x").turbo(body), 1});
    // Passing over the pause does not loosen the length rule: 9 bytes are not the 10 announced.
    cases.push_back({"OtherLengthAfterAPause", TzxBuilder().standard(header).pause(500).standard(shortBody), 0});
    cases.push_back({"NothingButAPauseAfter", TzxBuilder().standard(header).pause(500), 0});
    // The next data block after the first header is another header, so the first makes no file and
    // the second takes the body.
    cases.push_back({"TwoHeadersOneBody", TzxBuilder().standard(header).text("x").standard(header).standard(body), 1});
    for (FileCase& c : cases) {
        SCOPED_TRACE(c.label);
        m_media.reset();
        ASSERT_TRUE(load("files.tzx", c.tape.tzx()));
        EXPECT_EQ(info().TapeFileCount, c.files);
    }
}

TEST_F(MediaTest, TzxTextsShowOnOneLine)
{
    struct TextCase {
        const char* label;
        std::uint8_t id;
        // The bytes after the ID as they stand in the file, with the block's own length bytes
        // written out; the builder adds none.
        Bytes body;
        std::string name;
    };
    // Numbers are stored low byte first: 0x00, 0x80 is 0x8000, which as a signed 16-bit jump is
    // -32768. Control codes and 0x7F become spaces, and spaces at both ends go, while 0xE9 stays.
    // The message's first byte is its time in seconds and the second its length. The custom info
    // has a 16-byte ID, then four bytes of length, here zero.
    const std::vector<TextCase> cases = {
        {"PauseOfNoTimeStops", 0x20, {0, 0}, "TZX: Stop the tape"},
        {"LongestPause", 0x20, {0xFF, 0xFF}, "TZX: Pause 65535 ms"},
        {"JumpForward", 0x23, {3, 0}, "TZX: Jump to block +3"},
        {"JumpBack", 0x23, {0x00, 0x80}, "TZX: Jump to block -32768"},
        {"LoopOfOne", 0x24, {1, 0}, "TZX: Loop start, 1 times"},
        {"ControlBytesAsSpaces",
         0x30,
         {9, ' ', 'A', '\r', 'B', '\t', 'C', 0x7F, 0xE9, ' '},
         "TZX: Text \"A B C \xE9\""},
        {"EmptyText", 0x30, {0}, "TZX: Text \"\""},
        {"QuotesKept", 0x21, {3, '"', 'a', '"'}, "TZX: Group start \"\"a\"\""},
        {"MessageAfterItsSeconds", 0x31, {10, 2, 'h', 'i'}, "TZX: Message \"hi\""},
        {"CustomInfoIdTrimmed",
         0x35,
         {' ', 'I', 'n', 's', 't', 'r', 'u', 'c', 't', 'i', 'o', 'n', 's', ' ', ' ', ' ', 0, 0, 0, 0},
         "TZX: Custom info \"Instructions\""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        m_media.reset();
        ASSERT_TRUE(load("texts.tzx", TzxBuilder().block(c.id, c.body).tzx()));
        EXPECT_EQ(zxMedia::TzxBlockText(m_media, 0), c.name);
    }
}

TEST_F(MediaTest, TzxArchiveInfoOfTheFirstBlock)
{
    TzxBuilder tzx;
    // The third text holds a carriage return, which has to come out as a space, as in the block
    // texts.
    tzx.archiveInfo({{0x00, "Game"}, {0x03, "1986"}, {0xFF, "Side A\rof two"}});
    tzx.archiveInfo({{0x00, "Second"}});
    ASSERT_TRUE(load("info.tzx", tzx.tzx()));
    const std::vector<std::pair<std::uint8_t, std::string>> first = {
        {0x00, "Game"}, {0x03, "1986"}, {0xFF, "Side A of two"}};
    // The second archive block must neither replace nor extend the list, yet it still has its own
    // row.
    EXPECT_EQ(info().TzxArchiveInfo, first);
    EXPECT_EQ(zxMedia::TzxBlockText(m_media, 1), "TZX: Archive info");

    // A text that runs past its block ends the list; the walk goes on by the block's length.
    m_media.reset();
    // The block's length is 9 and it claims 3 texts. The first is whole; the second claims 9 bytes
    // where 2 are left, so the list ends with "OK". The pause after it is found because the walk
    // relies on the 9 and not on the texts.
    const Bytes spoilt = TzxBuilder().block(0x32, {9, 0, 3, 0x00, 2, 'O', 'K', 0x01, 9, 'x', 'y'}).pause(1).tzx();
    ASSERT_TRUE(load("spoilt.tzx", spoilt));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_EQ(info().TzxArchiveInfo, (std::vector<std::pair<std::uint8_t, std::string>>{{0x00, "OK"}}));
    EXPECT_EQ(zxMedia::TzxBlockText(m_media, 1), "TZX: Pause 1 ms");
}

// A TAP loaded after a TZX keeps nothing of its names or its archive info.
TEST_F(MediaTest, TapAfterTzxKeepsNoTzxFacts)
{
    ASSERT_TRUE(load("every.tzx", TzxBuilder::everyBlock().tzx()));
    // Makes sure that there is something to lose; the checks after the next load would prove
    // nothing otherwise.
    ASSERT_FALSE(m_media.TzxBlockTexts.empty());
    // m_media is not reset between the loads of this test, on which its result depends: the loader
    // itself has to drop what the tape before left.
    ASSERT_TRUE(load("tape.tap", TapeBuilder().file("game", 20).tap()));
    EXPECT_TRUE(m_media.TzxBlockTexts.empty());
    for (const zxMedia::TTape_BlockDescriptor& block : blocks()) {
        // Zero marks a block that did not come from a TZX.
        EXPECT_EQ(block.TzxBlockId, 0);
        EXPECT_FALSE(block.TzxNamedBlock);
    }
    // A TZX without archive info comes last: the four entries of the first tape must be gone, and
    // the single text is that of its own pause.
    ASSERT_TRUE(load("again.tzx", TzxBuilder().pause(5).tzx()));
    EXPECT_TRUE(info().TzxArchiveInfo.empty());
    ASSERT_EQ(m_media.TzxBlockTexts.size(), 1u);
}

} // namespace
