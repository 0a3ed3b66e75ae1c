// The tape cases, run for both block framings, then what only one framing shows.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "MediaTestSupport.h"
#include "TestSupport.h"

using namespace mediatest;
using imagebuilders::TapeBuilder;

namespace {

struct TapeLayout {
    const char* name;
    const char* fileName;
    Bytes (*write)(const TapeBuilder&);
    int lengthBias; // what the stored length lacks of flag + payload + checksum
};

void PrintTo(const TapeLayout& c, std::ostream* os) { *os << c.name; }

class TapeTest : public MediaTest, public ::testing::WithParamInterface<TapeLayout> {
protected:
    bool loadTape(const Bytes& bytes) { return load(GetParam().fileName, bytes); }
    bool loadTape(const TapeBuilder& b) { return loadTape(GetParam().write(b)); }

    // A block given by the length it has in the loader (flag and checksum included).
    Bytes lengthWord(int blockLength) const
    {
        const int stored = blockLength - GetParam().lengthBias;
        return {static_cast<std::uint8_t>(stored & 0xFF), static_cast<std::uint8_t>((stored >> 8) & 0xFF)};
    }
};

TEST_P(TapeTest, EmptyFileHasNoBlocks)
{
    info().TapeBlockCount = 3;
    info().TapeFileCount = 3;
    blocks().resize(3);
    ASSERT_TRUE(loadTape(Bytes{}));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_TRUE(blocks().empty());
    EXPECT_EQ(info().TapeBlockCount, 0);
    EXPECT_EQ(info().TapeFileCount, 0);
}

TEST_P(TapeTest, OneBlock)
{
    TapeBuilder b;
    b.data(10);
    ASSERT_TRUE(loadTape(b));
    EXPECT_EQ(info().TapeBlockCount, 1);
    EXPECT_EQ(info().TapeFileCount, 0);
}

TEST_P(TapeTest, HeaderAndItsBodyMakeOneFile)
{
    TapeBuilder b;
    b.header(3, "SCREEN", 6912, 16384, 32768).data(6912);
    const Bytes image = GetParam().write(b);
    ASSERT_TRUE(loadTape(image));
    EXPECT_EQ(reports(), Expected{});
    ASSERT_EQ(blocks().size(), 2u);
    EXPECT_EQ(info().TapeBlockCount, 2);
    EXPECT_EQ(info().TapeFileCount, 1);

    const zxMedia::TTape_BlockDescriptor& h = blocks()[0];
    EXPECT_EQ(h.Offset, 3);
    EXPECT_EQ(h.BlockLength, 19);
    EXPECT_EQ(h.Flag, 0);
    EXPECT_EQ(h.Header.HeaderType, 3);
    EXPECT_EQ(h.Header.Name, "SCREEN    ");
    EXPECT_EQ(h.Header.DataLength, 6912);
    EXPECT_EQ(h.Header.Param1, 16384);
    EXPECT_EQ(h.Header.Param2, 32768);
    EXPECT_EQ(h.Checksum, image[19 + 1]);

    const zxMedia::TTape_BlockDescriptor& d = blocks()[1];
    EXPECT_EQ(d.Offset, 24);
    EXPECT_EQ(d.BlockLength, 6914);
    EXPECT_EQ(d.Flag, 255);
    EXPECT_EQ(d.Header.Name, "");
    EXPECT_EQ(d.Header.DataLength, 0);
    EXPECT_EQ(d.Checksum, image.back());
}

TEST_P(TapeTest, FileCountRule)
{
    struct Case {
        const char* label;
        TapeBuilder tape;
        int blocks;
        int files;
    };
    std::vector<Case> cases;
    cases.push_back({"ShortBody", TapeBuilder().header(3, "a", 100, 0, 0).data(50), 2, 0});
    cases.push_back({"LongerBody", TapeBuilder().header(3, "a", 100, 0, 0).data(101), 2, 0});
    cases.push_back({"HeaderLast", TapeBuilder().file("a", 10).header(0, "b", 10, 0, 0), 3, 1});
    // The next block's flag is not looked at.
    cases.push_back({"BodyWithHeaderFlag", TapeBuilder().header(3, "a", 10, 0, 0).data(10, 0x00), 2, 1});
    cases.push_back({"HeaderAnnouncingAHeader", TapeBuilder().header(3, "a", 17, 0, 0).header(3, "b", 5, 0, 0), 2, 1});
    cases.push_back({"ThreeFiles", TapeBuilder().file("a", 1).file("b", 2).file("c", 0), 6, 3});
    cases.push_back({"BodyWithoutHeader", TapeBuilder().data(10).data(10), 2, 0});
    cases.push_back({"DataFlagHeaderShape", TapeBuilder().block(0xFF, Bytes(17, 0)).data(0), 2, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        ASSERT_TRUE(loadTape(c.tape));
        EXPECT_EQ(info().TapeBlockCount, c.blocks);
        EXPECT_EQ(info().TapeFileCount, c.files);
    }
}

TEST_P(TapeTest, HeaderFlagWithLength20IsNotDecoded)
{
    Bytes payload(18, 0);
    payload[0] = 3;
    payload[1] = 'N';
    payload[11] = 0x10; // would be a data length of 16
    TapeBuilder b;
    b.block(0x00, payload).data(14);
    ASSERT_TRUE(loadTape(b));
    ASSERT_EQ(blocks().size(), 2u);
    EXPECT_EQ(blocks()[0].BlockLength, 20);
    EXPECT_EQ(blocks()[0].Header.Name, "");
    EXPECT_EQ(blocks()[0].Header.HeaderType, 0);
    EXPECT_EQ(blocks()[0].Header.DataLength, 0);
    EXPECT_EQ(info().TapeFileCount, 0);
}

TEST_P(TapeTest, HeaderNameKeepsEveryByte)
{
    Bytes payload(17, 0);
    payload[0] = 0;
    const std::string name("a\0\x01\x7f\x80 z  \xff", 10);
    std::copy(name.begin(), name.end(), payload.begin() + 1);
    TapeBuilder b;
    b.block(0x00, payload);
    ASSERT_TRUE(loadTape(b));
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(blocks()[0].Header.Name, name);
}

TEST_P(TapeTest, FlagAndChecksumOnlyIsAValidBlock)
{
    TapeBuilder b;
    b.block(0xFF, {}).block(0x42, {1, 2, 3});
    const Bytes image = GetParam().write(b);
    ASSERT_TRUE(loadTape(image));
    ASSERT_EQ(blocks().size(), 2u);
    EXPECT_EQ(blocks()[0].BlockLength, 2);
    EXPECT_EQ(blocks()[0].Flag, 0xFF);
    EXPECT_EQ(blocks()[0].Checksum, 0xFF);
    EXPECT_EQ(blocks()[1].Offset, 7);
    EXPECT_EQ(blocks()[1].BlockLength, 5);
    EXPECT_EQ(blocks()[1].Flag, 0x42); // kept as stored
    EXPECT_EQ(blocks()[1].Checksum, 0x42 ^ 1 ^ 2 ^ 3);
}

TEST_P(TapeTest, EveryLoadStartsAfresh)
{
    TapeBuilder four;
    four.file("a", 5).file("b", 6);
    ASSERT_TRUE(loadTape(four));
    ASSERT_EQ(info().TapeBlockCount, 4);
    TapeBuilder one;
    one.data(3);
    ASSERT_TRUE(loadTape(one));
    EXPECT_EQ(blocks().size(), 1u);
    EXPECT_EQ(info().TapeBlockCount, 1);
    EXPECT_EQ(info().TapeFileCount, 0);
}

TEST_P(TapeTest, TapeLoadLeavesDiskFieldsAlone)
{
    catalogue().push_back({"boot    ", 'B', 10, 300, 2, 0, 1});
    info().DiskName = "KEEPME  ";
    info().FilesTotal = 1;
    info().TrackCount = 160;
    info().Comment = "fdi";
    TapeBuilder b;
    b.file("a", 5);
    ASSERT_TRUE(loadTape(b));
    Bytes broken = GetParam().write(b);
    broken.pop_back();
    ASSERT_FALSE(loadTape(broken));
    ASSERT_EQ(catalogue().size(), 1u);
    EXPECT_EQ(catalogue()[0].Name, "boot    ");
    EXPECT_EQ(info().DiskName, "KEEPME  ");
    EXPECT_EQ(info().FilesTotal, 1);
    EXPECT_EQ(info().TrackCount, 160);
    EXPECT_EQ(info().Comment, "fdi");
}

TEST_P(TapeTest, ManyBlocks)
{
    TapeBuilder b;
    for (int i = 0; i < 500; ++i)
        b.file("f" + std::to_string(i), static_cast<std::uint16_t>(i));
    ASSERT_TRUE(loadTape(b));
    EXPECT_EQ(info().TapeBlockCount, 1000);
    EXPECT_EQ(info().TapeFileCount, 500);
}

// A read that fails anywhere must end the load with one report, the stream released and no
// descriptor left open.
TEST_P(TapeTest, ReadFailureAnywhereReleasesTheStream)
{
    TapeBuilder b;
    b.file("first", 30).data(5, 0x42).file("second", 7);
    const Bytes image = GetParam().write(b);
    const std::string path = m_dir.write(GetParam().fileName, image);
    const int descriptors = testsupport::openDescriptorCount();
    int failures = 0;
    for (std::size_t offset = 0; offset <= image.size(); ++offset) {
        SCOPED_TRACE(offset);
        m_media.reset();
        m_sink.reports.clear();
        const bool ok = loadFailingFrom(path, image, static_cast<std::int64_t>(offset));
        if (ok) {
            EXPECT_EQ(reports(), Expected{});
            EXPECT_EQ(info().TapeBlockCount, 5);
        } else {
            ++failures;
            EXPECT_EQ(reports(), error(kStreamReadingError));
            EXPECT_EQ(info().TapeBlockCount, 0);
        }
        EXPECT_EQ(testsupport::openDescriptorCount(), descriptors);
    }
    EXPECT_GT(failures, 10);
}

// Block sums near the top of a 2 GiB file must not wrap 32 bits.
TEST_P(TapeTest, BlockNearTheTwoGibLimitDoesNotOverflow)
{
    constexpr std::int32_t size = std::numeric_limits<std::int32_t>::max();
    const std::string path = m_dir.file(GetParam().fileName);
    {
        std::ofstream create(path, std::ios::binary);
    }
    std::error_code ec;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size), ec);
    if (ec)
        GTEST_SKIP() << "no room for a sparse 2 GiB file: " << ec.message();

    auto poke = [&](std::int64_t at, const Bytes& bytes) {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(at);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    auto loadFrom = [&](std::int32_t start) {
        m_media.reset();
        m_sink.reports.clear();
        FileStreaming::FileStreamRef stream;
        EXPECT_TRUE(open(path, stream));
        EXPECT_TRUE(FileStreaming::SeekFileStream(stream, start));
        const bool ok = zxMedia::LoadMedia(m_media, stream);
        EXPECT_FALSE(stream);
        return ok;
    };

    // Start + 2 + 65535 passes 2^31 - 1: the block runs past the end.
    const std::int32_t farStart = size - 10;
    poke(farStart, lengthWord(65535));
    EXPECT_FALSE(loadFrom(farStart));
    EXPECT_EQ(reports(), error(kMsg019));

    // A block that ends exactly at the last byte of the file.
    const std::int32_t lastStart = size - 6;
    Bytes block = lengthWord(4);
    block.insert(block.end(), {0xFF, 0xAB, 0xCD, 0x99});
    poke(lastStart, block);
    ASSERT_TRUE(loadFrom(lastStart));
    EXPECT_EQ(reports(), Expected{});
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(blocks()[0].Offset, size - 3);
    EXPECT_EQ(blocks()[0].BlockLength, 4);
    EXPECT_EQ(blocks()[0].Flag, 0xFF);
    EXPECT_EQ(blocks()[0].Checksum, 0x99);
}

// A tape of a billion empty blocks, a zero-filled file of 2 GiB - 1 bytes, is listed as far as
// its first kMaxTapeBlocks, which need 117 MB of descriptors. Held to a smaller address space,
// the load meets an allocation that fails: that is a report and a false load, with what was read
// of the tape let go, never an abort.
TEST_F(MediaTest, ATapeTooLargeForMemoryIsReportedAndNotLoaded)
{
    if (!testsupport::canLimitAddressSpace())
        GTEST_SKIP() << "this build cannot hold a process to a small address space";
    const std::string path =
        testsupport::sparseZeroFile(m_dir, "empty-blocks.tap", std::numeric_limits<std::int32_t>::max());
    if (path.empty())
        GTEST_SKIP() << "no room for a sparse 2 GiB file";
    EXPECT_EXIT(
        {
            if (!testsupport::limitAddressSpace(std::int64_t{64} << 20))
                std::_Exit(3);
            const bool ok = loadPath(path);
            const bool reported = reports() == error(zxReport(zxMedia::msgOutOfMemory));
            const bool released = blocks().capacity() == 0 && info().TapeBlockCount == 0;
            std::fprintf(stderr, "loaded %d, reported %d, released %d\n", ok, reported, released);
            std::_Exit(!ok && reported && released ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "loaded 0, reported 1, released 1");
}

// Growing with the blocks found, the array ends at the count of blocks: never past it.
TEST_F(MediaTest, TheBlockArrayHoldsNoMoreThanTheBlocksFound)
{
    for (const int count : {1, 1000, 1100000}) {
        SCOPED_TRACE(count);
        SetUp();
        Bytes tape;
        for (int i = 0; i < count; ++i)
            tape.insert(tape.end(), {2, 0, 0xFF, 0xFF}); // flag and checksum only
        ASSERT_TRUE(load("many.tap", tape));
        EXPECT_EQ(blocks().size(), static_cast<std::size_t>(count));
        EXPECT_LE(blocks().capacity(), static_cast<std::size_t>(count) + 1);
    }
}

// ---- the reader walks its buffer in place: blocks that straddle its end must come out the same ----

// The loader's steps written out once more over bytes in memory, to check it against.
struct Reference {
    std::vector<zxMedia::TTape_BlockDescriptor> blocks;
    Expected reports;
    bool ok = true;
};

Reference referenceLoad(const Bytes& file, int lengthBias)
{
    Reference r;
    const auto size = static_cast<std::int64_t>(file.size());
    std::int64_t pos = 0;
    auto failWith = [&r](const std::string& text) {
        r.reports = error(text);
        r.ok = false;
        return r;
    };
    while (pos < size) {
        const std::int64_t start = pos;
        if (pos + 2 > size)
            return failWith(kStreamReadingError);
        const auto length = static_cast<std::uint16_t>((file[pos] | (file[pos + 1] << 8)) + lengthBias);
        pos += 2;
        if (start + 2 + length > size)
            return failWith(kMsg019);
        zxMedia::TTape_BlockDescriptor& b = r.blocks.emplace_back();
        if (pos + 1 > size)
            return failWith(kStreamReadingError);
        b.Flag = file[pos++];
        b.Offset = static_cast<std::int32_t>(pos);
        b.BlockLength = length;
        if (b.Flag == 0 && length == 19) {
            const std::uint8_t* h = file.data() + pos;
            b.Header.HeaderType = h[0];
            b.Header.Name.assign(reinterpret_cast<const char*>(h + 1), 10);
            b.Header.DataLength = static_cast<std::uint16_t>(h[11] | (h[12] << 8));
            b.Header.Param1 = static_cast<std::uint16_t>(h[13] | (h[14] << 8));
            b.Header.Param2 = static_cast<std::uint16_t>(h[15] | (h[16] << 8));
        }
        b.Checksum = file[start + length + 1];
        pos = start + length + 2;
    }
    return r;
}

// Blocks of every size up to the largest, headers among them, so that block ends, length words
// and header fields fall on every kind of place against a 64 KiB buffer.
Bytes varietyTape(int lengthBias)
{
    Bytes file;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    auto block = [&](int length, std::uint8_t flag) {
        const int stored = length - lengthBias;
        file.push_back(static_cast<std::uint8_t>(stored & 0xFF));
        file.push_back(static_cast<std::uint8_t>((stored >> 8) & 0xFF));
        if (length >= 1)
            file.push_back(flag);
        for (int i = 1; i < length; ++i)
            file.push_back(static_cast<std::uint8_t>(next()));
    };
    for (int i = 0; file.size() < 5u * 65536u; ++i) {
        switch (next() % 8) {
        case 0:
            block(19, 0);
            break; // a header
        case 1:
            block(static_cast<int>(next() % 4) + lengthBias, 0xFF);
            break; // tiny, down to no flag
        case 2:
            block(static_cast<int>(next() % 40000) + 2, 0xFF);
            break;
        default:
            block(static_cast<int>(next() % 300) + 2, static_cast<std::uint8_t>(i));
            break;
        }
    }
    block(65535, 0xFF); // the largest block, longer than the buffer
    return file;
}

void expectSameBlocks(const std::vector<zxMedia::TTape_BlockDescriptor>& got,
                      const std::vector<zxMedia::TTape_BlockDescriptor>& want, std::size_t cut)
{
    ASSERT_EQ(got.size(), want.size()) << "cut at " << cut;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto& g = got[i];
        const auto& w = want[i];
        ASSERT_TRUE(g.Offset == w.Offset && g.BlockLength == w.BlockLength && g.Flag == w.Flag &&
                    g.Checksum == w.Checksum && g.Header.HeaderType == w.Header.HeaderType &&
                    g.Header.Name == w.Header.Name.view() && g.Header.DataLength == w.Header.DataLength &&
                    g.Header.Param1 == w.Header.Param1 && g.Header.Param2 == w.Header.Param2)
            << "block " << i << " of the file cut at " << cut;
    }
}

TEST_P(TapeTest, BlocksAcrossTheReadBufferComeOutAsReadOneByOne)
{
    const Bytes whole = varietyTape(GetParam().lengthBias);
    const Reference want = referenceLoad(whole, GetParam().lengthBias);
    ASSERT_TRUE(want.ok);
    ASSERT_GT(want.blocks.size(), 100u);
    ASSERT_TRUE(loadTape(whole));
    EXPECT_EQ(reports(), Expected{});
    expectSameBlocks(blocks(), want.blocks, whole.size());
    EXPECT_EQ(info().TapeBlockCount, static_cast<std::int32_t>(want.blocks.size()));
}

TEST_P(TapeTest, CutsAroundTheReadBufferFailOrLoadAsReadOneByOne)
{
    const Bytes whole = varietyTape(GetParam().lengthBias);
    std::vector<std::size_t> cuts;
    for (std::size_t boundary = 65536; boundary < whole.size(); boundary += 65536)
        for (std::size_t at = boundary - 24; at <= boundary + 24; ++at)
            cuts.push_back(at);
    for (std::size_t at = 1; at < whole.size(); at += 9973)
        cuts.push_back(at);
    for (std::size_t cut : cuts) {
        const Bytes image(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        const Reference want = referenceLoad(image, GetParam().lengthBias);
        m_media.reset();
        m_sink.reports.clear();
        ASSERT_EQ(loadTape(image), want.ok) << "cut at " << cut;
        ASSERT_EQ(reports(), want.reports) << "cut at " << cut;
        if (want.ok)
            expectSameBlocks(blocks(), want.blocks, cut);
    }
}

// A block of length 0 still reads a flag byte after its length word: where that word ends the
// read buffer, the flag is the first byte of the next buffer, and at the end of the file it is
// missing.
TEST_P(TapeTest, ZeroLengthBlockReadsItsFlagFromBeyondTheBuffer)
{
    Bytes file = lengthWord(65532);
    file.push_back(0xFF);
    file.resize(65534, 0x55); // payload and checksum fill the buffer but for two bytes
    const Bytes zero = lengthWord(0);
    file.insert(file.end(), zero.begin(), zero.end());
    const Bytes after = lengthWord(12);
    file.insert(file.end(), after.begin(), after.end());
    file.push_back(0xFF);
    file.resize(file.size() + 11, 0x66);

    const Reference want = referenceLoad(file, GetParam().lengthBias);
    ASSERT_TRUE(want.ok);
    ASSERT_TRUE(loadTape(file));
    expectSameBlocks(blocks(), want.blocks, file.size());
    ASSERT_EQ(blocks().size(), 3u);
    EXPECT_EQ(blocks()[1].Flag, after[0]);

    m_media.reset();
    m_sink.reports.clear();
    const Bytes endsInZero(file.begin(), file.begin() + 65536);
    EXPECT_FALSE(loadTape(endsInZero));
    EXPECT_EQ(reports(), error(kStreamReadingError));
}

INSTANTIATE_TEST_SUITE_P(Layouts, TapeTest,
                         ::testing::Values(TapeLayout{"TAP", "tape.tap", &asTap, 0},
                                           TapeLayout{"SPC", "tape.spc", &asSpc, 2}),
                         [](const ::testing::TestParamInfo<TapeLayout>& p) { return std::string(p.param.name); });

// ---- one framing only ----

TEST_F(MediaTest, SpcStoresPayloadLengthsAndShowsThemPlusTwo)
{
    TapeBuilder b;
    b.header(3, "SCREEN", 6912, 16384, 32768).data(6912);
    const Bytes image = b.spc();
    ASSERT_EQ(image[0] | (image[1] << 8), 17);
    ASSERT_EQ(image[2 + 1 + 17 + 1] | (image[2 + 1 + 17 + 2] << 8), 6912);
    ASSERT_TRUE(load("tape.spc", image));
    ASSERT_EQ(blocks().size(), 2u);
    EXPECT_EQ(blocks()[0].BlockLength, 19);
    EXPECT_EQ(blocks()[1].BlockLength, 6914);
    EXPECT_EQ(blocks()[1].Offset, 24);
    EXPECT_EQ(info().TapeFileCount, 1);
}

TEST_F(MediaTest, SameBytesReadAsTapOrSpcByName)
{
    TapeBuilder b;
    b.data(17);
    const Bytes image = b.tap(); // stored 19: a TAP block of 19, or an SPC block that runs past the end
    ASSERT_TRUE(load("a.TAP", image));
    EXPECT_EQ(blocks()[0].BlockLength, 19);
    EXPECT_FALSE(load("a.spc", image));
    EXPECT_EQ(reports(), error(kMsg019));
}

// The SPC length gets its 2 in 16 bits: 65534 becomes 0 and the walk still moves on.
TEST_F(MediaTest, SpcLengthWrapsIn16BitsWithoutLooping)
{
    ASSERT_TRUE(load("wrap.spc", Bytes{0xFE, 0xFF, 0x00, 0x00, 0xAA, 0xBB}));
    ASSERT_EQ(blocks().size(), 2u);
    EXPECT_EQ(blocks()[0].BlockLength, 0);
    EXPECT_EQ(blocks()[0].Offset, 3);
    EXPECT_EQ(blocks()[0].Flag, 0x00);
    EXPECT_EQ(blocks()[0].Checksum, 0xFF);
    EXPECT_EQ(blocks()[1].BlockLength, 2);
    EXPECT_EQ(blocks()[1].Flag, 0xAA);
    EXPECT_EQ(blocks()[1].Checksum, 0xBB);

    ASSERT_TRUE(load("wrap1.spc", Bytes{0xFF, 0xFF, 0x07}));
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(blocks()[0].BlockLength, 1);
    EXPECT_EQ(blocks()[0].Flag, 0x07);
    EXPECT_EQ(blocks()[0].Checksum, 0x07);
}

// A block shorter than flag and checksum has no payload a header could announce: 0 - 2 must not
// wrap to 65534 and make a file of it.
TEST_F(MediaTest, TapeFileCountDoesNotWrapAShortBlockLength)
{
    TapeBuilder b;
    b.header(3, "big", 65534, 0, 0);
    Bytes image = b.tap();
    image.insert(image.end(), {0x00, 0x00, 0x02, 0x00, 0xFF, 0x00});
    ASSERT_TRUE(load("short.tap", image));
    ASSERT_EQ(blocks().size(), 3u);
    EXPECT_EQ(blocks()[1].BlockLength, 0);
    EXPECT_EQ(blocks()[1].Flag, 0x02);
    EXPECT_EQ(blocks()[2].BlockLength, 2);
    EXPECT_EQ(info().TapeFileCount, 0);
}

} // namespace
