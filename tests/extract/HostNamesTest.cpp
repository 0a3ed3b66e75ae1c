// Host names from hostile ZX names: each name of the table gives the one expected, and every one
// of them is a single plain component that no file system refuses.
#include <gtest/gtest.h>

#include "HostNames.h"
#include "zxMedia.h"

namespace {

// The label becomes the last part of the test's name, so two cases may not share one and it holds
// letters and digits only.
struct NameCase {
    const char* label;
    std::string zxName; // the raw bytes
    std::uint8_t mediaType;
    std::string expected;
};
// GoogleTest finds this by argument lookup and prints the label for a failing case; without it the
// struct would be dumped as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class HostNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostNameTest, GivesASafeNameOfOneComponent)
{
    const NameCase& c = GetParam();
    // Two steps as in use: the raw bytes become display text by the rules of the medium, then that
    // text becomes a host name. The 7 shows up only when nothing usable is left, as in file_007.
    const std::string name = extraction::HostBaseName(zxMedia::ZxToDisplayText(c.zxName, c.mediaType), 7);
    EXPECT_EQ(name, c.expected);
    // The explicit length of 10 keeps the NUL in the set; built from the bare literal, the string
    // would end before it.
    EXPECT_EQ(name.find_first_of(std::string("/\\:*?\"<>|\0", 10)), std::string::npos);
    // The cast matters where char is signed: the UTF-8 byte E2 of the dagger would be negative
    // there and count as a control.
    for (const char ch : name)
        EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << "a control in " << name;
    // Fatal, because front() and back() of an empty string are undefined.
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name.front(), '.');
    EXPECT_NE(name.front(), '-');
    EXPECT_NE(name.back(), ' ');
    EXPECT_NE(name.back(), '.');
}

constexpr std::uint8_t kTape = zxMedia::mtTape;
constexpr std::uint8_t kDisk = zxMedia::mtDisk;

// In "../../etc/" the leading dot and each slash turn into an underscore while the inner dots
// stay, which gives "_._.._etc_".
INSTANTIATE_TEST_SUITE_P(
    Hostile, HostNameTest,
    ::testing::Values(
        NameCase{"ParentFoldersOnTape", "../../etc/", kTape, "_._.._etc_"},
        NameCase{"ParentFoldersOnDisk", "../../et", kDisk, "_._.._et"},
        NameCase{"AbsolutePath", "/etc/pass", kTape, "_etc_pass"}, NameCase{"Slash", "a/b", kDisk, "a_b"},
        NameCase{"Backslash", "a\\b", kDisk, "a_b"}, NameCase{"DriveColon", "C:x", kTape, "C_x"},
        NameCase{"RefusedByWindows", "a*?\"<>|b", kTape, "a______b"}, NameCase{"Con", "CON", kDisk, "CON_"},
        NameCase{"NulInLowerCaseWithExtension", "nul.txt", kTape, "nul_.txt"},
        NameCase{"Com1", "COM1    ", kDisk, "COM1_"}, NameCase{"Lpt9", "lpt9", kTape, "lpt9_"},
        NameCase{"ConsoleIsNoDevice", "CONSOLE", kTape, "CONSOLE"}, NameCase{"ComAloneIsNoDevice", "COM", kTape, "COM"},
        NameCase{"ErasedMarkOnDisk", "\x01game", kDisk, "\xE2\x80\xA0game"}, // the dagger
        NameCase{"ErasedMarkOnTapeIsDropped", "\x01game", kTape, "game"},
        NameCase{"ControlByte", "a\rb", kTape, "a\xE2\x80\xA2(13)b"}, // the bullet
        NameCase{"NulBytes", std::string(3, '\0'), kDisk, "\xE2\x80\xA2(0)\xE2\x80\xA2(0)\xE2\x80\xA2(0)"},
        NameCase{"TenSpaces", std::string(10, ' '), kTape, "file_007"}, NameCase{"OnlyDots", "...", kDisk, "file_007"},
        NameCase{"BecomesEmptyOnTape", "\x01\x01  ", kTape, "file_007"},
        NameCase{"LeadingDot", ".hidden", kTape, "_hidden"}, NameCase{"LeadingDash", "-rf", kTape, "_rf"},
        NameCase{"TrailingDotsAndSpaces", "name. . ", kTape, "name"},
        NameCase{"SpectrumCharacters", "a`b\x7F", kTape,
                 "a\xC2\xA7"
                 "b\xC2\xA9"}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return p.param.label; });

TEST(HostExtension, MakesTheTypeLetterSafeAndNeverEmpty)
{
    EXPECT_EQ(extraction::HostExtension(".$C"), ".$C");
    EXPECT_EQ(extraction::HostExtension(".$/"), ".$_");
    // With nothing, or just a space, after the dot, an underscore takes the place of the letter.
    EXPECT_EQ(extraction::HostExtension("."), "._");
    EXPECT_EQ(extraction::HostExtension(". "), "._");
    // A missing dot is put in front.
    EXPECT_EQ(extraction::HostExtension("tap"), ".tap");
}

// Equal names, whatever the case of their letters, get numbers before the extension; a number
// that another name already holds is passed over.
TEST(NameRegistry, EqualNamesGetNumbersBeforeTheExtension)
{
    extraction::NameRegistry names;
    EXPECT_EQ(names.unique("game", ".C"), "game.C");
    EXPECT_EQ(names.unique("game", ".C"), "game (2).C");
    // The comparison ignores case, but the name returned keeps the spelling asked for.
    EXPECT_EQ(names.unique("GAME", ".c"), "GAME (3).c");
    EXPECT_EQ(names.unique("game", ".B"), "game.B");
    EXPECT_EQ(names.unique("game (4)", ".C"), "game (4).C");
    // Number 4 went to the literal "game (4)" just before, so the count moves on to 5.
    EXPECT_EQ(names.unique("game", ".C"), "game (5).C");
    // "game (2)" is taken, and as a base of its own it starts counting at 2 again.
    EXPECT_EQ(names.unique("game (2)", ".C"), "game (2) (2).C");
}

// A million equal names cost a million steps, not a million squared.
TEST(NameRegistry, ManyEqualNamesTakeOneStepEach)
{
    extraction::NameRegistry names;
    std::string last;
    // The first call returns plain data.dat, so call n carries the number n and the last one
    // 100000.
    for (int i = 0; i < 100000; ++i)
        last = names.unique("data", ".dat");
    EXPECT_EQ(last, "data (100000).dat");
}

} // namespace
