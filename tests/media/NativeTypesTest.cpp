// The native-type rules and the ZX display text, each as one table of cases.
#include <map>
#include <string>

#include "MediaTestSupport.h"
#include "NativeTypes.h"

using namespace mediatest;

namespace {

// Runs the same table of catalogue entries through two parameterized tests: one compares the text
// given for the entry, the other the kind that goes with that text. A row becomes a catalogue
// entry in the fixture's medium, and the media type is set beside it, since the rules read both
// from there. The kind is not in the row but looked up from the expected text, so a new text needs
// an entry in that lookup too. A second, smaller table feeds raw bytes straight to the
// display-text function, and a last loop covers the whole byte range. Each case gets a fresh
// fixture, so entries never pile up.
struct NativeCase {
    // Also becomes the last part of the test's name through the lambda at the end of the table, so
    // it must be unique within the table and hold only letters, digits and underscores, or
    // GoogleTest refuses it.
    const char* label;
    // The raw type byte, since the table also needs values such as 0, 1 and 200. Letter case
    // counts: 'B' is a Basic file but 'b' is unknown, and start 38667 means Masm1 under 'a' and
    // nothing under 'A'.
    std::uint8_t type;
    // Padded with spaces. Position and padding matter to the rules: "  a.Txt " still ends in a
    // suffix once the trailing space is dropped, "txtfile " does not, and '$' counts only as the
    // very first byte, so " $game  " is not taken as toggled.
    std::string name; // 8 raw bytes
    // For plain code files the address picks the text at the edges the rows pin: up to 16383 is
    // ROM, 16384 to 22527 the screen, up to 23295 the attributes, and from 23296 on machine codes.
    // More specific rules come first, so 16384 with length 6912 is a screen image.
    std::uint16_t start;
    // Held apart from the sector count because rules compare the two. A length of 6912 away from
    // the known screen addresses gives only the guess with a question mark, and a text suffix in
    // the name wins over that guess but not over the screen at 16384.
    std::uint16_t length;
    // Sectors are 256 bytes, and the unused rest decides between the Basic texts. Two sectors hold
    // 512 bytes: length 258 leaves 254 and is a Program, length 257 leaves 255 and is a Monoblock.
    // A length of 1000 in one sector gives a negative rest and must still be a Program, so the
    // difference must not wrap round. The Magic rows sit on the same edge: 192 sectors are 49152
    // bytes, and 48897 leaves 255 and matches, while 48898 leaves 254 and does not.
    std::uint8_t sectors;
    // For an unknown type the byte appears between the brackets as display text, so byte 0 reads
    // \x95(0) there and byte 1 outside a disk leaves the brackets empty.
    const char* expected;
    // Last and with a default, so that rows may leave it out. It matters for type byte 1, which is
    // shown as \x86 on a disk and dropped on a tape.
    std::uint8_t mediaType = zxMedia::mtDisk;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct. Without it a failing case would be printed as a dump of the object's bytes.
void PrintTo(const NativeCase& c, std::ostream* os) { *os << c.label; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one MediaTest already has.
class NativeTypeTest : public MediaTest, public ::testing::WithParamInterface<NativeCase> {};

TEST_P(NativeTypeTest, Describes)
{
    const NativeCase& c = GetParam();
    // DescribeNativeType takes no media type of its own, so it has to be in the medium before the
    // call.
    info().MediaType = c.mediaType;
    // An unrelated entry takes index 0, so that a lookup that ignored its index would describe
    // this one instead of the case.
    catalogue().push_back({"other   ", 'C', 0, 0, 0, 0, 0});
    // Start and length are both 16-bit numbers, so swapping them would still compile. The last two
    // values, the entry's place on the disk, are the same for all rows.
    catalogue().push_back({c.name, c.type, c.start, c.length, c.sectors, 0, 1});
    EXPECT_EQ(zxMedia::DescribeNativeType(m_media, 1), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, NativeTypeTest, ::testing::Values(
    NativeCase{"BootAnyLength",          'B', "boot    ", 10, 12345, 1, "Auto-bootable file"},
    NativeCase{"BootAfterLeadingSpace",  'B', " boot   ", 10, 300, 2, "Auto-bootable file"},
    NativeCase{"BootInCapitals",         'B', "BOOT    ", 10, 300, 2, "Basic: Program"},
    NativeCase{"BasicSlack212",          'B', "prog    ", 10, 300, 2, "Basic: Program"},
    NativeCase{"BasicSlack312",          'B', "prog    ", 10, 200, 2, "Basic: Monoblock"},
    NativeCase{"BasicSlack254",          'B', "prog    ", 10, 258, 2, "Basic: Program"},
    NativeCase{"BasicSlack255",          'B', "prog    ", 10, 257, 2, "Basic: Monoblock"},
    NativeCase{"BasicLongerThanSectors", 'B', "prog    ", 10, 1000, 1, "Basic: Program"},
    NativeCase{"Screen",                 'C', "pic     ", 16384, 6912, 27, "Screen image"},
    NativeCase{"ScreenBeatsTxtName",     'C', "pic  txt", 16384, 6912, 27, "Screen image"},
    NativeCase{"ArtStudio2Screen",       'C', "pic     ", 8224, 6912, 27, "Art Studio 2.01 screen image"},
    NativeCase{"ArtStudio15Screen",      'C', "pic     ", 24320, 6912, 27, "Art Studio 1.5c screen image"},
    NativeCase{"ArtStudio2Font",         'C', "fnt1    ", 8224, 768, 3, "Art Studio 2.01 font"},
    NativeCase{"ArtStudio15Font",        'C', "fnt1    ", 31744, 768, 3, "Art Studio 1.5c font"},
    NativeCase{"ArtStudio2Scrapbook",    'C', "scrap   ", 8292, 1, 1, "Art Studio 2.01 scrapbook"},
    NativeCase{"Tasm2",                  'C', "src     ", 38750, 1, 1, "Tasm2 assembler program"},
    NativeCase{"Pasm2",                  'C', "src     ", 34649, 1, 1, "Pasm2 assembler program"},
    NativeCase{"Pasm3",                  'C', "src     ", 31151, 1, 1, "Pasm3 assembler program"},
    NativeCase{"ZxAsm3",                 'C', "src     ", 35151, 1, 1, "ZxAsm3 assembler program"},
    NativeCase{"MagicSp48",              'C', "game    ", 32768, 48000, 192, "Magic: Main file for sp48"},
    NativeCase{"MagicSp48IntToggled",    'C', "$game   ", 32768, 48000, 192, "Magic: Main file for sp48 / INT toggled"},
    NativeCase{"MagicSp48DollarNotFirst",'C', " $game  ", 32768, 48000, 192, "Magic: Main file for sp48"},
    NativeCase{"MagicSp48LongestLength", 'C', "game    ", 32768, 48897, 192, "Magic: Main file for sp48"},
    NativeCase{"MagicSp48TooLong",       'C', "$game   ", 32768, 48898, 192, "Machine codes"},
    NativeCase{"MagicSp48OtherSectors",  'C', "game    ", 32768, 48000, 191, "Machine codes"},
    NativeCase{"MagicWorkPage",          'C', "page    ", 49152, 16384, 64, "Magic: Work page for sp128"},
    NativeCase{"MagicLastPage",          'C', "page    ", 16640, 256, 1, "Magic: Last page for sp128"},
    NativeCase{"VirusSave",              'C', "save    ", 65366, 170, 1, "\"Virus\" save file"},
    NativeCase{"Virus2Save",             'C', "save    ", 65361, 175, 1, "\"Virus II\" save file"},
    NativeCase{"TxtSuffix",              'C', "readmTXT", 32768, 100, 1, "Text file"},
    NativeCase{"TxtSuffixMixedCase",     'C', "  a.Txt ", 32768, 100, 1, "Text file"},
    NativeCase{"TxtBeatsScreenGuess",    'C', "scr.txt ", 30000, 6912, 27, "Text file"},
    NativeCase{"FntSuffix",              'C', "big.fnt ", 32768, 100, 1, "Font file"},
    NativeCase{"HlpSuffix",              'C', "game.hlp", 32768, 100, 1, "Help file"},
    NativeCase{"AsmSuffix",              'C', "main.asm", 32768, 100, 1, "Asssembler file"},
    NativeCase{"TextSuffix",             'C', "myTEXT  ", 32768, 100, 1, "Text file"},
    NativeCase{"FontSuffix",             'C', "bigfont ", 32768, 100, 1, "Font file"},
    NativeCase{"HelpSuffix",             'C', "gethelp ", 32768, 100, 1, "Help file"},
    NativeCase{"TwoLetterNameIsWhole",   'C', "tx      ", 32768, 100, 1, "Machine codes"},
    NativeCase{"SuffixNotAtTheEnd",      'C', "txtfile ", 32768, 100, 1, "Machine codes"},
    NativeCase{"ScreenGuess",            'C', "pic     ", 30000, 6912, 27, "Codes: Screen image ?"},
    NativeCase{"FontGuess",              'C', "chars   ", 30000, 768, 3, "Codes: Fonts bitmap ?"},
    NativeCase{"LoadsIntoRom",           'C', "low     ", 0, 100, 1, "Codes: Loads into ROM !"},
    NativeCase{"LoadsIntoRomTop",        'C', "low     ", 16383, 100, 1, "Codes: Loads into ROM !"},
    NativeCase{"LoadsIntoScreen",        'C', "low     ", 16384, 100, 1, "Codes: Loads into screen"},
    NativeCase{"LoadsIntoScreenTop",     'C', "low     ", 22527, 100, 1, "Codes: Loads into screen"},
    NativeCase{"LoadsIntoAttributes",    'C', "low     ", 23000, 100, 1, "Codes: Loads into attributes"},
    NativeCase{"LoadsIntoAttributesTop", 'C', "low     ", 23295, 100, 1, "Codes: Loads into attributes"},
    NativeCase{"MachineCodes",           'C', "prog    ", 23296, 100, 1, "Machine codes"},
    NativeCase{"MachineCodesHigh",       'C', "prog    ", 32768, 100, 1, "Machine codes"},
    NativeCase{"DataArray",              'D', "arr     ", 0, 10, 1, "Data: Array"},
    NativeCase{"StreamRecord",           '#', "str     ", 0, 10, 1, "Data: Stream record"},
    NativeCase{"Alasm3",                 'H', "src     ", 0, 10, 1, "Alasm3 assembler program"},
    NativeCase{"HOtherStart",            'H', "src     ", 1, 10, 1, "Unknown file type [H]"},
    NativeCase{"Masm1",                  'a', "src     ", 38667, 10, 1, "Masm1 assembler program"},
    NativeCase{"Tasm3",                  'A', "src     ", 39221, 10, 1, "Tasm3 assembler program"},
    NativeCase{"Tasm4",                  'A', "src     ", 40872, 10, 1, "Tasm4 assembler program"},
    NativeCase{"CapitalANotMasm1",       'A', "src     ", 38667, 10, 1, "Unknown file type [A]"},
    NativeCase{"AscInstrument",          'I', "ins     ", 63616, 1920, 8, "ASC Sound Master instrument"},
    NativeCase{"SuperSonicInstrument",   'I', "ins     ", 49152, 128, 1, "Super Sonic instrument"},
    NativeCase{"InstrumentWrongLength",  'I', "ins     ", 49152, 129, 1, "Unknown file type [I]"},
    NativeCase{"SoundTrackerSong",       'S', "song    ", 25000, 10, 1, "Sound Tracker song"},
    NativeCase{"AscSong",                'S', "song    ", 49152, 10, 1, "ASC Sound Master song"},
    NativeCase{"SOtherStart",            'S', "song    ", 1, 10, 1, "Unknown file type [S]"},
    NativeCase{"DigitalMusic",           's', "smp     ", 5000, 5000, 20, "Digital Music instrument"},
    NativeCase{"DigitalMusicMismatch",   's', "smp     ", 5000, 5001, 20, "Unknown file type [s]"},
    NativeCase{"SoundTrackerPro",        'F', "song    ", 25000, 10, 1, "Sound Tracker Pro song"},
    NativeCase{"SuperSonicSong",         'M', "song    ", 49152, 10, 1, "Super Sonic song"},
    NativeCase{"MusicDesign",            'M', "song    ", 38905, 10, 1, "Music Design song"},
    NativeCase{"SoundTracker3Comments",  'L', "text    ", 52739, 10, 1, "Sound Tracker 3.0 comments"},
    NativeCase{"ZxWord",                 'W', "doc     ", 1, 10, 1, "ZX-Word text file"},
    NativeCase{"ZxPcx",                  'X', "img     ", 38912, 10, 1, "ZX PCX image"},
    NativeCase{"ZxZip",                  'Z', "arc     ", 20553, 10, 1, "ZX ZIP 1.02 archive"},
    NativeCase{"Regeners",               'R', "save    ", 40000, 10, 1, "Codes: \"Regeners\" save file"},
    NativeCase{"LowerCaseB",             'b', "boot    ", 10, 300, 2, "Unknown file type [b]"},
    NativeCase{"LowerCaseC",             'c', "pic     ", 16384, 6912, 27, "Unknown file type [c]"},
    NativeCase{"TypeByteZero",           0, "x       ", 0, 0, 0, "Unknown file type [\x95(0)]"},
    NativeCase{"TypeByteOneOnDisk",      1, "x       ", 0, 0, 0, "Unknown file type [\x86]"},
    NativeCase{"TypeByteOneElsewhere",   1, "x       ", 0, 0, 0, "Unknown file type []", zxMedia::mtTape},
    NativeCase{"TypeByte96",             96, "x       ", 0, 0, 0, "Unknown file type [\xA7]"},
    NativeCase{"TypeByte200",            200, "x       ", 0, 0, 0, "Unknown file type [\x95(200)]"}),
    [](const ::testing::TestParamInfo<NativeCase>& p) { return std::string(p.param.label); });
// clang-format on

// The kind that each text goes with, for the views and whatever else chooses by kind.
zxMedia::NativeKind kindOfText(const std::string& text)
{
    using K = zxMedia::NativeKind;
    // Built once, on the first call, and shared by the cases after it. The keys are complete texts
    // and must match the table's expected column to the letter. Several texts may share a kind,
    // but guesses made from the length alone have kinds of their own: "Screen image" is Screen,
    // "Codes: Screen image ?" is ScreenByLength.
    static const std::map<std::string, K> kinds = {
        {"Auto-bootable file", K::AutoBootBasic},
        {"Basic: Program", K::BasicProgram},
        {"Basic: Monoblock", K::BasicMonoblock},
        {"Screen image", K::Screen},
        {"Art Studio 2.01 screen image", K::Screen},
        {"Art Studio 1.5c screen image", K::Screen},
        {"Codes: Screen image ?", K::ScreenByLength},
        {"Art Studio 2.01 font", K::Font},
        {"Art Studio 1.5c font", K::Font},
        {"Font file", K::Font},
        {"Codes: Fonts bitmap ?", K::FontByLength},
        {"Art Studio 2.01 scrapbook", K::Scrapbook},
        {"Tasm2 assembler program", K::AssemblerSource},
        {"Pasm2 assembler program", K::AssemblerSource},
        {"Pasm3 assembler program", K::AssemblerSource},
        {"ZxAsm3 assembler program", K::AssemblerSource},
        {"Alasm3 assembler program", K::AssemblerSource},
        {"Masm1 assembler program", K::AssemblerSource},
        {"Tasm3 assembler program", K::AssemblerSource},
        {"Tasm4 assembler program", K::AssemblerSource},
        {"Asssembler file", K::AssemblerSource},
        {"Text file", K::Text},
        {"ZX-Word text file", K::ZxWordText},
        {"Help file", K::Help},
        {"Magic: Main file for sp48", K::SnapshotPart},
        {"Magic: Main file for sp48 / INT toggled", K::SnapshotPart},
        {"Magic: Work page for sp128", K::SnapshotPart},
        {"Magic: Last page for sp128", K::SnapshotPart},
        {"\"Virus\" save file", K::SaveFile},
        {"\"Virus II\" save file", K::SaveFile},
        {"Codes: \"Regeners\" save file", K::SaveFile},
        {"ASC Sound Master instrument", K::Music},
        {"Super Sonic instrument", K::Music},
        {"Sound Tracker song", K::Music},
        {"ASC Sound Master song", K::Music},
        {"Digital Music instrument", K::Music},
        {"Sound Tracker Pro song", K::Music},
        {"Super Sonic song", K::Music},
        {"Music Design song", K::Music},
        {"Sound Tracker 3.0 comments", K::Music},
        {"ZX PCX image", K::PcxImage},
        {"ZX ZIP 1.02 archive", K::Archive},
        {"Machine codes", K::MachineCode},
        {"Codes: Loads into ROM !", K::MachineCode},
        {"Codes: Loads into screen", K::MachineCode},
        {"Codes: Loads into attributes", K::MachineCode},
        {"Data: Array", K::DataArray},
        {"Data: Stream record", K::StreamRecord},
    };
    const auto found = kinds.find(text);
    if (found != kinds.end())
        return found->second;
    // Unknown types carry their byte in the text, as in "Unknown file type [H]", so they are told
    // by their beginning; searching back from position 0 can match only there. A text that is
    // neither in the map nor of this form gives None, so a row whose text was forgotten above
    // fails instead of passing unnoticed.
    return text.rfind("Unknown file type [", 0) == 0 ? K::Unknown : K::None;
}

// Each rule gives its kind with its text, and the text is the one DescribeNativeType gives.
TEST_P(NativeTypeTest, KindGoesWithTheText)
{
    // The instantiation above serves this test as well, since GoogleTest joins tests and tables
    // only when it starts up, whatever their order in the source.
    const NativeCase& c = GetParam();
    info().MediaType = c.mediaType;
    // Here the case is the only entry and so has index 0.
    catalogue().push_back({c.name, c.type, c.start, c.length, c.sectors, 0, 1});
    const zxMedia::NativeType type = zxMedia::DescribeNativeFile(m_media, 0);
    EXPECT_EQ(type.text, zxMedia::DescribeNativeType(m_media, 0));
    // The kind is looked up from the row's text, not from type.text, so a wrong text cannot bring
    // along a matching wrong kind.
    EXPECT_EQ(type.kind, kindOfText(c.expected)) << c.expected;
}

// Nothing is added to the catalogue, so index 0 is already one past its end. Both functions must
// answer that with an empty result rather than read an entry.
TEST_F(MediaTest, NativeTypeOutsideTheCatalogueIsEmpty)
{
    EXPECT_EQ(zxMedia::DescribeNativeType(m_media, 0), "");
    EXPECT_EQ(zxMedia::DescribeNativeFile(m_media, 0).kind, zxMedia::NativeKind::None);
}

struct TextCase {
    const char* label;
    // A std::string because the bytes may include zeros. Such a row must give the length, as
    // TwoNuls does, since a bare literal would end at its first zero.
    std::string bytes;
    // Decides what byte 1 becomes: \x86 on a disk, nothing on a tape or with type 0. The other
    // bytes in the table do not depend on it.
    std::uint8_t mediaType;
    // A hex escape takes in as many hex digits as follow, so text after one may need a literal of
    // its own: "A\xA7" "B" is three characters, while \xA7B would be read as one escape.
    std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

// The function under test gets its media type as an argument, so these cases leave the fixture's
// medium alone.
class ZxTextTest : public MediaTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ZxTextTest, Renders)
{
    EXPECT_EQ(zxMedia::ZxToDisplayText(GetParam().bytes, GetParam().mediaType), GetParam().expected);
}

const std::uint8_t disk = zxMedia::mtDisk;
const std::uint8_t tape = zxMedia::mtTape;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bytes, ZxTextTest, ::testing::Values(
    TextCase{"Empty",              "", disk, ""},
    TextCase{"ErasedNameOnDisk",   "\x01GAME   ", disk, "\x86GAME   "},
    TextCase{"SameBytesOnTape",    "\x01GAME   ", tape, "GAME   "},
    TextCase{"MarkBeforeAnyImage", "\x01X", 0, "X"},
    TextCase{"TwoNuls",            std::string("\0\0", 2), disk, "\x95(0)\x95(0)"},
    TextCase{"Byte2",              "\x02", disk, "\x95(2)"},
    TextCase{"Byte31",             "\x1f", tape, "\x95(31)"},
    TextCase{"CrLfStayVisible",    "\r\n", disk, "\x95(13)\x95(10)"},
    TextCase{"SpaceAndPrintables", " !&_az{~", disk, " !&_az{~"},
    TextCase{"PoundPlace",         "A`B", disk, "A\xA7" "B"},
    TextCase{"Copyright",          "\x7f", tape, "\xA9"},
    TextCase{"Byte128",            "\x80", disk, "\x95(128)"},
    TextCase{"Byte255",            "\xff", tape, "\x95(255)"},
    TextCase{"TrailingSpacesKept", "ab  ", disk, "ab  "}),
    [](const ::testing::TestParamInfo<TextCase>& p) { return std::string(p.param.label); });
// clang-format on

TEST_F(MediaTest, EveryByteHasAVisibleText)
{
    // An int, because an 8-bit counter would wrap from 255 to 0 and never reach 256.
    for (int b = 0; b < 256; ++b) {
        // The count of 1 makes byte 0 a string of one byte, not an empty one. The disk type is
        // needed: on a tape byte 1 gives no text, and the check below would fail.
        const std::string text = zxMedia::ZxToDisplayText(std::string(1, static_cast<char>(b)), zxMedia::mtDisk);
        ASSERT_FALSE(text.empty()) << b;
        // Compared as unsigned, since where char is signed a mark such as \x95 is negative and
        // would look like a control byte.
        for (const char c : text)
            EXPECT_GE(static_cast<unsigned char>(c), 32u) << "control byte from " << b;
    }
}

} // namespace
