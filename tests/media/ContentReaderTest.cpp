// Reading a record's bytes back from the image it was loaded from: disk files through the TRD
// arithmetic and the FDI track and sector headers, tape blocks of both layouts, and the damage
// and changes that stop a read.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <sstream>

#include "ContentReader.h"
#include "MediaTestSupport.h"
#include "TapeChecksum.h"

using namespace mediatest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;

namespace {

using FdiOptions = DiskImageBuilder::FdiOptions;

constexpr std::size_t kSector = 256;

std::string readerReport(std::uint16_t id, std::string_view callerText = {})
{
    return veltrane::formatUnitReport(ContentReader::Reporter, id, callerText);
}

// Bytes that say where they are: no two sectors of a file hold the same ones.
Bytes numbered(std::size_t count, std::uint8_t salt = 0)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / kSector + salt) & 0xFF);
    return bytes;
}

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes word(std::uint16_t value)
{
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

// Everything a load fills, as one text, so that a read can be seen to leave the records alone.
std::string recordsText(const zxMedia::MediaState& m)
{
    std::ostringstream out;
    const zxMedia::TVMediaInfo& i = m.MediaInfo;
    out << int(i.MediaType) << i.FormatName << i.DiskName << int(i.DiskType) << int(i.FilesTotal) << i.FreeSectors
        << int(i.TrackCount) << i.Comment << i.TapeBlockCount << i.TapeFileCount << '|' << m.FileInfo.FileName
        << m.FileInfo.FileSize << m.FileInfo.LastWriteTime << '|';
    for (const zxMedia::TDisk_FileHeader& e : m.DiskCatalogue)
        out << e.Name << int(e.FileType) << e.Start << ',' << e.Length << ',' << int(e.SectorCount) << ','
            << int(e.FirstSector) << ',' << int(e.FirstTrack) << ';';
    for (const zxMedia::TTape_BlockDescriptor& b : m.TapeBlocks)
        out << b.Offset << ',' << b.BlockLength << ',' << int(b.Flag) << ',' << int(b.Checksum) << ','
            << b.Header.Name.str() << b.Header.DataLength << ';';
    return out.str();
}

// The file offset of an FDI sector header that fdi(options) writes: every track lists 16.
std::size_t sectorHeaderAt(const FdiOptions& options, std::size_t track, std::size_t index)
{
    return DiskImageBuilder::fdiTrackHeadersOffset(options) + track * (7 + 7 * 16) + 7 + 7 * index;
}
constexpr std::size_t kSectorFlags = 4;

class ContentReaderTest : public MediaTest {
protected:
    // Loads the image from a file of that name; the load itself must report nothing.
    void loadImage(const std::string& name, const Bytes& bytes)
    {
        m_path = m_dir.write(name, bytes);
        ASSERT_TRUE(loadPath(m_path)) << name;
        ASSERT_EQ(reports(), Expected{}) << name;
    }

    // Reads disk file `index` and checks that the records stay as they were.
    bool readFile(std::size_t index, Bytes& bytes)
    {
        const std::string before = recordsText(m_media);
        const bool ok = ContentReader::ReadDiskFile(m_media, index, bytes);
        EXPECT_EQ(recordsText(m_media), before) << "the read changed the records";
        return ok;
    }

    bool readBlock(std::size_t index, ContentReader::TapeBlockBytes& block)
    {
        const std::string before = recordsText(m_media);
        const bool ok = ContentReader::ReadTapeBlock(m_media, index, block);
        EXPECT_EQ(recordsText(m_media), before) << "the read changed the records";
        return ok;
    }

    // Bytes written again under the loaded name, with the given modification time.
    void rewrite(const Bytes& bytes, const struct timespec& mtime)
    {
        m_dir.write(std::filesystem::path(m_path).filename().string(), bytes);
        const struct timespec times[2] = {mtime, mtime};
        ASSERT_EQ(::utimensat(AT_FDCWD, m_path.c_str(), times, 0), 0);
    }

    std::string m_path;
};

// ---- disk files, both layouts ----

struct DiskLayoutCase {
    const char* name;
    const char* fileName;
    Bytes (*write)(const DiskImageBuilder&);
};
void PrintTo(const DiskLayoutCase& c, std::ostream* os) { *os << c.name; }

class DiskFileTest : public ContentReaderTest, public ::testing::WithParamInterface<DiskLayoutCase> {};

// A file of each kind: its bytes are its sectors, cut where its kind says it ends.
TEST_P(DiskFileTest, EachFileGivesItsOwnBytesCutToWhatItsKindHolds)
{
    const Bytes code = numbered(600, 1);                  // Length 600 of 3 sectors
    const Bytes acrossTracks = numbered(20 * kSector, 2); // track 1 into track 2
    const Bytes program = numbered(300, 3);               // program alone: Length
    const Bytes variables = numbered(50, 4);              // then the variables: Start
    const Bytes basicAtStart = cat(cat(cat(program, variables), {0x80, 0xAA}), word(10));
    const Bytes basicAtLength = cat(cat(program, {0x80, 0xAA}), word(20));     // the mark after the program
    const Bytes basicWithout = cat(cat(program, variables), numbered(100, 5)); // no mark: slack after it
    DiskImageBuilder b;
    b.diskType(25)
        .addFileData("code", 'C', 32768, 600, code)
        .addFileData("long", 'C', 32768, static_cast<std::uint16_t>(acrossTracks.size()), acrossTracks)
        .addFileData("basic", 'B', 350, 300, basicAtStart)
        .addFileData("marklen", 'B', 350, 300, basicAtLength)
        .addFileData("nomark", 'B', 350, 300, basicWithout)
        .addFileData("empty", 'C', 32768, 0, numbered(10));
    loadImage(GetParam().fileName, GetParam().write(b));

    const struct {
        std::size_t index;
        Bytes expected;
    } cases[] = {
        {0, code}, {1, acrossTracks}, {2, basicAtStart}, {3, basicAtLength}, {4, cat(program, variables)}, {5, {}},
    };
    for (const auto& c : cases) {
        Bytes bytes = {0xEE};
        EXPECT_TRUE(readFile(c.index, bytes)) << "file " << c.index;
        EXPECT_EQ(bytes, c.expected) << "file " << c.index;
    }
    EXPECT_EQ(reports(), Expected{});
}

// A catalogue whose length the sectors cannot hold gives what they hold, after a warning.
TEST_P(DiskFileTest, LengthPastTheSectorsWarnsAndGivesTheSectors)
{
    const Bytes data = numbered(2 * kSector, 6);
    DiskImageBuilder b;
    b.diskType(25).addFileData("short", 'C', 32768, 600, data).addFileData("basic", 'B', 900, 800, data);
    loadImage(GetParam().fileName, GetParam().write(b));

    Bytes bytes;
    EXPECT_TRUE(readFile(0, bytes));
    EXPECT_EQ(bytes, data);
    EXPECT_TRUE(readFile(1, bytes));
    EXPECT_EQ(bytes, data);
    EXPECT_EQ(
        reports(),
        (Expected{{DialogType::Warning, readerReport(ContentReader::msgLengthPastSectors, "512 of its 600 bytes")},
                  {DialogType::Warning, readerReport(ContentReader::msgLengthPastSectors, "512 of its 900 bytes")}}));
}

// The last sectors of a disk type 25 image are on track 39; a file that goes on from there runs
// past the end of the image. So does one whose catalogue names a track the disk does not have.
TEST_P(DiskFileTest, SectorsPastTheEndOfTheImageStopTheRead)
{
    DiskImageBuilder b;
    b.diskType(25).addFileAt("edge", 'C', 32768, 768, 3, 15, 39).addFileAt("far", 'C', 32768, 10, 1, 0, 200);
    FdiOptions fdi;
    fdi.cylinders = 40;
    fdi.heads = 1;
    loadImage(GetParam().fileName, std::string(GetParam().name) == "TRD" ? b.trd() : b.fdi(fdi));

    Bytes bytes = {0xEE};
    EXPECT_FALSE(readFile(0, bytes));
    EXPECT_FALSE(readFile(1, bytes));
    EXPECT_EQ(bytes, Bytes{0xEE}) << "a failed read leaves the caller's bytes alone";
    EXPECT_EQ(reports(),
              (Expected{{DialogType::Error, readerReport(ContentReader::msgSectorPastEnd, "Trk: 040, Sec: 000")},
                        {DialogType::Error, readerReport(ContentReader::msgSectorPastEnd, "Trk: 200, Sec: 000")}}));
}

// A copy to another disk takes a file's whole sectors, whatever its length and kind say.
TEST_P(DiskFileTest, WholeSectorsAreEveryByteOfTheFilesSectors)
{
    const Bytes code = numbered(3 * kSector, 20);
    const Bytes program = cat(cat(numbered(300, 21), {0x80, 0xAA}), word(10));
    const Bytes programSectors = cat(program, numbered(2 * kSector - program.size(), 22));
    DiskImageBuilder b;
    b.diskType(25)
        .addFileData("code", 'C', 32768, 600, code)
        .addFileData("basic", 'B', 300, 300, programSectors)
        .addFileData("empty", 'C', 32768, 0, numbered(kSector, 23));
    loadImage(GetParam().fileName, GetParam().write(b));

    const Bytes expected[] = {code, programSectors, numbered(kSector, 23)};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        Bytes bytes;
        EXPECT_TRUE(ContentReader::ReadDiskFileSectors(m_media, i, bytes)) << "file " << i;
        EXPECT_EQ(bytes, expected[i]) << "file " << i;
    }
    Bytes none = {0xEE};
    EXPECT_FALSE(ContentReader::ReadDiskFileSectors(m_media, 3, none));
    EXPECT_EQ(none, Bytes{0xEE});
    EXPECT_EQ(reports(), error(readerReport(ContentReader::msgNoSuchRecord, "3")));
}

// A first sector that no track has (TR-DOS numbers 16 of them) finds no sector at all.
TEST_P(DiskFileTest, FirstSectorBeyondTheTrackIsMissing)
{
    DiskImageBuilder b;
    b.diskType(25).addFileAt("odd", 'C', 32768, 10, 1, 16, 1);
    loadImage(GetParam().fileName, GetParam().write(b));
    Bytes bytes;
    EXPECT_FALSE(readFile(0, bytes));
    EXPECT_EQ(reports(), error(readerReport(ContentReader::msgSectorMissing, "Trk: 001, Sec: 016")));
}

INSTANTIATE_TEST_SUITE_P(Layouts, DiskFileTest,
                         ::testing::Values(DiskLayoutCase{"TRD", "disk.trd", asTrd},
                                           DiskLayoutCase{"FDI", "disk.fdi", asFdi}),
                         [](const ::testing::TestParamInfo<DiskLayoutCase>& p) { return p.param.name; });

// ---- what only FDI has ----

// The headers list each track's sectors out of order, as an interleaved format leaves them: the
// sector that TR-DOS reads as index s is the one numbered s + 1, wherever it is listed, for the
// catalogue as for the files.
TEST_F(ContentReaderTest, FdiSectorsListedOutOfOrderAreFoundByTheirNumbers)
{
    const Bytes data = numbered(40 * kSector, 7);
    DiskImageBuilder b;
    b.diskType(23).addFileData("inter", 'C', 32768, static_cast<std::uint16_t>(data.size()), data);
    FdiOptions interleaved;
    interleaved.cylinders = 40;
    interleaved.sectorOrder = {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16};
    loadImage("inter.fdi", b.fdi(interleaved));
    ASSERT_EQ(catalogue().size(), 1u);

    Bytes bytes;
    EXPECT_TRUE(readFile(0, bytes));
    EXPECT_EQ(bytes, data);
    EXPECT_EQ(reports(), Expected{});
}

struct DamagedSectorCase {
    const char* name;
    std::uint8_t flags;
    ContentReader::MessageId id;
};
void PrintTo(const DamagedSectorCase& c, std::ostream* os) { *os << c.name; }

class FdiSectorFlagsTest : public ContentReaderTest, public ::testing::WithParamInterface<DamagedSectorCase> {};

// The third sector of a file on track 1 is damaged: the read stops there and shows nothing.
TEST_P(FdiSectorFlagsTest, DamagedSectorStopsTheRead)
{
    DiskImageBuilder b;
    b.diskType(22).addFileData("file", 'C', 32768, 1000, numbered(1000));
    FdiOptions options;
    Bytes image = b.fdi(options);
    image[sectorHeaderAt(options, 1, 2) + kSectorFlags] = GetParam().flags;
    loadImage("bad.fdi", image);

    Bytes bytes = {0xEE};
    EXPECT_FALSE(readFile(0, bytes));
    EXPECT_EQ(bytes, Bytes{0xEE});
    EXPECT_EQ(reports(), error(readerReport(GetParam().id, "Trk: 001, Sec: 002")));
}

INSTANTIATE_TEST_SUITE_P(Flags, FdiSectorFlagsTest,
                         ::testing::Values(DamagedSectorCase{"NoSizeBit", 0x00, ContentReader::msgBadSector},
                                           DamagedSectorCase{"OnlyHighBits", 0xC0, ContentReader::msgBadSector},
                                           DamagedSectorCase{"Read128Bytes", 0x01, ContentReader::msgShortSector}),
                         [](const ::testing::TestParamInfo<DamagedSectorCase>& p) { return p.param.name; });

// Sizes above 256 hold the sector whole: the lowest size bit decides, as for the loader.
TEST_F(ContentReaderTest, FdiSectorReadAtALargerSizeStillReads)
{
    const Bytes data = numbered(1000, 8);
    DiskImageBuilder b;
    b.diskType(22).addFileData("file", 'C', 32768, 1000, data);
    FdiOptions options;
    Bytes image = b.fdi(options);
    image[sectorHeaderAt(options, 1, 1) + kSectorFlags] = 0x0C; // 512 and 1024
    loadImage("big.fdi", image);
    Bytes bytes;
    EXPECT_TRUE(readFile(0, bytes));
    EXPECT_EQ(bytes, data);
}

// Only the tracks a file lies on are looked at: an FDI that stores the data of track 0 alone still
// gives a file there, while one on track 1 runs past the end of the image.
TEST_F(ContentReaderTest, FdiReadsOnlyTheTracksOfTheFile)
{
    const Bytes early = numbered(300, 9);
    DiskImageBuilder b;
    b.diskType(22).addFileAt("early", 'C', 32768, 300, 2, 9, 0).addFileAt("late", 'C', 32768, 10, 1, 0, 1);
    FdiOptions options;
    options.omitTrackData = true;
    Bytes image = b.fdi(options);
    const std::size_t data = DiskImageBuilder::fdiDataOffset(options);
    std::copy(early.begin(), early.end(), image.begin() + static_cast<std::ptrdiff_t>(data + 9 * kSector));
    loadImage("part.fdi", image);

    Bytes bytes;
    EXPECT_TRUE(readFile(0, bytes));
    EXPECT_EQ(bytes, early);
    EXPECT_FALSE(readFile(1, bytes));
    EXPECT_EQ(reports(), error(readerReport(ContentReader::msgSectorPastEnd, "Trk: 001, Sec: 000")));
}

// ---- the image on disk is still the loaded one ----

struct ChangeCase {
    const char* name;
    int change; // 0: same bytes, an hour earlier; 1: a byte longer, the same time to the nanosecond; 2: removed
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ImageChangedTest : public ContentReaderTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
    void change(const Bytes& image)
    {
        struct stat st {};
        ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
        switch (GetParam().change) {
        case 0:
            rewrite(image, {st.st_mtim.tv_sec - 3600, st.st_mtim.tv_nsec});
            break;
        case 1:
            rewrite(cat(image, {0}), st.st_mtim);
            break;
        default:
            ASSERT_TRUE(std::filesystem::remove(m_path));
        }
    }
};

TEST_P(ImageChangedTest, DiskFileIsNotReadFromAnotherImage)
{
    DiskImageBuilder b;
    b.diskType(25).addFileData("file", 'C', 32768, 100, numbered(100));
    const Bytes image = b.trd();
    loadImage("changed.trd", image);
    change(image);
    Bytes bytes = {0xEE};
    EXPECT_FALSE(readFile(0, bytes));
    EXPECT_EQ(bytes, Bytes{0xEE});
    EXPECT_EQ(reports(), error(readerReport(ContentReader::msgImageChanged, "changed.trd")));
}

TEST_P(ImageChangedTest, TapeBlockIsNotReadFromAnotherImage)
{
    const Bytes image = TapeBuilder().file("prog", 20).tap();
    loadImage("changed.tap", image);
    change(image);
    ContentReader::TapeBlockBytes block;
    block.Payload = {0xEE};
    EXPECT_FALSE(readBlock(1, block));
    EXPECT_EQ(block.Payload, Bytes{0xEE});
    EXPECT_EQ(reports(), error(readerReport(ContentReader::msgImageChanged, "changed.tap")));
}

INSTANTIATE_TEST_SUITE_P(Changes, ImageChangedTest,
                         ::testing::Values(ChangeCase{"SameBytesNewTime", 0}, ChangeCase{"LongerSameTime", 1},
                                           ChangeCase{"Removed", 2}),
                         [](const ::testing::TestParamInfo<ChangeCase>& p) { return p.param.name; });

// ---- tape blocks ----

struct TapeLayoutCase {
    const char* name;
    const char* fileName;
    Bytes (*write)(const TapeBuilder&);
};
void PrintTo(const TapeLayoutCase& c, std::ostream* os) { *os << c.name; }

class TapeBlockTest : public ContentReaderTest, public ::testing::WithParamInterface<TapeLayoutCase> {
protected:
    Bytes write(const TapeBuilder& tape) const { return GetParam().write(tape); }
};

TEST_P(TapeBlockTest, EveryBlockGivesFlagPayloadAndChecksum)
{
    TapeBuilder tape;
    tape.header(3, "screen", 6912, 16384, 32768).data(6912).block(0x42, {}).block(0x00, {1, 2, 3});
    loadImage(GetParam().fileName, write(tape));
    ASSERT_EQ(blocks().size(), 4u);

    const struct {
        std::uint8_t flag;
        std::size_t payload;
    } expected[] = {{0x00, 17}, {0xFF, 6912}, {0x42, 0}, {0x00, 3}};
    for (std::size_t i = 0; i < blocks().size(); ++i) {
        ContentReader::TapeBlockBytes block;
        ASSERT_TRUE(readBlock(i, block)) << "block " << i;
        EXPECT_EQ(block.Flag, expected[i].flag) << "block " << i;
        EXPECT_EQ(block.Payload.size(), expected[i].payload) << "block " << i;
        EXPECT_EQ(block.Checksum, blocks()[i].Checksum) << "block " << i;
        EXPECT_TRUE(content::CheckTapeBlock(block.Flag, block.Payload, block.Checksum).ok()) << "block " << i;
    }
    ContentReader::TapeBlockBytes data;
    ASSERT_TRUE(readBlock(1, data));
    Bytes payload(6912);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i & 0xFF);
    EXPECT_EQ(data.Payload, payload);
    EXPECT_EQ(reports(), Expected{});
}

// A block whose stored checksum does not match its bytes is read as it is: the verdict says so.
TEST_P(TapeBlockTest, WrongChecksumIsReadAsStored)
{
    Bytes image = write(TapeBuilder().file("prog", 20));
    image.back() ^= 0x5A;
    loadImage(GetParam().fileName, image);
    ContentReader::TapeBlockBytes block;
    ASSERT_TRUE(readBlock(1, block));
    const content::ChecksumVerdict verdict = content::CheckTapeBlock(block.Flag, block.Payload, block.Checksum);
    EXPECT_FALSE(verdict.ok());
    EXPECT_EQ(verdict.stored, image.back());
    EXPECT_EQ(verdict.computed, image.back() ^ 0x5A);
    EXPECT_EQ(reports(), Expected{});
}

INSTANTIATE_TEST_SUITE_P(Layouts, TapeBlockTest,
                         ::testing::Values(TapeLayoutCase{"TAP", "tape.tap", asTap},
                                           TapeLayoutCase{"SPC", "tape.spc", asSpc},
                                           TapeLayoutCase{"TZX", "tape.tzx", asTzx}),
                         [](const ::testing::TestParamInfo<TapeLayoutCase>& p) { return p.param.name; });

// Records that do not fit the image they name (another medium's, or one a caller made up) are
// refused: a block too short for its flag and checksum, or one that runs past the end.
TEST_F(ContentReaderTest, TapeBlockCutShortIsReported)
{
    loadImage("short.tap", TapeBuilder().file("prog", 20).tap());
    const struct {
        std::int32_t offset;
        std::uint16_t length;
    } cases[] = {{3, 0}, {3, 1}, {27, 23}, {0, 19}, {40, 0xFFFF}};
    for (const auto& c : cases) {
        zxMedia::MediaState records = m_media;
        records.TapeBlocks[0].Offset = c.offset;
        records.TapeBlocks[0].BlockLength = c.length;
        ContentReader::TapeBlockBytes block;
        EXPECT_FALSE(ContentReader::ReadTapeBlock(records, 0, block)) << c.offset << " " << c.length;
    }
    EXPECT_EQ(reports(),
              Expected(std::size(cases), {DialogType::Error, readerReport(ContentReader::msgBlockCutShort, "0")}));
}

// The blocks of a TZX tape that carry data of their own kind, turbo and pure data included, are
// read as tape blocks; a pause or a text between them holds none to read.
TEST_F(ContentReaderTest, TzxDataBlocksAreReadAndOtherBlocksHoldNone)
{
    const Bytes turbo = cat({0xFF}, cat(numbered(300, 10), {0x00}));
    const Bytes pure = cat({0x42}, cat(numbered(20, 11), {0x00}));
    imagebuilders::TzxBuilder tzx;
    tzx.text("Side A").turbo(turbo).pause(500).pureData(pure);
    loadImage("blocks.tzx", tzx.tzx());
    ASSERT_EQ(blocks().size(), 4u);

    ContentReader::TapeBlockBytes block;
    ASSERT_TRUE(readBlock(1, block));
    EXPECT_EQ(block.Flag, 0xFF);
    EXPECT_EQ(block.Payload, numbered(300, 10));
    EXPECT_EQ(block.Checksum, 0x00);
    ASSERT_TRUE(readBlock(3, block));
    EXPECT_EQ(block.Flag, 0x42);
    EXPECT_EQ(block.Payload, numbered(20, 11));
    EXPECT_FALSE(readBlock(0, block));
    EXPECT_FALSE(readBlock(2, block));
    EXPECT_EQ(reports(), (Expected{{DialogType::Error, readerReport(ContentReader::msgNoTapeData, "0")},
                                   {DialogType::Error, readerReport(ContentReader::msgNoTapeData, "2")}}));
}

// A walk reads the blocks its walker asks for and no others, from the first one asked for, and
// passes over a TZX block without tape data to the next block that has some.
TEST_F(ContentReaderTest, WalkReadsOnlyTheBlocksAskedFor)
{
    TapeBuilder tape;
    tape.file("one", 10).file("two", 20).file("three", 30);
    imagebuilders::TzxBuilder tzx;
    const std::vector<Bytes> raw = tape.blockBytes();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        tzx.standard(raw[i]);
        if (i == 2)
            tzx.text("between");
    }
    loadImage("walk.tzx", tzx.tzx());
    ASSERT_EQ(blocks().size(), 7u); // the text is block 3

    std::vector<std::size_t> visited;
    const std::size_t asked[] = {3, 6}; // after block 1: the text, which holds nothing, then the last
    std::size_t next = 0;
    EXPECT_TRUE(ContentReader::WalkTapeBlocks(
        m_media, 1, [&](std::size_t index, const std::uint8_t* bytes, std::size_t length) -> std::size_t {
            visited.push_back(index);
            const Bytes& expected = raw[index < 3 ? index : index - 1];
            EXPECT_EQ(Bytes(bytes, bytes + length), expected) << "block " << index;
            return next < std::size(asked) ? asked[next++] : index; // the same index again ends it
        }));
    EXPECT_EQ(visited, (std::vector<std::size_t>{1, 4, 6}));

    visited.clear();
    EXPECT_TRUE(ContentReader::WalkTapeBlocks(m_media, 7, [&](std::size_t index, const std::uint8_t*, std::size_t) {
        visited.push_back(index);
        return index + 1;
    }));
    EXPECT_TRUE(visited.empty()) << "a walk from past the end reads nothing";
    EXPECT_EQ(reports(), Expected{});
}

// An SCL archive holds each file's sectors after those of the files before it: every file reads
// as it does from the TRD of the same files.
TEST_F(ContentReaderTest, SclFilesReadAsFromTheDiskOfTheSameFiles)
{
    const Bytes program = numbered(300, 12);
    DiskImageBuilder b;
    b.diskType(25)
        .addFileData("code", 'C', 32768, 600, numbered(600, 13))
        .addFileData("long", 'C', 32768, 20 * kSector, numbered(20 * kSector, 14))
        .addFileData("basic", 'B', 300, 300, cat(cat(program, {0x80, 0xAA}), word(1)))
        .addFileData("gone", 'C', 32768, 10, numbered(10, 15))
        .addFileData("last", 'C', 32768, 700, numbered(700, 16))
        .eraseFile(3);
    loadImage("same.trd", b.trd());
    std::vector<Bytes> fromDisk(catalogue().size());
    for (std::size_t i = 0; i < fromDisk.size(); ++i)
        ASSERT_TRUE(readFile(i, fromDisk[i])) << i;

    loadImage("same.scl", b.scl());
    ASSERT_EQ(catalogue().size(), fromDisk.size());
    for (std::size_t i = 0; i < fromDisk.size(); ++i) {
        Bytes bytes;
        EXPECT_TRUE(readFile(i, bytes)) << i;
        EXPECT_EQ(bytes, fromDisk[i]) << i;
    }
    EXPECT_EQ(reports(), Expected{});
}

// ---- records that are not there ----

TEST_F(ContentReaderTest, IndexOutsideTheCatalogueOrOfTheOtherKindIsNoRecord)
{
    DiskImageBuilder b;
    b.diskType(25).addFileData("file", 'C', 32768, 10, numbered(10));
    loadImage("one.trd", b.trd());
    Bytes bytes;
    ContentReader::TapeBlockBytes block;
    EXPECT_FALSE(readFile(1, bytes));
    EXPECT_FALSE(readBlock(0, block)); // a disk has no tape blocks, whatever TapeBlocks holds
    EXPECT_EQ(reports(), (Expected{{DialogType::Error, readerReport(ContentReader::msgNoSuchRecord, "1")},
                                   {DialogType::Error, readerReport(ContentReader::msgNoSuchRecord, "0")}}));
}

TEST_F(ContentReaderTest, MessagesAreWordedInTheOneForm)
{
    EXPECT_EQ(readerReport(ContentReader::msgImageChanged, "it's.trd"),
              "Unit 'ContentReader' reports exception. Message ID: #001\r\rCauson: Image file 'it''s.trd' changed "
              "since it was loaded.");
    EXPECT_EQ(readerReport(ContentReader::msgBadSector, "Trk: 001, Sec: 002"),
              "Unit 'ContentReader' reports exception. Message ID: #005\r\rCauson: Bad sector in the file: Trk: 001, "
              "Sec: 002.");
}

} // namespace
