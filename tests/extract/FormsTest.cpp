// The forms as pure functions: Hobeta headers read back by a reader of the tests' own, a disk file
// as the tape a Spectrum would save of it, and a tape file as the TR-DOS file TR-DOS would make.
#include <gtest/gtest.h>

#include "ExtractTestSupport.h"
#include "Forms.h"
#include "TapeChecksum.h"

using namespace extracttest;
using extraction::ByteSpan;
using zxMedia::TDisk_FileHeader;

namespace {

// Builds a catalogue entry for the cases below. The type goes through a cast to an unsigned byte,
// and nothing checks that length and sectors agree, so a case may hold values that contradict each
// other.
TDisk_FileHeader entry(const std::string& name, char type, std::uint16_t start, std::uint16_t length,
                       std::uint8_t sectors)
{
    TDisk_FileHeader e;
    e.Name = name;
    // A catalogue name is always eight characters: "boot" gains four spaces, an empty name becomes
    // eight, and a longer one would be cut here without notice.
    e.Name.resize(8, ' ');
    e.FileType = static_cast<std::uint8_t>(type);
    e.Start = start;
    e.Length = length;
    e.SectorCount = sectors;
    return e;
}

// The label becomes the last part of the test's name, so within the suite it must be unique and
// hold only characters GoogleTest accepts there.
struct HobetaCase {
    const char* label;
    TDisk_FileHeader entry;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failure would print the struct as raw bytes.
void PrintTo(const HobetaCase& c, std::ostream* os) { *os << c.label; }

class HobetaHeaderTest : public ::testing::TestWithParam<HobetaCase> {};

// Every field comes back as the catalogue holds it, bytes that are no letters included, and the
// checksum is the one a reader computes.
TEST_P(HobetaHeaderTest, ReadsBackAsTheCatalogueEntryWithARightChecksum)
{
    const TDisk_FileHeader& source = GetParam().entry;
    // Exactly as many bytes as the entry counts, so neither padding nor cutting can play a part
    // here; 27 sectors give 6912 bytes.
    const Bytes sectors = numbered(source.SectorCount * 256u, 7);
    Hobeta hobeta;
    ASSERT_TRUE(readHobeta(extraction::HobetaFile(source, sectors), hobeta));
    EXPECT_EQ(hobeta.entry.Name, source.Name);
    EXPECT_EQ(hobeta.entry.FileType, source.FileType);
    EXPECT_EQ(hobeta.entry.Start, source.Start);
    EXPECT_EQ(hobeta.entry.Length, source.Length);
    EXPECT_EQ(hobeta.entry.SectorCount, source.SectorCount);
    // The reader's struct starts this field at 0xFF, so a zero here can only have come from the
    // file.
    EXPECT_EQ(hobeta.zeroByte, 0);
    EXPECT_EQ(hobeta.storedChecksum, hobeta.computedChecksum);
    EXPECT_TRUE(hobeta.wholeSectors);
    EXPECT_EQ(hobeta.sectors, sectors);
}

// The cases reach the edges of each field. The erased name is eight raw bytes; its escapes work
// because 'g' is no hex digit and so ends \x80. Its length of 65535 is more than its 255 sectors
// (65280 bytes) hold, and must still come back unchanged. No sectors means a file of the 17 header
// bytes alone, the least the reader accepts. The NUL name is built by count, since a literal would
// end at its first NUL.
INSTANTIATE_TEST_SUITE_P(Entries, HobetaHeaderTest,
                         ::testing::Values(HobetaCase{"Code", entry("game", 'C', 32768, 6912, 27)},
                                           HobetaCase{"Basic", entry("boot", 'B', 350, 300, 2)},
                                           HobetaCase{"ErasedWithHighBytes",
                                                      entry("\x01\xFF\x80gone\x7F", '#', 65535, 65535, 255)},
                                           HobetaCase{"NoSectors", entry("", 'x', 0, 0, 0)},
                                           HobetaCase{"NulName", entry(std::string(8, '\0'), '\0', 1, 1, 1)}),
                         [](const ::testing::TestParamInfo<HobetaCase>& p) { return p.param.label; });

TEST(HobetaFile, HoldsExactlyTheSectorsItCounts)
{
    // Three sectors are 768 bytes: 600 given bytes need 168 zeros, and 1000 lose their last 232.
    // The length of 600 stays the same in both calls, so it is the sector count that sets the
    // size.
    const TDisk_FileHeader three = entry("short", 'C', 0, 600, 3);
    Hobeta hobeta;
    ASSERT_TRUE(readHobeta(extraction::HobetaFile(three, numbered(600)), hobeta));
    EXPECT_TRUE(hobeta.wholeSectors);
    EXPECT_EQ(hobeta.sectors, cat(numbered(600), Bytes(168, 0))) << "padded with zeros";
    ASSERT_TRUE(readHobeta(extraction::HobetaFile(three, numbered(1000)), hobeta));
    EXPECT_EQ(hobeta.sectors, numbered(768)) << "cut to the sectors";
}

// ---- a disk file as a tape ----

struct TapeHeaderFields {
    // In the order the cases' braces fill them. For a program param1 is the auto-start line,
    // 0x8000 when there is none, and param2 the program's length without variables; for code and
    // arrays param1 is the start.
    std::uint8_t type;
    std::uint16_t dataLength;
    std::uint16_t param1;
    std::uint16_t param2;
};

// The header block's fields and the data block's payload of a TAP of two blocks, with both
// checksums right.
void expectTape(const Bytes& tap, const std::string& name, const TapeHeaderFields& fields, const Bytes& data)
{
    std::vector<Bytes> blocks;
    // A failed ASSERT leaves only this helper, and the calling test goes on to its next tape. It
    // guards the indexing below, which needs two blocks that were read completely.
    ASSERT_TRUE(readTap(tap, blocks));
    ASSERT_EQ(blocks.size(), 2u);
    const Bytes& header = blocks[0];
    // Flag, 17 header bytes and checksum: the type is at 1, the ten name characters at 2 to 11,
    // the three words at 12, 14 and 16, and the checksum at 18.
    ASSERT_EQ(header.size(), 19u);
    EXPECT_EQ(header[0], 0x00);
    EXPECT_EQ(header[1], fields.type);
    EXPECT_EQ(std::string(header.begin() + 2, header.begin() + 12), name);
    EXPECT_EQ(wordAt(header, 12), fields.dataLength);
    EXPECT_EQ(wordAt(header, 14), fields.param1);
    EXPECT_EQ(wordAt(header, 16), fields.param2);
    EXPECT_EQ(blocks[1].front(), 0xFF);
    // The first byte is the flag and the last the checksum, so 350 bytes of data sit in a block of
    // 352.
    EXPECT_EQ(Bytes(blocks[1].begin() + 1, blocks[1].end() - 1), data);
    for (const Bytes& block : blocks) {
        // A view into the block without its flag and checksum, which the check takes as separate
        // arguments.
        const content::ByteSpan payload(block.data() + 1, block.size() - 2);
        EXPECT_TRUE(content::CheckTapeBlock(block.front(), payload, block.back()).ok());
    }
}

// A BASIC file holds program and variables, then the mark and the auto-start line where TR-DOS
// wrote them: the tape's header takes the line and the program's length, its data the rest.
TEST(DiskFileTap, BasicBecomesAProgramWithItsLineAndProgramLength)
{
    // Different salts keep the two parts distinguishable, so bytes taken from the wrong one would
    // show.
    const Bytes program = numbered(300, 1);
    const Bytes variables = numbered(50, 2);
    // The entry's start of 350 is program plus variables, so the mark is looked for behind byte
    // 350; the line follows it low byte first, 10 then 0.
    const Bytes withMark = cat(cat(program, variables), {0x80, 0xAA, 10, 0});
    const Bytes markAtLength = cat(program, {0x80, 0xAA, 20, 0});
    const Bytes noMark = cat(program, variables);
    expectTape(extraction::DiskFileTap(entry("boot", 'B', 350, 300, 2), withMark), "boot      ", {0, 350, 10, 300},
               cat(program, variables));
    expectTape(extraction::DiskFileTap(entry("len", 'B', 350, 300, 2), markAtLength), "len       ", {0, 300, 20, 300},
               program);
    // With no mark at either place all 350 bytes are data, and 0x8000 stands in the header for no
    // auto-start line.
    expectTape(extraction::DiskFileTap(entry("nomark", 'B', 350, 300, 2), noMark), "nomark    ", {0, 350, 0x8000, 300},
               noMark);
    EXPECT_EQ(extraction::DiskFileRaw(entry("boot", 'B', 350, 300, 2), withMark).size, 350u)
        << "raw BASIC is program and variables, without TR-DOS's mark and line";
}

TEST(DiskFileTap, CodeBecomesBytesAndArraysStayArraysWhereTheirNameAllows)
{
    const Bytes code = numbered(6912, 3);
    expectTape(extraction::DiskFileTap(entry("screen", 'C', 16384, 6912, 27), code), "screen    ",
               {3, 6912, 16384, 0x8000}, code);
    const Bytes array = numbered(40, 4);
    // The high byte of the start holds the array's name: top three bits 100 for numbers or 110 for
    // characters, low five bits the letter from 1 to 26. So 0xC3 is 110 and 3, c$, while 0x80 has
    // letter 0, 0x9B has letter 27, and 0xE1 begins with 111; those three fall back to Bytes.
    const struct {
        std::uint16_t start;
        std::uint8_t type;
    } arrays[] = {
        {0x8100, 1}, // a(): number array named a
        {0x9A00, 1}, // z()
        {0xC300, 2}, // c$()
        {0x8000, 3}, // no letter: Bytes
        {0xE100, 3}, // no array kind: Bytes
        {0x9B00, 3}, // past z: Bytes
    };
    for (const auto& a : arrays) {
        // Names the failing case by its start in decimal, so 0x8100 shows as 33024.
        SCOPED_TRACE(a.start);
        // The start goes to param1 unchanged even where the type falls back to 3.
        expectTape(extraction::DiskFileTap(entry("data", 'D', a.start, 40, 1), array), "data      ",
                   {a.type, 40, a.start, 0x8000}, array);
    }
    expectTape(extraction::DiskFileTap(entry("stream", '#', 100, 40, 1), array), "stream    ", {3, 40, 100, 0x8000},
               array);
}

// ---- a tape file as a TR-DOS file ----

zxMedia::TTape_FileHeader tapeHeader(std::uint8_t type, const std::string& name, std::uint16_t length,
                                     std::uint16_t param1, std::uint16_t param2)
{
    zxMedia::TTape_FileHeader header;
    std::string padded = name;
    // A tape name has ten characters, two more than a TR-DOS name, which is what makes the cut
    // tested below possible.
    padded.resize(10, ' ');
    header.Name = padded;
    header.HeaderType = type;
    header.DataLength = length;
    header.Param1 = param1;
    header.Param2 = param2;
    return header;
}

TEST(TrDosFileFromTape, ProgramKeepsItsVariablesMarkAndLine)
{
    const Bytes payload = numbered(120, 5);
    extraction::TrDosFile file;
    ASSERT_TRUE(extraction::TrDosFileFromTape(tapeHeader(0, "loader", 120, 10, 100), payload, file));
    EXPECT_EQ(file.entry.Name, "loader  ");
    EXPECT_EQ(file.entry.FileType, 'B');
    EXPECT_EQ(file.entry.Start, 120) << "program and variables";
    EXPECT_EQ(file.entry.Length, 100) << "the program alone";
    // The sectors count the mark and line too: 120 + 4 = 124 bytes, still one sector.
    EXPECT_EQ(file.entry.SectorCount, 1);
    EXPECT_EQ(file.data, cat(payload, {0x80, 0xAA, 10, 0}));
    EXPECT_FALSE(file.nameCut);
}

TEST(TrDosFileFromTape, CodeAndArraysTakeTheFirstParameterAsStart)
{
    const Bytes payload = numbered(6912);
    // Both array types share the one TR-DOS type 'D', and a header type that is none of the four,
    // such as 7, is taken as code.
    const struct {
        std::uint8_t headerType;
        char trDosType;
    } cases[] = {{3, 'C'}, {1, 'D'}, {2, 'D'}, {7, 'C'}};
    for (const auto& c : cases) {
        extraction::TrDosFile file;
        ASSERT_TRUE(
            extraction::TrDosFileFromTape(tapeHeader(c.headerType, "screen", 6912, 16384, 32768), payload, file));
        EXPECT_EQ(file.entry.FileType, c.trDosType) << int(c.headerType);
        EXPECT_EQ(file.entry.Start, 16384);
        EXPECT_EQ(file.entry.Length, 6912);
        EXPECT_EQ(file.entry.SectorCount, 27);
        EXPECT_EQ(file.data, payload);
    }
}

TEST(TrDosFileFromTape, ANameOfMoreThanEightCharactersIsCutAndSaysSo)
{
    extraction::TrDosFile file;
    ASSERT_TRUE(extraction::TrDosFileFromTape(tapeHeader(3, "CONTABLDAD", 1, 0, 0), numbered(1), file));
    EXPECT_EQ(file.entry.Name, "CONTABLD");
    EXPECT_TRUE(file.nameCut);
    // The same object is used again with its nameCut still true, so the call must clear the flag
    // and not merely set it when needed.
    ASSERT_TRUE(extraction::TrDosFileFromTape(tapeHeader(3, "EIGHTCHR", 1, 0, 0), numbered(1), file));
    EXPECT_EQ(file.entry.Name, "EIGHTCHR");
    EXPECT_FALSE(file.nameCut) << "trailing spaces are no characters of the name";
}

// A catalogue entry counts at most 255 sectors: a program's mark and line can tip it over.
TEST(TrDosFileFromTape, MoreThan255SectorsMakeNoFile)
{
    extraction::TrDosFile file;
    // A program's four extra bytes count: 65276 + 4 = 65280 is exactly 255 sectors, and one byte
    // more needs a 256th. Code has no mark, so its limit is 65280 itself.
    EXPECT_TRUE(extraction::TrDosFileFromTape(tapeHeader(0, "big", 65276, 0, 65276), numbered(65276), file));
    EXPECT_EQ(file.entry.SectorCount, 255);
    EXPECT_FALSE(extraction::TrDosFileFromTape(tapeHeader(0, "big", 65277, 0, 65277), numbered(65277), file));
    EXPECT_TRUE(extraction::TrDosFileFromTape(tapeHeader(3, "big", 65280, 0, 0), numbered(65280), file));
    EXPECT_FALSE(extraction::TrDosFileFromTape(tapeHeader(3, "big", 65281, 0, 0), numbered(65281), file));
}

// ---- a +3 file ----

zxMedia::TPlus3_File plus3(const std::string& name, const std::string& extension, bool header, std::uint8_t type = 0,
                           std::uint16_t param1 = 0, std::uint16_t param2 = 0)
{
    // The defaults leave type and parameters at zero, which is all a headerless case needs. Name
    // and extension are padded separately, to eight and three characters.
    zxMedia::TPlus3_File file;
    file.Name = name;
    file.Name.resize(8, ' ');
    file.Extension = extension;
    file.Extension.resize(3, ' ');
    file.HasHeader = header;
    file.HeaderType = type;
    file.Param1 = param1;
    file.Param2 = param2;
    return file;
}

struct Plus3TapCase {
    const char* label;
    zxMedia::TPlus3_File file;
    // How many bytes the file holds, set apart from the header's parameters so that a case can
    // make them disagree.
    std::size_t size;
    const char* tapeName;
    TapeHeaderFields fields;
};
void PrintTo(const Plus3TapCase& c, std::ostream* os) { *os << c.label; }

class Plus3TapTest : public ::testing::TestWithParam<Plus3TapCase> {};

// The PLUS3DOS header is a tape header already: its type and parameters go to the tape as they
// are, with the bytes the file holds as the length, and the data block is those bytes.
TEST_P(Plus3TapTest, TheHeaderBecomesTheTapeHeader)
{
    const Plus3TapCase& c = GetParam();
    const Bytes data = numbered(c.size, 9);
    Bytes tap;
    ASSERT_TRUE(extraction::Plus3FileTap(c.file, data, tap));
    expectTape(tap, c.tapeName, c.fields, data);
}

// A program length of 500 over 100 bytes is brought down to 100. Type 7 becomes Bytes and keeps
// param1, but its param2 gives way to 0x8000, whereas a real type 3 keeps even a zero. The
// extension joins the name only when all of it fits in ten characters: SCREEN.SCR just does, while
// ABCDEFG.BIN would be eleven and loses the whole extension with its dot.
INSTANTIATE_TEST_SUITE_P(
    Plus3, Plus3TapTest,
    ::testing::Values(
        Plus3TapCase{"Program", plus3("DISK", "", true, 0, 10, 80), 100, "DISK      ", {0, 100, 10, 80}},
        Plus3TapCase{"ProgramLengthPastItsBytes",
                     plus3("P", "BAS", true, 0, 0x8000, 500),
                     100,
                     "P.BAS     ",
                     {0, 100, 0x8000, 100}},
        Plus3TapCase{
            "Bytes", plus3("SCREEN", "SCR", true, 3, 16384, 32768), 6912, "SCREEN.SCR", {3, 6912, 16384, 32768}},
        Plus3TapCase{
            "NumberArray", plus3("NUMBERS", "", true, 1, 0x8100, 32768), 50, "NUMBERS   ", {1, 50, 0x8100, 32768}},
        Plus3TapCase{"CharacterArray",
                     plus3("LETTERS", "DAT", true, 2, 0xC300, 32768),
                     20,
                     "LETTERS   ",
                     {2, 20, 0xC300, 32768}},
        Plus3TapCase{"NoTapeType", plus3("ODD", "", true, 7, 1234, 5678), 10, "ODD       ", {3, 10, 1234, 0x8000}},
        Plus3TapCase{"Headerless", plus3("NOTES", "TXT", false), 1000, "NOTES.TXT ", {3, 1000, 0, 0x8000}},
        Plus3TapCase{"ElevenCharacters", plus3("ABCDEFG", "BIN", false), 1, "ABCDEFG   ", {3, 1, 0, 0x8000}},
        Plus3TapCase{"TwelveCharacters", plus3("ABCDEFGH", "BIN", true, 3, 0, 0), 1, "ABCDEFGH  ", {3, 1, 0, 0}}),
    [](const ::testing::TestParamInfo<Plus3TapCase>& p) { return p.param.label; });

TEST(Plus3FileTap, MoreThanATapeBlockHoldsMakesNoTape)
{
    Bytes tap;
    // The block's length word has 16 bits and counts flag and checksum, so 65533 + 2 = 65535 is
    // the most it can say; one byte more would wrap to 0.
    EXPECT_TRUE(extraction::Plus3FileTap(plus3("BIG", "", false), numbered(65533), tap));
    // The header block takes 2 length bytes and 19 of its own, so the data block's length word
    // begins at 21.
    EXPECT_EQ(wordAt(tap, 21), 65535) << "the data block's length word, flag and checksum counted";
    EXPECT_FALSE(extraction::Plus3FileTap(plus3("BIG", "", false), numbered(65534), tap));
}

// Hobeta of a +3 file is the TR-DOS file of the same tape file, named by the +3 name alone.
TEST(TrDosFileFromPlus3, FollowsTheTapeConventionUnderThePlus3Name)
{
    const Bytes program = numbered(100, 1);
    extraction::TrDosFile file;
    ASSERT_TRUE(extraction::TrDosFileFromPlus3(plus3("GAMELOAD", "BAS", true, 0, 20, 80), program, file));
    EXPECT_EQ(file.entry.Name, "GAMELOAD");
    EXPECT_FALSE(file.nameCut) << "the extension has no place in a TR-DOS name, and cuts nothing of it";
    EXPECT_EQ(file.entry.FileType, 'B');
    EXPECT_EQ(file.entry.Start, 100);
    EXPECT_EQ(file.entry.Length, 80);
    EXPECT_EQ(file.data, cat(program, {0x80, 0xAA, 20, 0}));

    // A file without a header has no start to give, so it becomes code at 0.
    const struct {
        zxMedia::TPlus3_File file;
        char type;
        std::uint16_t start;
    } others[] = {
        {plus3("SCREEN", "SCR", true, 3, 16384, 32768), 'C', 16384},
        {plus3("NUMBERS", "", true, 1, 0x8100, 32768), 'D', 0x8100},
        {plus3("LETTERS", "", true, 2, 0xC300, 32768), 'D', 0xC300},
        {plus3("NOTES", "TXT", false), 'C', 0},
    };
    const Bytes data = numbered(600, 2);
    for (const auto& o : others) {
        SCOPED_TRACE(o.file.Name);
        // The object still holds the BASIC file or the case before, so each call must replace the
        // whole entry and data; a mark left over would show in the data.
        ASSERT_TRUE(extraction::TrDosFileFromPlus3(o.file, data, file));
        EXPECT_EQ(file.entry.Name, o.file.Name);
        EXPECT_EQ(file.entry.FileType, o.type);
        EXPECT_EQ(file.entry.Start, o.start);
        EXPECT_EQ(file.entry.Length, 600);
        // 600 bytes round up to three sectors, but the data stays at 600 bytes without padding.
        EXPECT_EQ(file.entry.SectorCount, 3);
        EXPECT_EQ(file.data, data);
    }
    // The limit of 255 sectors holds on this path too: 65281 bytes would need 256.
    EXPECT_FALSE(extraction::TrDosFileFromPlus3(plus3("BIG", "", false), numbered(65281), file));
}

} // namespace
