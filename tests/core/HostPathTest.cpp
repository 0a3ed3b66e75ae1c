/*
 * Splits host paths under Windows and POSIX rules and compares each piece with a table of expected
 * values. One parameterized test runs for each row: it calls SplitHostPath for name, extension and
 * location, then calls the narrower helpers on the same input, so FileNamePart must agree with the
 * full split on the name. The rules come with the row rather than from the machine that runs the
 * test, so both systems are covered on either host.
 */
#include <gtest/gtest.h>

#include <string>

#include "HostPath.h"

using veltrane::PathRules;

namespace {

struct PathCase {
    const char* label;
    PathRules rules;
    std::string path;
    std::string name;
    std::string extension;
    std::string location;
    std::string folderPrefix;
    std::string lowerExtension;
};

// GoogleTest picks this overload up and prints the label for a failing row instead of a dump of
// the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.label; }

class HostPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostPathTest, SplitsByTheRulesOfItsSystem)
{
    const PathCase& c = GetParam();
    const veltrane::HostPathParts parts = veltrane::SplitHostPath(c.path, c.rules);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
    EXPECT_EQ(parts.location, c.location);
    EXPECT_EQ(veltrane::FileNamePart(c.path, c.rules), c.name);
    EXPECT_EQ(veltrane::FolderPrefix(c.path, c.rules), c.folderPrefix);
    EXPECT_EQ(veltrane::LowerExtension(c.path, c.rules), c.lowerExtension);
}

constexpr PathRules kWin = PathRules::Windows;
constexpr PathRules kPosix = PathRules::Posix;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, HostPathTest, ::testing::Values(
    PathCase{"WindowsFolder",        kWin, "C:\\SPECCY\\GAME.TRD", "GAME.TRD", ".TRD", "C:\\SPECCY", "C:\\SPECCY\\", ".trd"},
    PathCase{"WindowsDriveRoot",     kWin, "C:\\GAME.TRD", "GAME.TRD", ".TRD", "C:\\", "C:\\", ".trd"},
    PathCase{"WindowsDriveColon",    kWin, "C:GAME.Tap", "GAME.Tap", ".Tap", "C:", "C:", ".tap"},
    PathCase{"WindowsShare",         kWin, "\\\\srv\\zx\\A.B.TRD", "A.B.TRD", ".TRD", "\\\\srv\\zx", "\\\\srv\\zx\\", ".trd"},
    PathCase{"WindowsCurrentRoot",   kWin, "\\GAME.TRD", "GAME.TRD", ".TRD", "\\", "\\", ".trd"},
    PathCase{"WindowsForwardSlash",  kWin, "C:/zx/game.tap", "game.tap", ".tap", "C:/zx", "C:/zx/", ".tap"},
    PathCase{"WindowsDotInFolder",   kWin, "c:\\my.dir\\game", "game", "", "c:\\my.dir", "c:\\my.dir\\", ""},
    PathCase{"PosixFolder",          kPosix, "/home/zx/GAME.TRD", "GAME.TRD", ".TRD", "/home/zx", "/home/zx/", ".trd"},
    PathCase{"PosixRoot",            kPosix, "/GAME.TRD", "GAME.TRD", ".TRD", "/", "/", ".trd"},
    PathCase{"PosixColonInName",     kPosix, "/zx/C:GAME.TRD", "C:GAME.TRD", ".TRD", "/zx", "/zx/", ".trd"},
    PathCase{"PosixBackslashInName", kPosix, "/zx/a\\b.trd", "a\\b.trd", ".trd", "/zx", "/zx/", ".trd"},
    PathCase{"PosixDotInFolderOnly", kPosix, "/zx.d/game", "game", "", "/zx.d", "/zx.d/", ""},
    PathCase{"PosixNoFolder",        kPosix, "game.spc", "game.spc", ".spc", "", "", ".spc"},
    PathCase{"PosixTrailingDot",     kPosix, "/zx/game.", "game.", ".", "/zx", "/zx/", "."},
    PathCase{"OnlyAnExtension",      kPosix, ".tap", ".tap", ".tap", "", "", ".tap"},
    PathCase{"Empty",                kPosix, "", "", "", "", "", ""}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return std::string(p.param.label); });
// clang-format on

} // namespace
