// The seven settings values: their names and raw little-endian bytes, their defaults, and the
// rule that a value read with any other size than its own takes its default alone.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WindowSettings.h"

using Unit1::SettingBytes;
using Unit1::TWindowBounds;
using Unit1::TWindowSettings;

namespace {

// A key held in memory that remembers the order in which values were asked for.
class MemoryKey : public Unit1::SettingsStore {
public:
    bool openKey() override { return true; }
    bool readValue(const std::string& name, SettingBytes& bytes) override
    {
        // The name is noted before the lookup, so values that are missing are listed too. The test
        // of the empty key needs this to see the whole loading order.
        asked.push_back(name);
        const auto found = values.find(name);
        // A missing value leaves the caller's bytes as they were.
        if (found == values.end())
            return false;
        bytes = found->second;
        return true;
    }
    bool writeValue(const std::string& name, const SettingBytes& bytes) override
    {
        values[name] = bytes;
        return true;
    }
    bool closeKey() override { return true; }
    std::string errorText() const override { return {}; }

    std::map<std::string, SettingBytes> values;
    std::vector<std::string> asked;
};

// Every value away from its default, with bytes that show a wrong byte order or a lost sign.
TWindowSettings unusualSettings()
{
    TWindowSettings settings;
    settings.WindowState = 2;
    // -47 shows a lost sign, and 0x01020304 has four different bytes, so any swap of them shows.
    settings.WindowBounds = {-47, 0x01020304, 595, 424};
    settings.GridLines = 1;
    // The first and last widths differ from their neighbours, so the encoding test can check both
    // ends of the array.
    settings.View.ColumnWidths = {-2, 0x12345678, 65, 65, 65, 65, 100, 200, 70, 70, 70, 7};
    settings.View.ShowErased = 0;
    settings.View.ShowTapeHeaderSizes = 1;
    settings.View.SortType = 0x0106;
    return settings;
}

// The bytes come from the real encoder, so the tests that read them back catch a mismatch between
// encoder and decoder. A mistake made alike in both is caught only by the test that spells the
// bytes out.
void storeAll(MemoryKey& key, const TWindowSettings& settings)
{
    for (const auto& value : Unit1::EncodeSettings(settings))
        key.writeValue(value.Name, value.Bytes);
}

// Compares field by field and carries on after a difference, so one run reports every field that
// is wrong. A field added to the settings has to be added here as well, or the tests that use this
// helper will not notice it.
void expectSame(const TWindowSettings& a, const TWindowSettings& b)
{
    EXPECT_EQ(a.WindowState, b.WindowState);
    EXPECT_EQ(a.WindowBounds, b.WindowBounds);
    EXPECT_EQ(a.GridLines, b.GridLines);
    EXPECT_EQ(a.View.ColumnWidths, b.View.ColumnWidths);
    EXPECT_EQ(a.View.ShowErased, b.View.ShowErased);
    EXPECT_EQ(a.View.ShowTapeHeaderSizes, b.View.ShowTapeHeaderSizes);
    EXPECT_EQ(a.View.SortType, b.View.SortType);
}

// Centred on this screen, the window starts at (1024 - 595) / 2 = 214 and (768 - 424) / 2 = 172,
// the figures that the test of the empty key expects.
const TWindowBounds kScreenDefault = Unit1::DefaultWindowBounds(1024, 768);

} // namespace

TEST(WindowSettings, EncodesEachValueUnderItsNameInLittleEndianBytesInWritingOrder)
{
    const auto values = Unit1::EncodeSettings(unusualSettings());
    // The checks below index into the list, so a wrong count has to stop the test here.
    ASSERT_EQ(values.size(), 7u);
    const std::vector<std::string> names{"WindowState",
                                         "WindowPosition",
                                         "ListView1.GridLines",
                                         "ListView1.Columns.Width",
                                         "Options.flag_ShowErased",
                                         "Options.flag_ShowTapeHeaderSizes",
                                         "Options.flag_SortType"};
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(values[i].Name, names[i]);
    EXPECT_EQ(values[0].Bytes, SettingBytes{2});
    // Four 32-bit numbers: left, top, width and height. -47 is 0xFFFFFFD1 and is stored from D1
    // upward; 595 is 0x0253 and 424 is 0x01A8.
    EXPECT_EQ(values[1].Bytes, (SettingBytes{0xD1, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x53, 0x02, 0x00, 0x00,
                                             0xA8, 0x01, 0x00, 0x00}));
    EXPECT_EQ(values[2].Bytes, SettingBytes{1});
    // Twelve widths of 4 bytes each. The size is asserted because the slices below would otherwise
    // run outside the bytes.
    ASSERT_EQ(values[3].Bytes.size(), 48u);
    EXPECT_EQ(SettingBytes(values[3].Bytes.begin(), values[3].Bytes.begin() + 8),
              (SettingBytes{0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(SettingBytes(values[3].Bytes.end() - 4, values[3].Bytes.end()), (SettingBytes{7, 0, 0, 0}));
    EXPECT_EQ(values[4].Bytes, SettingBytes{0});
    EXPECT_EQ(values[5].Bytes, SettingBytes{1});
    EXPECT_EQ(values[6].Bytes, (SettingBytes{0x06, 0x01}));
}

TEST(WindowSettings, WhatIsWrittenReadsBackTheSame)
{
    MemoryKey key;
    storeAll(key, unusualSettings());
    expectSame(Unit1::DecodeSettings(key, kScreenDefault), unusualSettings());
}

// Nothing is stored, so each field must come from its default. The bounds are the exception among
// the defaults: they depend on the screen and are handed to the decoder by the caller. The loading
// order also differs from the writing order, as the position is read before the state.
TEST(WindowSettings, AnEmptyKeyGivesTheFirstRunDefaults)
{
    MemoryKey key;
    const TWindowSettings settings = Unit1::DecodeSettings(key, kScreenDefault);
    EXPECT_EQ(settings.WindowState, 0);
    EXPECT_EQ(settings.WindowBounds, (TWindowBounds{214, 172, 595, 424}));
    EXPECT_EQ(settings.GridLines, 0);
    EXPECT_EQ(settings.View.ColumnWidths,
              (std::array<std::int32_t, 12>{100, 200, 65, 65, 65, 65, 100, 200, 70, 70, 70, 50}));
    EXPECT_EQ(settings.View.ShowErased, 1);
    EXPECT_EQ(settings.View.ShowTapeHeaderSizes, 0);
    EXPECT_EQ(settings.View.SortType, 0x0001);
    // Read in the order of loading.
    EXPECT_EQ(key.asked, (std::vector<std::string>{"WindowPosition", "WindowState", "ListView1.GridLines",
                                                   "ListView1.Columns.Width", "Options.flag_ShowErased",
                                                   "Options.flag_ShowTapeHeaderSizes", "Options.flag_SortType"}));
}

// One value stored with a size other than its own: it alone takes its default, whole.
struct WrongSize {
    const char* name;
    std::size_t size;
};

class WrongSizeTest : public ::testing::TestWithParam<WrongSize> {};

// Stores a full set of unusual values, replaces one with bytes of the wrong size, and expects the
// other six to survive. The expected settings are built by putting the default back into that one
// field.
TEST_P(WrongSizeTest, TakesTheDefaultOfThatValueOnly)
{
    const WrongSize c = GetParam();
    MemoryKey key;
    storeAll(key, unusualSettings());
    // The filler 0x5A matches neither the stored values nor the defaults, so a decoder that used
    // part of these bytes would be noticed.
    key.values[c.name] = SettingBytes(c.size, 0x5A);

    const TWindowSettings read = Unit1::DecodeSettings(key, kScreenDefault);
    TWindowSettings expected = unusualSettings();
    // Supplies the defaults that do not depend on the screen; the bounds take kScreenDefault
    // instead.
    const TWindowSettings defaults;
    const std::string name = c.name;
    // The last branch takes any name not listed above it as the sort type, so a new setting needs
    // its own branch before it.
    if (name == "WindowState")
        expected.WindowState = defaults.WindowState;
    else if (name == "WindowPosition")
        expected.WindowBounds = kScreenDefault;
    else if (name == "ListView1.GridLines")
        expected.GridLines = defaults.GridLines;
    else if (name == "ListView1.Columns.Width")
        expected.View.ColumnWidths = defaults.View.ColumnWidths;
    else if (name == "Options.flag_ShowErased")
        expected.View.ShowErased = defaults.View.ShowErased;
    else if (name == "Options.flag_ShowTapeHeaderSizes")
        expected.View.ShowTapeHeaderSizes = defaults.View.ShowTapeHeaderSizes;
    else
        expected.View.SortType = defaults.View.SortType;
    expectSame(read, expected);
}

// The right sizes are 1 byte for the state and the flags, 16 for the position, 48 for the widths
// and 2 for the sort type. The cases go under and over these, including no bytes at all and sizes
// that still hold whole numbers: 8 bytes are two coordinates, 24 are six widths and 52 are
// thirteen.
INSTANTIATE_TEST_SUITE_P(
    EveryValue, WrongSizeTest,
    ::testing::Values(WrongSize{"WindowState", 0}, WrongSize{"WindowState", 2}, WrongSize{"WindowPosition", 8},
                      WrongSize{"WindowPosition", 15}, WrongSize{"WindowPosition", 17},
                      WrongSize{"ListView1.GridLines", 4}, WrongSize{"ListView1.Columns.Width", 24},
                      WrongSize{"ListView1.Columns.Width", 52}, WrongSize{"Options.flag_ShowErased", 2},
                      WrongSize{"Options.flag_ShowTapeHeaderSizes", 0}, WrongSize{"Options.flag_SortType", 1},
                      WrongSize{"Options.flag_SortType", 4}));

TEST(WindowSettings, ReadSettingValueFillsTheBufferOnlyForTheExactSize)
{
    MemoryKey key;
    key.values["two"] = {0x34, 0x12};
    std::uint8_t buffer[3] = {0xEE, 0xEE, 0xEE};
    // Two bytes are stored, so asking for 3 must not give a partial read, and asking for 1 must
    // not give a shortened one.
    EXPECT_FALSE(Unit1::ReadSettingValue(key, "two", buffer, 3));
    EXPECT_FALSE(Unit1::ReadSettingValue(key, "two", buffer, 1));
    EXPECT_FALSE(Unit1::ReadSettingValue(key, "missing", buffer, 2));
    // The refused reads must leave the buffer alone, so that a default already placed in it
    // survives.
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_TRUE(Unit1::ReadSettingValue(key, "two", buffer, 2));
    EXPECT_EQ(buffer[0], 0x34);
    EXPECT_EQ(buffer[1], 0x12);
    // The third byte is a guard: a successful read of 2 must not write beyond them.
    EXPECT_EQ(buffer[2], 0xEE);
}

// The default window is centred; an odd remainder is halved toward zero, also off a small screen.
struct ScreenCase {
    std::int32_t width, height, left, top;
};

class DefaultBoundsTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(DefaultBoundsTest, CentresTheDefaultSize)
{
    const ScreenCase c = GetParam();
    EXPECT_EQ(Unit1::DefaultWindowBounds(c.width, c.height), (TWindowBounds{c.left, c.top, 595, 424}));
}

// For 1920 x 1080, 1325 / 2 gives 662 and 656 / 2 gives 328. On 500 x 400 the differences are -95
// and -24, which give -47 and -12; rounding down would give -48. The last three cases sit around
// zero: differences of 1 and -1 both give 0, while -2 and -3 both give -1.
INSTANTIATE_TEST_SUITE_P(Screens, DefaultBoundsTest,
                         ::testing::Values(ScreenCase{1920, 1080, 662, 328}, ScreenCase{500, 400, -47, -12},
                                           ScreenCase{596, 425, 0, 0}, ScreenCase{594, 423, 0, 0},
                                           ScreenCase{593, 421, -1, -1}));

// Stored bounds against the screens: a window on a screen, even in part, stays where it was; one
// on no screen comes to the primary screen's centre with its size where it fits.
struct PlacementCase {
    // Becomes part of the test's name, so it must be unique in its list and made of letters and
    // digits only.
    const char* label;
    TWindowBounds stored;
    TWindowBounds applied;
};

// GoogleTest finds this overload through the argument's type, so it must stay in the same
// namespace as the struct. Failures then show the label instead of the raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.label; }

class ReachableBoundsTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ReachableBoundsTest, KeepsWhatShowsAndBringsBackWhatCannot)
{
    // A 1920 x 1080 primary screen with a 1280 x 1024 one to its right.
    const Unit1::TScreenArea primary{0, 0, 1920, 1080};
    const std::vector<Unit1::TScreenArea> screens{primary, {1920, 0, 1280, 1024}};
    // The last two arguments are the minimum width and height. They count when deciding whether
    // the window reaches a screen, and as the smallest size when it has to be moved.
    EXPECT_EQ(Unit1::ReachableBounds(GetParam().stored, screens, primary, 300, 200), GetParam().applied);
}

// "ReachedByTheMinimumSize" ends at -150 with its stored width, but at -250 + 300 = 50 with the
// minimum one, so it stays and even keeps its stored size. Edges are exclusive: -595 + 595 = 0
// only touches the screen, and top 1024 is the first row below the second one. A window brought
// back is clamped first and centred afterwards: 2500 x 900 becomes 1920 x 900 at (0, 90), and 100
// x 50 becomes 300 x 200 at (810, 440). In the overflow case left + width does not fit in 32 bits,
// so the edges need a wider type.
INSTANTIATE_TEST_SUITE_P(
    Placements, ReachableBoundsTest,
    ::testing::Values(
        PlacementCase{"OnThePrimaryScreen", {100, 100, 595, 424}, {100, 100, 595, 424}},
        PlacementCase{"OnTheSecondScreen", {2000, 500, 595, 424}, {2000, 500, 595, 424}},
        PlacementCase{"PartlyOffTheLeftEdge", {-500, 100, 595, 424}, {-500, 100, 595, 424}},
        PlacementCase{"PartlyBelowTheSecondScreen", {2000, 1000, 595, 424}, {2000, 1000, 595, 424}},
        // Only the minimum width reaches the screen: it is what the window will have.
        PlacementCase{"ReachedByTheMinimumSize", {-250, 100, 100, 50}, {-250, 100, 100, 50}},
        PlacementCase{"LeftOfEveryScreen", {-3000, 100, 595, 424}, {662, 328, 595, 424}},
        PlacementCase{"BelowTheSecondScreenOnly", {2000, 1024, 595, 424}, {662, 328, 595, 424}},
        PlacementCase{"FarAwayAndTooLarge", {5000, 5000, 2500, 900}, {0, 90, 1920, 900}},
        PlacementCase{"TooSmallAndAway", {-3000, 5000, 100, 50}, {810, 440, 300, 200}},
        PlacementCase{"EdgesThatWouldOverflow", {2147483000, 2147483000, 2147483647, 2147483647}, {0, 0, 1920, 1080}},
        PlacementCase{"JustTouchingIsNotOnTheScreen", {-595, 0, 595, 424}, {662, 328, 595, 424}}),
    [](const ::testing::TestParamInfo<PlacementCase>& p) { return std::string(p.param.label); });

// With an empty list there is nowhere to bring the window, so bounds that look out of reach must
// come back unchanged, not centred on an empty primary area.
TEST(ReachableBounds, WithNoScreenKnownTheStoredBoundsStay)
{
    const TWindowBounds stored{-3000, -3000, 595, 424};
    EXPECT_EQ(Unit1::ReachableBounds(stored, {}, {}, 300, 200), stored);
}

// A window larger than its screen's available area fits it, frame included, in each direction in
// which it is too large; in the other it stays as it was, even partly off the area.
struct FitCase {
    const char* label;
    TWindowBounds bounds;
    TWindowBounds fitted;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.label; }

class FitIntoAreaTest : public ::testing::TestWithParam<FitCase> {};

// Bounds describe the window without its frame. What is left for it in this area is 1920 - 4 - 4 =
// 1912 wide and 1050 - 24 - 4 = 1022 high, starting at (0 + 4, 30 + 24) = (4, 54).
TEST_P(FitIntoAreaTest, FitsWhatIsTooLargeFrameIncluded)
{
    // A 1920 x 1080 screen whose panel takes its top 30 pixels; a frame of 4, with a title of 24.
    const Unit1::TScreenArea area{0, 30, 1920, 1050};
    const Unit1::TFrameMargins frame{4, 24, 4, 4};
    EXPECT_EQ(Unit1::FitIntoArea(GetParam().bounds, area, frame, 300, 200), GetParam().fitted);
}

// A width of 1912 just fits, while 1913 is one too many and is cut. Each direction is handled
// alone: "TooHighOnly" gets top 54 and height 1022 but keeps left 300 and width 800. Being partly
// outside is no reason to move a window that is small enough. The overflow case again needs edges
// computed in more than 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Windows, FitIntoAreaTest,
    ::testing::Values(
        FitCase{"FitsAsItIs", {100, 100, 595, 424}, {100, 100, 595, 424}},
        FitCase{"PartlyOffTheAreaButNotTooLarge", {-200, 900, 595, 424}, {-200, 900, 595, 424}},
        FitCase{"FrameAndAllJustFit", {4, 54, 1912, 1022}, {4, 54, 1912, 1022}},
        FitCase{"TheFrameMakesItTooWide", {4, 54, 1913, 400}, {4, 54, 1912, 400}},
        FitCase{"TheScreensFullSizeAtTheCorner", {0, 0, 1920, 1080}, {4, 54, 1912, 1022}},
        FitCase{"TooHighOnly", {300, 500, 800, 1200}, {300, 54, 800, 1022}},
        FitCase{"EdgesThatWouldOverflow", {2147483000, 2147483000, 2147483647, 2147483647}, {4, 54, 1912, 1022}}),
    [](const ::testing::TestParamInfo<FitCase>& p) { return std::string(p.param.label); });

// The frame leaves 250 - 4 = 246 by 150 - 22 = 128, less than the minimum in both directions. The
// minimum wins, so the window extends past the area, but its corner still goes to (10 + 2, 20 +
// 20), which keeps the title inside.
TEST(FitIntoArea, NeverBelowTheMinimumSize)
{
    const TWindowBounds fitted = Unit1::FitIntoArea({0, 0, 640, 480}, {10, 20, 250, 150}, {2, 20, 2, 2}, 300, 200);
    EXPECT_EQ(fitted, (TWindowBounds{12, 40, 300, 200}));
}

TEST(AreaHolding, TheAreaWithTheMostOfTheWindow)
{
    const Unit1::TScreenArea left{0, 0, 1920, 1050};
    const Unit1::TScreenArea right{1920, 0, 1280, 1000};
    const Unit1::TScreenArea fallback{7, 7, 7, 7};
    // The left edge is enough to tell the results apart: 0, 1920, or 7 for the fallback.
    auto holding = [&](const TWindowBounds& bounds) {
        const Unit1::TScreenArea area = Unit1::AreaHolding(bounds, {left, right}, fallback);
        return area.Left;
    };
    EXPECT_EQ(holding({100, 100, 595, 424}), 0);
    // It spans 1800 to 2395: 120 columns on the left area and 475 on the right, so the area
    // holding its corner does not win.
    EXPECT_EQ(holding({1800, 100, 595, 424}), 1920); // most of it on the right
    // It spans 1500 to 2095: 420 columns on the left and 175 on the right.
    EXPECT_EQ(holding({1500, 100, 595, 424}), 0);
    EXPECT_EQ(holding({-3000, 100, 595, 424}), 7); // on none
}
