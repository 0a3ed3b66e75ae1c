// Damaged images, cut at every length, with single bytes spoilt, or random: every load either
// succeeds or stops with one error from its format's table, and the stream and its descriptor are
// released whatever happens. What each loader makes of one damaged image is in the media tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "ContainerBuilders.h"
#include "FuzzInputs.h"
#include "HardeningSupport.h"
#include "ImageBuilders.h"
#include "zxMedia.h"

namespace {

using hardening::Outcome;
using hardening::stream;
using hardening::zx;
using imagebuilders::Bytes;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TzxBuilder;

DiskImageBuilder sampleDisk(std::uint8_t type = 25)
{
    DiskImageBuilder disk;
    disk.diskType(type).label("DAMAGED ");
    disk.addFile("boot", 'B', 10, 300, 2).addFile("screen", 'C', 16384, 6912, 27).addFile("data", 'D', 0, 40, 1);
    disk.eraseFile(1);
    return disk;
}

DiskImageBuilder::FdiOptions smallFdi()
{
    DiskImageBuilder::FdiOptions options;
    options.cylinders = 40;
    options.heads = 1;
    options.omitTrackData = true;
    options.comment = "damaged";
    return options;
}

TapeBuilder sampleTape()
{
    TapeBuilder tape;
    tape.header(0, "program", 30, 10, 30).data(30);
    tape.header(3, "bytes", 12, 32768, 32768).data(12);
    tape.data(5, 0x42);
    return tape;
}

// Cumulative block ends of a tape: the lengths at which a cut leaves whole blocks only.
std::vector<std::size_t> blockEnds(const Bytes& tape, bool spc)
{
    std::vector<std::size_t> ends{0};
    std::size_t at = 0;
    while (at + 2 <= tape.size()) {
        const std::size_t stored = tape[at] | (tape[at + 1] << 8);
        at += 2 + stored + (spc ? 2 : 0);
        ends.push_back(at);
    }
    return ends;
}

class DamagedInput : public ::testing::Test {
protected:
    Outcome load(const std::string& name, const Bytes& bytes) { return hardening::loadImage(m_dir.write(name, bytes)); }

    // Writes the image once, then cuts it shorter and shorter (a truncate is cheaper than a rewrite)
    // and loads every length in the list, longest first.
    void forEachCut(const std::string& name, const Bytes& image, std::vector<std::size_t> lengths,
                    const std::function<void(std::size_t, const Outcome&)>& check)
    {
        const std::string path = m_dir.write(name, image);
        std::sort(lengths.begin(), lengths.end(), std::greater<>());
        lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
        for (const std::size_t length : lengths) {
            if (length > image.size())
                continue;
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
            check(length, hardening::loadImage(path));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }

    // A cut tape holds whole blocks, one byte of a length word, or a block that runs past the end;
    // each has exactly one outcome.
    void checkTapeCuts(bool spc);

    imagebuilders::TempDir m_dir;
};

std::vector<std::size_t> everyLength(std::size_t size)
{
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= size; ++n)
        lengths.push_back(n);
    return lengths;
}

// Every length near the start and near each track boundary, and a spread of others.
std::vector<std::size_t> sampledLengths(std::size_t size, std::size_t head, unsigned seed)
{
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= std::min(head, size); ++n)
        lengths.push_back(n);
    for (std::size_t track = 4096; track <= size + 1; track += 4096) {
        lengths.push_back(track - 1);
        if (track <= size)
            lengths.push_back(track);
        if (track + 1 <= size)
            lengths.push_back(track + 1);
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> any(0, size);
    for (int i = 0; i < 300; ++i)
        lengths.push_back(any(random));
    lengths.push_back(size);
    return lengths;
}

void DamagedInput::checkTapeCuts(bool spc)
{
    const Bytes image = spc ? sampleTape().spc() : sampleTape().tap();
    const std::vector<std::size_t> ends = blockEnds(image, spc);
    const std::vector<std::size_t> lengths = everyLength(image.size());
    forEachCut(spc ? "cut.spc" : "cut.tap", image, lengths, [&](std::size_t length, const Outcome& o) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        EXPECT_EQ(hardening::judge(o, hardening::tapeTable()), "");
        const auto whole = std::find(ends.begin(), ends.end(), length);
        if (whole != ends.end()) {
            EXPECT_TRUE(o.loaded);
            EXPECT_EQ(o.media.MediaInfo.TapeBlockCount, whole - ends.begin());
        } else if (length > 0 && std::find(ends.begin(), ends.end(), length - 1) != ends.end()) {
            EXPECT_EQ(hardening::describe(hardening::stoppingError(o)), hardening::describe(stream(4)));
        } else {
            EXPECT_EQ(hardening::describe(hardening::stoppingError(o)), hardening::describe(zx(19)));
        }
    });
}

// ---- truncations --------------------------------------------------------------------------

TEST_F(DamagedInput, TapCutAtEveryLength) { checkTapeCuts(false); }

TEST_F(DamagedInput, SpcCutAtEveryLength) { checkTapeCuts(true); }

// A TRD loads only at one of the three disk sizes; every other length stops at the size check.
TEST_F(DamagedInput, TrdCutAtSampledLengths)
{
    const Bytes image = sampleDisk(22).trd(); // 655360 bytes: the two smaller sizes lie inside it
    forEachCut("cut.trd", image, sampledLengths(image.size(), 2400, 1), [](std::size_t length, const Outcome& o) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        EXPECT_EQ(hardening::judge(o, hardening::trdTable()), "");
        if (length == 655360) {
            EXPECT_TRUE(o.loaded);
            EXPECT_TRUE(o.reports.empty());
        } else if (length == 163840 || length == 327680) {
            EXPECT_TRUE(o.loaded); // with warning 7: type 22 implies 160 tracks
            ASSERT_EQ(o.reports.size(), 1u);
            EXPECT_EQ(o.reports[0].text, hardening::expectedReportText(zx(7)));
            EXPECT_EQ(o.media.MediaInfo.TrackCount, length / 4096);
        } else {
            EXPECT_EQ(hardening::describe(hardening::stoppingError(o)), hardening::describe(zx(1)));
        }
    });
}

// fuzz_trd took its input as the whole image, and inputs under the fuzzer's length limit reached
// only 40-track disks: a tag and track 0 now make a disk of every size, with files far out.
TEST_F(DamagedInput, FuzzTrdInputsOfAFewKilobytesReachEveryDiskSize)
{
    const struct {
        std::uint8_t tag;
        std::uint8_t diskType;
        std::size_t size;
    } cases[] = {{0, 25, 163840}, {1, 23, 327680}, {2, 22, 655360}, {5, 23, 327680}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::uint8_t lastTrack = static_cast<std::uint8_t>(c.size / 4096 - 1);
        DiskImageBuilder disk;
        disk.diskType(c.diskType).addFile("boot", 'B', 10, 300, 2).addFileAt("last", 'C', 0, 512, 2, 14, lastTrack);
        Bytes input = disk.trd();
        input.resize(2304);
        input.insert(input.begin(), c.tag);
        const Bytes image = fuzzsupport::TrdImageFromInput(input.data(), input.size());
        ASSERT_EQ(image.size(), c.size);
        EXPECT_TRUE(std::equal(input.begin() + 1, input.end(), image.begin()));
        const Outcome o = load("fuzz.trd", image);
        ASSERT_TRUE(o.loaded) << hardening::judge(o, hardening::trdTable());
        EXPECT_EQ(o.media.MediaInfo.TrackCount, c.size / 4096);
        ASSERT_EQ(o.media.DiskCatalogue.size(), 2u);
        EXPECT_EQ(o.media.DiskCatalogue[1].FirstTrack, lastTrack);
    }
    // A whole image stays as it is, and tag 3 leaves a size that is none for the size check.
    const Bytes whole = sampleDisk(25).trd();
    EXPECT_EQ(fuzzsupport::TrdImageFromInput(whole.data(), whole.size()), whole);
    const Bytes odd{3, 1, 2, 3};
    EXPECT_EQ(fuzzsupport::TrdImageFromInput(odd.data(), odd.size()), (Bytes{1, 2, 3}));
    EXPECT_EQ(hardening::describe(hardening::stoppingError(load("odd.trd", Bytes{1, 2, 3}))),
              hardening::describe(zx(1)));
}

TEST_F(DamagedInput, FdiCutAtEveryLength)
{
    const Bytes image = sampleDisk().fdi(smallFdi());
    forEachCut("cut.fdi", image, everyLength(image.size()), [&](std::size_t length, const Outcome& o) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        EXPECT_EQ(hardening::judge(o, hardening::fdiTable()), "");
        if (length == image.size()) {
            EXPECT_TRUE(o.loaded);
        }
        if (length < 14) {
            EXPECT_EQ(hardening::describe(hardening::stoppingError(o)), hardening::describe(stream(4)));
        }
    });
}

TEST_F(DamagedInput, FullFdiCutAtSampledLengths)
{
    const Bytes image = sampleDisk(22).fdi();
    forEachCut("cut.fdi", image, sampledLengths(image.size(), 3000, 2), [](std::size_t length, const Outcome& o) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        EXPECT_EQ(hardening::judge(o, hardening::fdiTable()), "");
    });
}

// An archive cut inside its header, its file headers, its sectors or its sum: each part has
// its own outcome.
TEST_F(DamagedInput, SclCutAtEveryLength)
{
    const DiskImageBuilder disk = sampleDisk();
    const Bytes image = disk.scl();
    const std::size_t headersEnd = 9 + 3 * 14;
    const std::size_t dataEnd = image.size() - 4;
    forEachCut("cut.scl", image, everyLength(image.size()), [&](std::size_t length, const Outcome& o) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        EXPECT_EQ(hardening::judge(o, hardening::sclTable()), "");
        if (length == image.size()) {
            EXPECT_TRUE(o.loaded);
            EXPECT_TRUE(o.reports.empty());
        } else if (length >= dataEnd) {
            EXPECT_TRUE(o.loaded);
            ASSERT_EQ(o.reports.size(), 1u);
            EXPECT_EQ(o.reports[0].text, hardening::expectedReportText(zx(36)));
            EXPECT_EQ(o.media.DiskCatalogue.size(), 3u);
        } else if (length >= headersEnd) {
            EXPECT_EQ(hardening::describe(hardening::stoppingError(o)), hardening::describe(zx(34)));
        } else if (length >= 9) {
            EXPECT_EQ(hardening::describe(hardening::stoppingError(o)), hardening::describe(zx(33)));
        } else {
            EXPECT_EQ(hardening::describe(hardening::stoppingError(o)), hardening::describe(zx(32)));
        }
    });
}

// A tape cut at a block's end loads the blocks before it; cut anywhere else it stops, whichever
// block and whichever of its fields the cut falls in.
TEST_F(DamagedInput, TzxCutAtEveryLength)
{
    TzxBuilder tape = TzxBuilder::everyBlock();
    tape.tape(sampleTape());
    const Bytes image = tape.tzx();
    const std::vector<std::size_t> ends = tape.blockEnds();
    forEachCut("cut.tzx", image, everyLength(image.size()), [&](std::size_t length, const Outcome& o) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        EXPECT_EQ(hardening::judge(o, hardening::tzxTable()), "");
        const auto whole = std::find(ends.begin(), ends.end(), length);
        if (whole != ends.end()) {
            EXPECT_TRUE(o.loaded);
            EXPECT_TRUE(o.reports.empty());
            EXPECT_EQ(o.media.MediaInfo.TapeBlockCount, whole - ends.begin());
        } else if (length < 10) {
            EXPECT_EQ(hardening::describe(hardening::stoppingError(o)), hardening::describe(zx(42)));
        } else {
            EXPECT_EQ(hardening::describe(hardening::stoppingError(o)), hardening::describe(zx(43)));
        }
    });
}

// ---- single damaged bytes -----------------------------------------------------------------

// Every byte of an archive's header and file headers, and of its sum, set to 0 and to 0xFF.
TEST_F(DamagedInput, SclHeaderBytesZeroAndFF)
{
    const Bytes image = sampleDisk().scl();
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at < 9 + 3 * 14; ++at)
        offsets.push_back(at);
    for (std::size_t at = image.size() - 4; at < image.size(); ++at)
        offsets.push_back(at);
    for (const std::size_t at : offsets) {
        for (const std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}}) {
            Bytes damaged = image;
            damaged[at] = value;
            SCOPED_TRACE("byte " + std::to_string(at) + " := " + std::to_string(value));
            EXPECT_EQ(hardening::judge(load("byte.scl", damaged), hardening::sclTable()), "");
        }
    }
}

// Every byte of a tape of every block set to 0, to 0xFF and to 0x10: a length or an ID spoilt
// either walks on by the block's own rule or stops with one error.
TEST_F(DamagedInput, TzxBytesZeroFFAndDataId)
{
    const Bytes image = TzxBuilder::everyBlock().tzx();
    for (std::size_t at = 0; at < image.size(); ++at) {
        for (const std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}, std::uint8_t{0x10}}) {
            Bytes damaged = image;
            damaged[at] = value;
            SCOPED_TRACE("byte " + std::to_string(at) + " := " + std::to_string(value));
            EXPECT_EQ(hardening::judge(load("byte.tzx", damaged), hardening::tzxTable()), "");
        }
    }
}

// Random bytes after each signature, of every length up to a few hundred.
TEST_F(DamagedInput, RandomBytesAfterSclAndTzxSignatures)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string scl = "SINCLAIR";
    const std::string tzx = "ZXTape!\x1A\x01\x14";
    for (std::size_t length = 0; length < 400; ++length) {
        Bytes bytes(length);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(byte(random));
        SCOPED_TRACE("length " + std::to_string(length));
        EXPECT_EQ(hardening::judge(load("r.scl", bytes), hardening::sclTable()), "");
        EXPECT_EQ(hardening::judge(load("r.tzx", bytes), hardening::tzxTable()), "");
        Bytes signed_ = bytes;
        std::copy_n(scl.begin(), std::min(scl.size(), signed_.size()), signed_.begin());
        if (signed_.size() > scl.size())
            signed_[scl.size()] = static_cast<std::uint8_t>(length % 4); // a few files, so the walk goes on
        EXPECT_EQ(hardening::judge(load("s.scl", signed_), hardening::sclTable()), "");
        signed_ = bytes;
        std::copy_n(tzx.begin(), std::min(tzx.size(), signed_.size()), signed_.begin());
        EXPECT_EQ(hardening::judge(load("s.tzx", signed_), hardening::tzxTable()), "");
    }
}

// ---- single damaged bytes, the four formats ----------------------------------------------

// Every byte of the FDI header, track 0's header and its sector headers set to 0 and to 0xFF.
TEST_F(DamagedInput, FdiHeaderBytesZeroAndFF)
{
    const DiskImageBuilder::FdiOptions options = smallFdi();
    const Bytes image = sampleDisk().fdi(options);
    const std::size_t end = DiskImageBuilder::fdiTrackHeadersOffset(options) + 7 + 16 * 7;
    for (std::size_t at = 0; at < end; ++at) {
        for (const std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}}) {
            Bytes damaged = image;
            damaged[at] = value;
            SCOPED_TRACE("byte " + std::to_string(at) + " := " + std::to_string(value));
            EXPECT_EQ(hardening::judge(load("byte.fdi", damaged), hardening::fdiTable()), "");
        }
    }
}

// Every byte that the disk loaders read from the system sector, and a catalogue entry, set to 0 and 0xFF.
TEST_F(DamagedInput, DiskSystemSectorBytesZeroAndFF)
{
    const DiskImageBuilder disk = sampleDisk();
    const Bytes trd = disk.trd();
    const DiskImageBuilder::FdiOptions options = smallFdi();
    const Bytes fdi = disk.fdi(options);
    const std::size_t fdiTrack0 = DiskImageBuilder::fdiDataOffset(options);
    std::vector<std::size_t> offsets;
    for (std::size_t at = 223; at <= 252; ++at)
        offsets.push_back(8 * 256 + at);
    for (std::size_t at = 0; at < 32; ++at)
        offsets.push_back(at);
    for (const std::size_t at : offsets) {
        for (const std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}}) {
            SCOPED_TRACE("track 0 byte " + std::to_string(at) + " := " + std::to_string(value));
            Bytes damagedTrd = trd;
            damagedTrd[at] = value;
            EXPECT_EQ(hardening::judge(load("byte.trd", damagedTrd), hardening::trdTable()), "");
            Bytes damagedFdi = fdi;
            damagedFdi.at(fdiTrack0 + at) = value;
            EXPECT_EQ(hardening::judge(load("byte.fdi", damagedFdi), hardening::fdiTable()), "");
        }
    }
}

// Random bytes of every length up to a few hundred, in each layout.
TEST_F(DamagedInput, RandomBytesInEveryLayout)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t length = 0; length < 400; ++length) {
        Bytes bytes(length);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(byte(random));
        if (length >= 3 && length % 2 == 0)
            bytes[0] = 'F', bytes[1] = 'D', bytes[2] = 'I';
        SCOPED_TRACE("length " + std::to_string(length));
        EXPECT_EQ(hardening::judge(load("r.fdi", bytes), hardening::fdiTable()), "");
        EXPECT_EQ(hardening::judge(load("r.tap", bytes), hardening::tapeTable()), "");
        EXPECT_EQ(hardening::judge(load("r.spc", bytes), hardening::tapeTable()), "");
        EXPECT_EQ(hardening::judge(load("r.trd", bytes), hardening::trdTable()), "");
    }
}

} // namespace

#if VELTRANE_WITH_CONTAINERS
namespace {

// A small TR-DOS disk (two cylinders of two sides, its files on the first tracks) and a +3 disk,
// in every container.
std::vector<std::pair<std::string, Bytes>> smallContainers()
{
    imagebuilders::RawDisk trdos = imagebuilders::rawFromTrd(sampleDisk(22).trd());
    trdos.cylinders = 2;
    trdos.bytes.resize(4u * 4096);
    imagebuilders::ContainerOptions comment;
    comment.comment = "damaged";
    imagebuilders::Plus3DiskBuilder plus3;
    plus3.add(0, "DISK", "", imagebuilders::plus3File(0, Bytes(40, 0x20), 10, 40)).add(3, "RAW", "BIN", Bytes(3000, 1));
    imagebuilders::RawDisk p3 = plus3.disk();
    p3.cylinders = 3;
    p3.bytes.resize(3u * 9 * 512);
    return {
        {"cut.dsk", imagebuilders::cpcDsk(trdos)},
        {"cut.dsk", imagebuilders::extendedDsk(trdos)},
        {"cut.td0", imagebuilders::teleDisk(trdos, comment)},
        {"cut.td0", imagebuilders::teleDiskAdvanced(imagebuilders::teleDisk(trdos))},
        {"cut.imd", imagebuilders::imageDisk(trdos, comment)},
        {"cut.dsk", imagebuilders::extendedDsk(p3)},
        {"cut.td0", imagebuilders::teleDisk(p3)},
    };
}

} // namespace

// A container cut anywhere lists what its whole tracks hold, or stops with one of its reports;
// nothing it reaches libdsk with can stop the program.
TEST_F(DamagedInput, ContainersCutAtSampledLengths)
{
    unsigned seed = 1;
    for (const auto& [name, image] : smallContainers()) {
        SCOPED_TRACE(name + " of " + std::to_string(image.size()) + " bytes");
        std::vector<std::size_t> lengths = sampledLengths(image.size(), 300, seed++);
        lengths.resize(std::min<std::size_t>(lengths.size(), 400));
        forEachCut(name, image, lengths, [&](std::size_t length, const Outcome& o) {
            SCOPED_TRACE("cut at " + std::to_string(length));
            EXPECT_EQ(hardening::judge(o, hardening::containerTable()), "");
        });
    }
}
#endif
