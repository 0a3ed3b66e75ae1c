// What a selection makes and how a run takes it out: the files and names of each form, tape files
// made once from either of their blocks, the bytes read back from built images of every layout,
// failures that leave the rest to go on, and a run that stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ContainerBuilders.h"
#include "ContentReader.h"
#include "ExtractTestSupport.h"
#include "PeerTools.h"
#include "RecordContent.h"
#include "SafeWriter.h"

using namespace extracttest;
using extraction::Form;
using extraction::Selection;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TzxBuilder;
namespace fs = std::filesystem;

namespace {

// A TZX of: a text (0), the program "loader" (1, 2), a pause (3), the bytes "screen" (4, 5), a
// block that no header announces (6), and a header alone at the end (7).
TzxBuilder mixedTape()
{
    TzxBuilder tzx;
    // The header's words are the data length (40), the auto-start line (10) and the program length
    // (40), so this program has no variables.
    TapeBuilder first;
    first.header(0, "loader", 40, 10, 40).block(0xFF, numbered(40, 1));
    TapeBuilder second;
    second.header(3, "screen", 6912, 16384, 32768).block(0xFF, numbered(6912, 2)).block(0xFF, numbered(30, 3));
    // The header announces 99 bytes but nothing follows it, which gives the tests a header without
    // data.
    second.header(3, "alone", 99, 0, 0);
    // The text and the pause take record numbers too. The indices in the tests below therefore
    // count all eight records, not just the six blocks with bytes.
    tzx.text("Side A").tape(first).pause(1000).tape(second);
    return tzx;
}

// Walks a plan to its end and lists the names it would give, without reading or writing a file. An
// item with no bytes is listed as "-", so a skipped text or pause still shows in its place. When
// kinds is given it gets one entry per name, in the same order.
std::vector<std::string> planNames(const zxMedia::MediaState& media, Selection selection, Form form,
                                   std::vector<extraction::ItemKind>* kinds = nullptr)
{
    extraction::Plan plan(media, std::move(selection), form);
    std::vector<std::string> names;
    extraction::Item item;
    while (plan.next(item)) {
        names.push_back(item.kind == extraction::ItemKind::NoBytes ? "-" : item.name);
        if (kinds)
            kinds->push_back(item.kind);
    }
    return names;
}

// A data block borrows the name of the header before it, with .dat in place of .hdr. Block 6
// follows a data block and not a header, so its name comes from its record index, padded to three
// digits: file_006.
TEST(ExtractPlan, RawTakesEveryBlockAloneNamedAfterItsHeader)
{
    LoadedImage image;
    ASSERT_TRUE(image.load("mixed.tzx", mixedTape().tzx()));
    EXPECT_EQ(planNames(image.media, Selection::everything(), Form::Raw),
              (std::vector<std::string>{"-", "loader.hdr", "loader.dat", "-", "screen.hdr", "screen.dat",
                                        "file_006.dat", "alone.hdr"}));
}

// A header and its data are one file, made once whichever of them is chosen, and named after the
// header; a block without a header is a file of its own.
TEST(ExtractPlan, TapAndHobetaTakeAHeaderAndItsDataAsOneFile)
{
    LoadedImage image;
    ASSERT_TRUE(image.load("mixed.tzx", mixedTape().tzx()));
    std::vector<extraction::ItemKind> kinds;
    // Eight records give six items, because 1 with 2 and 4 with 5 are joined. A header without
    // data and a block without a header stay separate items, both of kind TapeBlock.
    EXPECT_EQ(planNames(image.media, Selection::everything(), Form::Tap, &kinds),
              (std::vector<std::string>{"-", "loader.tap", "-", "screen.tap", "file_006.tap", "alone.tap"}));
    using K = extraction::ItemKind;
    EXPECT_EQ(kinds, (std::vector<K>{K::NoBytes, K::TapeFile, K::NoBytes, K::TapeFile, K::TapeBlock, K::TapeBlock}));
    // Records 5 and 4 are the two halves of "screen" and 2 is the data of "loader". The files come
    // out in tape order, not in the order of the selection, and "screen" comes once.
    EXPECT_EQ(planNames(image.media, Selection::of({5, 2, 4}), Form::Hobeta),
              (std::vector<std::string>{"loader.$B", "screen.$C"}));
    // The tape has records 0 to 7, so 99 names nothing.
    EXPECT_EQ(planNames(image.media, Selection::of({2, 2, 99}), Form::Tap), std::vector<std::string>{"loader.tap"})
        << "repeats and indices past the catalogue are passed over";
}

TEST(ExtractPlan, DiskFilesAreNamedWithTheirTypeAndEqualNamesNumbered)
{
    // Erasing entry 1 leaves it in the catalogue with the first character of its name lost. It
    // then no longer clashes with "GAME", which keeps its name without a number.
    DiskImageBuilder disk;
    disk.diskType(25)
        .addFileData("boot", 'B', 10, 10, numbered(10))
        .addFileData("game", 'C', 0, 10, numbered(10))
        .addFileData("GAME", 'C', 0, 10, numbered(10))
        .addFileData("con", 'C', 0, 10, numbered(10))
        .addFileData("", 'C', 0, 10, numbered(10))
        .eraseFile(1);
    LoadedImage image;
    ASSERT_TRUE(image.load("names.trd", disk.trd()));
    // A dagger stands for the lost first character of the erased name. Its literal is split
    // because the "a" of "ame" is a hex digit and would otherwise be read as part of the escape
    // before it. "con" is a device name on Windows and gets an underscore, and the empty name
    // becomes file_ with its catalogue index, 4.
    EXPECT_EQ(planNames(image.media, Selection::everything(), Form::Hobeta),
              (std::vector<std::string>{"boot.$B",
                                        "\xE2\x80\xA0"
                                        "ame.$C",
                                        "GAME.$C", "con_.$C", "file_004.$C"}));
    // The selection gives 2 before 1, yet the plan keeps catalogue order. Raw names end in the
    // bare type letter, where Hobeta puts a dollar sign before it.
    EXPECT_EQ(planNames(image.media, Selection::of({2, 1}), Form::Raw), (std::vector<std::string>{"\xE2\x80\xA0"
                                                                                                  "ame.C",
                                                                                                  "GAME.C"}));
    // A TAP's name drops the type letter.
    EXPECT_EQ(planNames(image.media, Selection::of({0}), Form::Tap), std::vector<std::string>{"boot.tap"});
}

// ---- the bytes of each form ----

struct TapeLayout {
    const char* name;
    const char* fileName;
    // Turns the same built tape into the bytes of one layout. A plain function pointer is enough
    // because the lambdas given below capture nothing.
    Bytes (*write)(const TapeBuilder&);
};
// googletest finds this through the parameter's type and prints the layout's name in its messages.
// Without it the struct would be shown as raw bytes.
void PrintTo(const TapeLayout& c, std::ostream* os) { *os << c.name; }

// Each TEST_P of this fixture runs once for each layout listed in the instantiation below, so the
// expectations have to hold for TAP, SPC and TZX alike.
class TapeRunTest : public ::testing::TestWithParam<TapeLayout> {};

// Raw is each block's payload; TAP is each file's blocks byte for byte with TAP's length words,
// a wrong checksum kept as it is, whatever the layout the tape came in.
TEST_P(TapeRunTest, RawIsThePayloadAndTapTheBlocksAsTheyAre)
{
    TapeBuilder tape;
    // The third block has flag 0x42 and no header of its own, so it becomes a separate file in
    // both forms.
    tape.header(3, "code", 500, 32768, 32768).block(0xFF, numbered(500, 4)).block(0x42, numbered(3, 5));
    Bytes bytes = GetParam().write(tape);
    // This relies on all three layouts ending with the last block's checksum. XOR with a nonzero
    // value changes the byte whatever it was, so the checksum is sure to be wrong.
    bytes.back() ^= 0x55; // the last block's checksum is wrong
    LoadedImage image;
    ASSERT_TRUE(image.load(GetParam().fileName, bytes));

    MemoryTarget raw;
    extraction::Tally tally = image.run(Selection::everything(), Form::Raw, raw);
    // The wrong checksum does not keep the third block from being written.
    EXPECT_EQ(tally.written, 3u);
    ASSERT_EQ(raw.names(), (std::vector<std::string>{"code.hdr", "code.dat", "file_002.dat"}));
    const std::vector<Bytes> blocks = tape.blockBytes();
    // A built block is its flag, its payload and its checksum, so the first and last bytes are cut
    // to get the payload. A header's 19 bytes leave 17.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(raw.files[i].second, Bytes(blocks[i].begin() + 1, blocks[i].end() - 1)) << i;

    MemoryTarget tap;
    tally = image.run(Selection::everything(), Form::Tap, tap);
    EXPECT_EQ(tally.written, 2u);
    ASSERT_EQ(tap.names(), (std::vector<std::string>{"code.tap", "file_002.tap"}));
    // The builder still holds the right checksum, so the expected block gets the same change as
    // the image did.
    Bytes lastBlock = blocks[2];
    lastBlock.back() ^= 0x55;
    std::vector<Bytes> read;
    ASSERT_TRUE(readTap(tap.files[0].second, read));
    // Whole blocks are compared here, flag and checksum included, unlike the raw form above.
    EXPECT_EQ(read, (std::vector<Bytes>{blocks[0], blocks[1]}));
    ASSERT_TRUE(readTap(tap.files[1].second, read));
    EXPECT_EQ(read, std::vector<Bytes>{lastBlock});
    // The wrong checksum is not reported either.
    EXPECT_TRUE(image.reportTexts().empty());
}

// A tape file as Hobeta: the fields by TR-DOS's convention, the data in whole sectors, a right
// checksum; the program keeps its variables, the mark and its line.
TEST_P(TapeRunTest, HobetaOfATapeFileFollowsTrDos)
{
    const Bytes program = numbered(300, 6);
    TapeBuilder tape;
    tape.header(0, "basic", 300, 20, 250).block(0xFF, program);
    tape.header(3, "screen", 6912, 16384, 32768).block(0xFF, numbered(6912, 7));
    LoadedImage image;
    ASSERT_TRUE(image.load(GetParam().fileName, GetParam().write(tape)));
    MemoryTarget target;
    const extraction::Tally tally = image.run(Selection::everything(), Form::Hobeta, target);
    EXPECT_EQ(tally.written, 2u);
    ASSERT_EQ(target.names(), (std::vector<std::string>{"basic.$B", "screen.$C"}));

    Hobeta basic;
    ASSERT_TRUE(readHobeta(target.files[0].second, basic));
    EXPECT_EQ(basic.entry.Name, "basic   ");
    EXPECT_EQ(basic.entry.FileType, 'B');
    // For a BASIC file TR-DOS keeps the length with variables in Start and the length of the
    // program alone in Length, so the tape's 300 and 250 land here.
    EXPECT_EQ(basic.entry.Start, 300);
    EXPECT_EQ(basic.entry.Length, 250);
    // The sectors must hold the mark and the line as well: 300 + 4 = 304 bytes, which takes two
    // sectors of 256.
    EXPECT_EQ(basic.entry.SectorCount, 2);
    EXPECT_EQ(basic.storedChecksum, basic.computedChecksum);
    EXPECT_TRUE(basic.wholeSectors);
    // The mark 0x80 0xAA comes after the variables, at offset 300, and not after the program's 250
    // bytes. The line number follows it, low byte first. The filling after byte 304 is left
    // unchecked.
    EXPECT_EQ(Bytes(basic.sectors.begin(), basic.sectors.begin() + 304), cat(program, {0x80, 0xAA, 20, 0}));

    Hobeta screen;
    ASSERT_TRUE(readHobeta(target.files[1].second, screen));
    EXPECT_EQ(screen.entry.FileType, 'C');
    EXPECT_EQ(screen.entry.Start, 16384);
    EXPECT_EQ(screen.entry.Length, 6912);
    // 6912 / 256 is exactly 27, so there is no filling and the sectors can be compared with the
    // whole screen below.
    EXPECT_EQ(screen.entry.SectorCount, 27);
    EXPECT_EQ(screen.storedChecksum, screen.computedChecksum);
    EXPECT_EQ(screen.sectors, numbered(6912, 7));
    EXPECT_TRUE(image.reportTexts().empty());
}

// The TZX is made with no text or pause, so record numbers are the same in all three layouts and
// file_002 holds for each. The last lambda names the test instances, and googletest wants such
// names unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TapeRunTest,
    ::testing::Values(TapeLayout{"TAP", "tape.tap", [](const TapeBuilder& built) { return built.tap(); }},
                      TapeLayout{"SPC", "tape.spc", [](const TapeBuilder& built) { return built.spc(); }},
                      TapeLayout{"TZX", "tape.tzx",
                                 [](const TapeBuilder& built) { return TzxBuilder().tape(built).tzx(); }}),
    [](const ::testing::TestParamInfo<TapeLayout>& p) { return p.param.name; });

struct DiskLayout {
    const char* name;
    const char* fileName;
    // Writes the one built disk as an image of this layout.
    Bytes (*write)(const DiskImageBuilder&);
};
void PrintTo(const DiskLayout& c, std::ostream* os) { *os << c.name; }

class DiskRunTest : public ::testing::TestWithParam<DiskLayout> {};

// Every disk file's Hobeta, read back, gives its catalogue fields and its sectors.
TEST_P(DiskRunTest, HobetaReadsBackAsTheCatalogueAndTheSectors)
{
    // The files cover different cases: "boot" has 4 bytes of variables and the auto-start mark,
    // "data" has an array's start, "gone" is erased, and "empty" has a Length of 0 although a
    // sector of data is given for it.
    DiskImageBuilder disk;
    disk.diskType(22)
        .addFileData("boot", 'B', 104, 100, cat(numbered(104, 8), {0x80, 0xAA, 1, 0}))
        .addFileData("code", 'C', 32768, 1000, numbered(1000, 9))
        .addFileData("data", 'D', 0x8100, 40, numbered(40, 10))
        .addFileData("gone", 'C', 0, 300, numbered(300, 11))
        .addFileData("empty", 'C', 0, 0, numbered(256, 12))
        .eraseFile(3);
    LoadedImage image;
    ASSERT_TRUE(image.load(GetParam().fileName, GetParam().write(disk)));
    MemoryTarget target;
    const extraction::Tally tally = image.run(Selection::everything(), Form::Hobeta, target);
    // The count is taken from the loaded catalogue, so the test does not depend on how many
    // entries a layout keeps. It has to be an ASSERT: the loop uses one index for both the
    // catalogue and the files written, and they line up just when no entry failed.
    ASSERT_EQ(tally.written, image.media.DiskCatalogue.size());
    for (std::size_t i = 0; i < image.media.DiskCatalogue.size(); ++i) {
        SCOPED_TRACE(target.files[i].first);
        const zxMedia::TDisk_FileHeader& source = image.media.DiskCatalogue[i];
        Hobeta hobeta;
        ASSERT_TRUE(readHobeta(target.files[i].second, hobeta));
        EXPECT_EQ(hobeta.entry.Name, source.Name);
        EXPECT_EQ(hobeta.entry.FileType, source.FileType);
        EXPECT_EQ(hobeta.entry.Start, source.Start);
        EXPECT_EQ(hobeta.entry.Length, source.Length);
        EXPECT_EQ(hobeta.entry.SectorCount, source.SectorCount);
        EXPECT_EQ(hobeta.storedChecksum, hobeta.computedChecksum);
        Bytes sectors;
        // The expected sectors are read directly through ContentReader. They are compared whole,
        // so what lies after Length, such as the variables and the mark of "boot", counts too.
        ASSERT_TRUE(ContentReader::ReadDiskFileSectors(image.media, i, sectors));
        EXPECT_EQ(hobeta.sectors, sectors);
    }
    EXPECT_TRUE(image.reportTexts().empty());
}

// A code file's raw bytes are its Length bytes and its TAP's data the same bytes.
TEST_P(DiskRunTest, CodeTapDataIsItsRawBytes)
{
    DiskImageBuilder disk;
    // The file fills three sectors, 768 bytes, but its Length is 700, so the last 68 bytes must
    // appear neither in raw nor in the TAP.
    disk.diskType(22).addFileData("code", 'C', 24000, 700, numbered(768, 13));
    LoadedImage image;
    ASSERT_TRUE(image.load(GetParam().fileName, GetParam().write(disk)));
    MemoryTarget raw;
    MemoryTarget tap;
    image.run(Selection::everything(), Form::Raw, raw);
    image.run(Selection::everything(), Form::Tap, tap);
    ASSERT_EQ(raw.names(), std::vector<std::string>{"code.C"});
    EXPECT_EQ(raw.files[0].second, numbered(700, 13));
    std::vector<Bytes> blocks;
    ASSERT_TRUE(readTap(tap.bytesOf("code.tap"), blocks));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(Bytes(blocks[1].begin() + 1, blocks[1].end() - 1), raw.files[0].second);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DiskRunTest,
    ::testing::Values(DiskLayout{"TRD", "disk.trd", [](const DiskImageBuilder& d) { return d.trd(); }},
                      DiskLayout{"FDI", "disk.fdi", [](const DiskImageBuilder& d) { return d.fdi(); }},
                      DiskLayout{"SCL", "disk.scl", [](const DiskImageBuilder& d) { return d.scl(); }}),
    [](const ::testing::TestParamInfo<DiskLayout>& p) { return p.param.name; });

#if VELTRANE_WITH_CONTAINERS
// ---- +3 files ----

// A program whose bytes at its auto-start line's offset (4) are TR-DOS's mark 0x80 0xAA, a screen,
// a headerless file in user area 3, one too long for a tape block or a TR-DOS file, and a file of
// the same name as one erased.
struct Plus3Disk {
    Bytes program = imagebuilders::basicLine(10, "\x80\xAA\"mark\"");
    Bytes screen = numbered(6912, 21);
    Bytes notes = numbered(1000, 22);

    Bytes dsk() const
    {
        imagebuilders::Plus3DiskBuilder disk;
        // For a program the two numbers after the data are the auto-start line and the program
        // length. For the screen the first of them is the load address.
        disk.add(0, "DISK", "", imagebuilders::plus3File(0, program, 4, static_cast<std::uint16_t>(program.size())))
            .add(0, "SCREEN", "SCR", imagebuilders::plus3File(3, screen, 16384, 32768))
            .add(3, "NOTES", "TXT", notes)
            .add(0, "HUGE", "", numbered(70000, 23))
            .add(0, "NOTES", "TXT", notes)
            .add(0, "NOTES", "TXT", numbered(10, 24))
            .erase(5);
        return imagebuilders::extendedDsk(disk.disk());
    }
};

// Named by the +3 name and its user area; raw keeps the name whole, the other forms add theirs.
TEST(ExtractPlus3, FilesAreNamedAfterTheirPlus3Names)
{
    LoadedImage image;
    ASSERT_TRUE(image.load("plus3.dsk", Plus3Disk().dsk()));
    ASSERT_EQ(image.media.MediaInfo.FileSystem, zxMedia::DiskSystem::Plus3);
    // All six files are planned, the erased one and the too long one included, since a plan does
    // not judge sizes. The colon of "3:" becomes an underscore. Raw takes .TXT as the extension
    // and puts the number before it.
    EXPECT_EQ(planNames(image.media, Selection::everything(), Form::Raw),
              (std::vector<std::string>{"DISK", "SCREEN.SCR", "3_NOTES.TXT", "HUGE", "NOTES.TXT", "NOTES (2).TXT"}));
    // Here the whole +3 name is the stem, so the number comes after .TXT and before the form's own
    // extension.
    EXPECT_EQ(planNames(image.media, Selection::everything(), Form::Tap),
              (std::vector<std::string>{"DISK.tap", "SCREEN.SCR.tap", "3_NOTES.TXT.tap", "HUGE.tap", "NOTES.TXT.tap",
                                        "NOTES.TXT (2).tap"}));
    EXPECT_EQ(planNames(image.media, Selection::everything(), Form::Hobeta),
              (std::vector<std::string>{"DISK.$B", "SCREEN.SCR.$C", "3_NOTES.TXT.$C", "HUGE.$C", "NOTES.TXT.$C",
                                        "NOTES.TXT (2).$C"}));
    // A report, unlike a file name, keeps the colon of the user area.
    EXPECT_EQ(extraction::RecordText(image.media, 2), "file 2 \"3:NOTES.TXT\"");
}

// Raw is the bytes after the header, a program's all of them however they look to TR-DOS; a
// file too long for the form is reported and the others are written.
TEST(ExtractPlus3, RawIsTheBytesAfterTheHeaderAndTheOtherFormsFollowIt)
{
    const Plus3Disk source;
    LoadedImage image;
    ASSERT_TRUE(image.load("plus3.dsk", source.dsk()));
    MemoryTarget raw;
    // Raw has no length limit, so "HUGE" is written here though it fails in the other two forms.
    EXPECT_EQ(image.run(Selection::everything(), Form::Raw, raw).written, 6u);
    EXPECT_EQ(raw.bytesOf("DISK"), source.program) << "TR-DOS's mark at the offset of the auto-start line cuts nothing";
    EXPECT_EQ(raw.bytesOf("SCREEN.SCR"), source.screen);
    const Bytes& notes = raw.bytesOf("3_NOTES.TXT");
    ASSERT_EQ(notes.size(), 1024u) << "a headerless file's CP/M length: whole records";
    EXPECT_EQ(Bytes(notes.begin(), notes.begin() + 1000), source.notes);

    content::RecordContent record;
    ASSERT_TRUE(content::ReadRecordContent(image.media, 0, record));
    const extraction::ByteSpan saved = extraction::RecordRaw(record);
    EXPECT_EQ(Bytes(saved.data, saved.data + saved.size), source.program) << "the viewer's Save... takes it whole too";

    MemoryTarget tap;
    const extraction::Tally taps = image.run(Selection::everything(), Form::Tap, tap);
    // The length word of a TAP block has 16 bits, and 70016 bytes do not fit in it.
    EXPECT_EQ(taps.written, 5u);
    EXPECT_EQ(taps.failed, 1u);
    std::vector<Bytes> blocks;
    ASSERT_TRUE(readTap(tap.bytesOf("DISK.tap"), blocks));
    ASSERT_EQ(blocks.size(), 2u);
    // Offsets count from the block's flag byte: the type is at 1, the name at 2 to 11, the data
    // length at 12 and the two parameters at 14 and 16.
    EXPECT_EQ(blocks[0][1], 0) << "a Program";
    EXPECT_EQ(wordAt(blocks[0], 14), 4) << "its auto-start line";
    EXPECT_EQ(wordAt(blocks[0], 16), source.program.size()) << "its program length";
    EXPECT_EQ(Bytes(blocks[1].begin() + 1, blocks[1].end() - 1), source.program);

    MemoryTarget hobeta;
    const extraction::Tally hobetas = image.run(Selection::everything(), Form::Hobeta, hobeta);
    EXPECT_EQ(hobetas.written, 5u);
    EXPECT_EQ(hobetas.failed, 1u);
    Hobeta program;
    ASSERT_TRUE(readHobeta(hobeta.bytesOf("DISK.$B"), program));
    EXPECT_EQ(program.entry.Name, "DISK    ");
    // The program has no variables, so both TR-DOS lengths are the same.
    EXPECT_EQ(program.entry.Start, source.program.size());
    EXPECT_EQ(program.entry.Length, source.program.size());
    EXPECT_EQ(program.storedChecksum, program.computedChecksum);
    EXPECT_TRUE(program.wholeSectors);
    EXPECT_EQ(Bytes(program.sectors.begin(), program.sectors.begin() + source.program.size() + 4),
              cat(source.program, {0x80, 0xAA, 4, 0}));
    Hobeta screen;
    ASSERT_TRUE(readHobeta(hobeta.bytesOf("SCREEN.SCR.$C"), screen));
    // 6912 bytes are 27 sectors of 256, where the +3's sectors of 512 would give 14.
    EXPECT_EQ(screen.entry.SectorCount, 27) << "256-byte sectors, not the +3's";
    EXPECT_EQ(screen.sectors, source.screen);

    // CP/M counts a headerless file in records of 128 bytes: 70000 bytes need 547 records, which
    // are 70016 bytes.
    const std::string huge = "file 3 \"HUGE\" (70016 bytes)";
    // Reports add up over the runs on one image. The raw run left none, the TAP run the first and
    // the Hobeta run the second.
    EXPECT_EQ(image.reportTexts(), (std::vector<std::string>{extractReport(extraction::msgTooLongForTap, huge),
                                                             extractReport(extraction::msgTooLongForDisk, huge)}));
}

#endif

// ---- failures and stops ----

// One record that makes no file is reported and the others are still written.
TEST(ExtractRun, AFailureIsReportedAndTheRestGoOn)
{
    LoadedImage image;
    ASSERT_TRUE(image.load("mixed.tzx", mixedTape().tzx()));
    MemoryTarget target;
    std::vector<std::pair<std::size_t, extraction::Outcome>> seen;
    extraction::RunOptions options;
    // Called once per item and not per record. A header joined with its data is seen under the
    // header's index, so 2 and 5 do not appear below. Returning true lets the run go on.
    options.finished = [&](const extraction::Item& item, extraction::Outcome outcome) {
        seen.emplace_back(item.record, outcome);
        return true;
    };
    const extraction::Tally tally = image.run(Selection::everything(), Form::Hobeta, target, options);
    EXPECT_EQ(target.names(), (std::vector<std::string>{"loader.$B", "screen.$C"}));
    // The six outcomes account for all eight records: two files of two blocks, a text and a pause
    // without bytes, and two blocks that cannot become Hobeta. Block 6 has no header to give a
    // name and type, and block 7 has no data.
    EXPECT_EQ(tally.written, 2u);
    EXPECT_EQ(tally.failed, 2u);
    EXPECT_EQ(tally.noBytes, 2u);
    EXPECT_FALSE(tally.stopped);
    using O = extraction::Outcome;
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::size_t, O>>{
                  {0, O::NoBytes}, {1, O::Written}, {3, O::NoBytes}, {4, O::Written}, {6, O::Failed}, {7, O::Failed}}));
    EXPECT_EQ(image.reportTexts(),
              (std::vector<std::string>{extractReport(extraction::msgNoTapeHeader, "block 6"),
                                        extractReport(extraction::msgNoTapeData, "block 7 \"alone\"")}));
}

// The tape gives four raw files, and the first name is already taken in each target. The three
// runs differ only in the replace option.
TEST(ExtractRun, ExistingFilesAreKeptOrReplacedAsAsked)
{
    LoadedImage image;
    ASSERT_TRUE(image.load("two.tap", TapeBuilder().file("one", 10).file("two", 20).tap()));
    MemoryTarget keep;
    keep.taken["one.hdr"] = true;
    extraction::RunOptions options;
    options.replace = extraction::Replace::KeepExisting;
    extraction::Tally tally = image.run(Selection::everything(), Form::Raw, keep, options);
    // A kept file is counted by itself, and the three others are still written.
    EXPECT_EQ(tally.kept, 1u);
    EXPECT_EQ(keep.names(), (std::vector<std::string>{"one.dat", "two.hdr", "two.dat"}));

    MemoryTarget never;
    never.taken["one.hdr"] = true;
    // With default options a taken name is a failure, and the run goes on after it.
    tally = image.run(Selection::everything(), Form::Raw, never);
    EXPECT_EQ(tally.failed, 1u);
    EXPECT_EQ(tally.written, 3u);

    MemoryTarget always;
    always.taken["one.hdr"] = true;
    options.replace = extraction::Replace::Always;
    tally = image.run(Selection::everything(), Form::Raw, always, options);
    // The taken name is written over and counts as written.
    EXPECT_EQ(tally.written, 4u);
}

TEST(ExtractRun, AFinishedThatSaysStopEndsTheRun)
{
    LoadedImage image;
    ASSERT_TRUE(image.load("two.tap", TapeBuilder().file("one", 10).file("two", 20).tap()));
    MemoryTarget target;
    extraction::RunOptions options;
    // The callback comes after the file is written, so saying stop at the first item still leaves
    // that file in place and counted.
    options.finished = [](const extraction::Item&, extraction::Outcome) { return false; };
    const extraction::Tally tally = image.run(Selection::everything(), Form::Raw, target, options);
    EXPECT_TRUE(tally.stopped);
    EXPECT_EQ(target.names(), std::vector<std::string>{"one.hdr"});
    EXPECT_EQ(tally.written, 1u);
    EXPECT_EQ(tally.failed, 0u) << "the file the run stopped after is no failure";
}

// The image changed after it was loaded: the walk reads none of it, says so once, and every file
// of the selection fails.
TEST(ExtractRun, AnImageThatChangedFailsEveryFileAfterOneReport)
{
    LoadedImage image;
    ASSERT_TRUE(image.load("two.tap", TapeBuilder().file("one", 10).file("two", 20).tap()));
    // The image is overwritten under the same name between loading and running, so the catalogue
    // in memory no longer describes what is on disk.
    image.folder.write("two.tap", TapeBuilder().file("other", 30).tap());
    MemoryTarget target;
    const extraction::Tally tally = image.run(Selection::everything(), Form::Raw, target);
    EXPECT_TRUE(target.files.empty());
    // Both headers and both data blocks count as failed, even though the run stopped early.
    EXPECT_EQ(tally.failed, 4u);
    EXPECT_TRUE(tally.stopped);
    EXPECT_EQ(image.reportTexts(), std::vector<std::string>{veltrane::formatUnitReport(
                                       ContentReader::Reporter, ContentReader::msgImageChanged, "two.tap")});
}

// A tape of many blocks is taken out in one pass, a file at a time.
TEST(ExtractRun, ATapeOfManyBlocksIsTakenOutWhole)
{
    TapeBuilder tape;
    // Each of the 100 names comes 50 times, so numbering is needed to keep them apart. The lengths
    // run from 0 to 63, which brings in files with an empty data block.
    for (int i = 0; i < 5000; ++i)
        tape.file("f" + std::to_string(i % 100), static_cast<std::uint16_t>(i % 64));
    LoadedImage image;
    ASSERT_TRUE(image.load("many.tap", tape.tap()));
    // Keeps just the names and a byte total instead of the files' contents. Since exists always
    // says no, names can be told apart only by the run itself.
    struct Counter : extraction::Target {
        bool exists(const std::string&) override { return false; }
        bool write(const std::string& name, const Bytes& bytes, bool) override
        {
            names.insert(name);
            total += bytes.size();
            return true;
        }
        std::set<std::string> names;
        std::size_t total = 0;
    } counter;
    const extraction::Tally tally = image.run(Selection::everything(), Form::Tap, counter);
    EXPECT_EQ(tally.written, 5000u);
    // The set drops repeats, so it reaches 5000 only if no name was used twice.
    EXPECT_EQ(counter.names.size(), 5000u) << "every name once";
    // A TAP is its blocks one after another with no header or trailer, so the sizes of the
    // separate files add up to that of the tape.
    EXPECT_EQ(counter.total, tape.tap().size()) << "the TAP files together are the tape";
}

// ---- names on a real folder ----

// Hostile names end as files inside the folder and nowhere else.
TEST(ExtractRun, HostileNamesStayInsideTheFolder)
{
    TapeBuilder tape;
    // Slashes, leading dots, a device name, a control character, a name of spaces and a repeated
    // name are all tried. Each has a header and a data block, so file n of this list, counted from
    // 0, has its header at record 2n.
    for (const std::string& name :
         std::vector<std::string>{"../../etc/", "/etc/pass", "CON", "a/b", "\x01", "          ", "a/b", ".."})
        tape.header(3, name, 4, 0, 0).block(0xFF, numbered(4));
    LoadedImage image;
    ASSERT_TRUE(image.load("hostile.tap", tape.tap()));
    imagebuilders::TempDir root;
    const std::string folderPath = root.file("out");
    extraction::OutputFolder folder;
    ASSERT_TRUE(folder.open(folderPath, true));
    extraction::FolderTarget target(folder);
    const extraction::Tally tally = image.run(Selection::everything(), Form::Tap, target);
    EXPECT_EQ(tally.written, 8u);
    EXPECT_TRUE(image.reportTexts().empty());
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(folderPath))
        made.insert(entry.path().filename().string());
    // Slashes and a leading dot become underscores, so "../../etc/" turns into "_._.._etc_". Names
    // with nothing usable left take their header's record index: "\x01" is the fifth file and gets
    // 8, the spaces get 10 and ".." gets 14. The second "a/b" is numbered.
    EXPECT_EQ(made, (std::set<std::string>{"_._.._etc_.tap", "_etc_pass.tap", "CON_.tap", "a_b.tap", "file_008.tap",
                                           "file_010.tap", "a_b (2).tap", "file_014.tap"}));
    std::set<std::string> besides;
    for (const auto& entry : fs::recursive_directory_iterator(root.path()))
        besides.insert(fs::relative(entry.path(), root.path()).parent_path().string());
    EXPECT_EQ(besides, (std::set<std::string>{"", "out"})) << "a file outside the folder";
}

} // namespace
