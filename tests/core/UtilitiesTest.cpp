#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <QLocale>

#include "FileStreaming.h"
#include "Utilities.h"

using veltrane::CapturingReportSink;
using veltrane::DialogType;
using veltrane::ScopedReportSink;

namespace {

// File time of a UTC calendar moment.
std::uint64_t fileTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const std::int64_t unixSeconds = static_cast<std::int64_t>(::timegm(&tm));
    return static_cast<std::uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
}

// Sets the time zone for one test and puts the previous one back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            m_old = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

class UtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    CapturingReportSink m_sink;
    ScopedReportSink m_guard{m_sink};
};

struct SizeCase {
    double count;
    const char* expected; // written with "," for grouping and "." for decimals
};

// Swaps the two separators, for a locale that writes 1.234,5.
std::string swapSeparators(std::string text)
{
    for (char& c : text)
        c = c == ',' ? '.' : (c == '.' ? ',' : c);
    return text;
}

enum class Kind { Plain, Rounded, Full };

struct SizeTable {
    Kind kind;
    SizeCase c;
};

class ByteSizes : public UtilitiesTest, public ::testing::WithParamInterface<std::tuple<SizeTable, const char*>> {};

std::string format(Kind kind, double count)
{
    switch (kind) {
    case Kind::Plain:
        return Utilities::FormatByteSize(count);
    case Kind::Rounded:
        return Utilities::FormatByteSizeRounded(count);
    case Kind::Full:
        return Utilities::FormatByteSizeFull(count);
    }
    return {};
}

TEST_P(ByteSizes, MatchThePictureFormats)
{
    const auto& [row, localeName] = GetParam();
    QLocale::setDefault(QLocale(QString::fromLatin1(localeName)));
    const std::string expected =
        std::string(localeName) == "de_DE" ? swapSeparators(row.c.expected) : std::string(row.c.expected);
    EXPECT_EQ(format(row.kind, row.c.count), expected) << row.c.count;
    EXPECT_TRUE(m_sink.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ByteSizes,
    ::testing::Combine(
        ::testing::Values(SizeTable{Kind::Plain, {0, "0 bytes"}}, SizeTable{Kind::Plain, {1, "1 byte"}},
                          SizeTable{Kind::Plain, {2, "2 bytes"}}, SizeTable{Kind::Plain, {1023, "1,023 bytes"}},
                          SizeTable{Kind::Plain, {1024, "1 KB"}}, SizeTable{Kind::Plain, {1100, "1.07 KB"}},
                          SizeTable{Kind::Plain, {1536, "1.5 KB"}}, SizeTable{Kind::Plain, {10240, "10 KB"}},
                          SizeTable{Kind::Plain, {1048576, "1,024 KB"}}, SizeTable{Kind::Plain, {-5, "0 bytes"}},
                          // 1.125 and 1.625 KB are exact halves: they round away from zero, not to even.
                          SizeTable{Kind::Plain, {1152, "1.13 KB"}}, SizeTable{Kind::Plain, {1664, "1.63 KB"}},
                          SizeTable{Kind::Plain, {2047, "2 KB"}}, SizeTable{Kind::Plain, {1029, "1 KB"}},
                          SizeTable{Kind::Plain, {1099511627776.0, "1,073,741,824 KB"}},
                          SizeTable{Kind::Rounded, {1023, "1,023 bytes"}}, SizeTable{Kind::Rounded, {1024, "1.0 KB"}},
                          SizeTable{Kind::Rounded, {1025, "1 KB"}}, SizeTable{Kind::Rounded, {1536, "1 KB"}},
                          SizeTable{Kind::Rounded, {2047, "1 KB"}}, SizeTable{Kind::Rounded, {2048, "2.0 KB"}},
                          SizeTable{Kind::Rounded, {1048576, "1,024.0 KB"}}, SizeTable{Kind::Rounded, {0, "0 bytes"}},
                          SizeTable{Kind::Rounded, {1, "1 byte"}}, SizeTable{Kind::Rounded, {-1, "0 bytes"}},
                          SizeTable{Kind::Full, {0, "0 bytes (0 bytes)"}},
                          SizeTable{Kind::Full, {1, "1 byte (1 byte)"}},
                          SizeTable{Kind::Full, {1000, "1,000 bytes (1,000 bytes)"}},
                          SizeTable{Kind::Full, {4096, "4.0 KB (4,096 bytes)"}},
                          SizeTable{Kind::Full, {6400, "6 KB (6,400 bytes)"}},
                          SizeTable{Kind::Full, {1234567, "1,205 KB (1,234,567 bytes)"}},
                          SizeTable{Kind::Full, {2147483647, "2,097,151 KB (2,147,483,647 bytes)"}}),
        ::testing::Values("C", "de_DE")));

TEST_F(UtilitiesTest, SizesUseTheSeparatorsOfTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Utilities::FormatByteSize(1100), "1,07 KB");
    EXPECT_EQ(Utilities::FormatByteSizeFull(1234567), "1.205 KB (1.234.567 bytes)");
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const std::string group = QLocale().groupSeparator().toStdString();
    EXPECT_EQ(Utilities::FormatByteSizeFull(1234567), "1" + group + "205 KB (1" + group + "234" + group + "567 bytes)");
    EXPECT_EQ(Utilities::FormatByteSize(1536), "1,5 KB");
}

struct GroupCase {
    std::int64_t value;
    const char* expected;
};

class GroupedNumbers : public UtilitiesTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupedNumbers, GroupByThousandsAndLeaveZeroEmpty)
{
    EXPECT_EQ(Utilities::FormatGroupedNumber(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, GroupedNumbers,
                         ::testing::Values(GroupCase{0, ""}, GroupCase{1, "1"}, GroupCase{999, "999"},
                                           GroupCase{1000, "1,000"}, GroupCase{65535, "65,535"},
                                           GroupCase{1234567, "1,234,567"}, GroupCase{-1234, "-1,234"},
                                           GroupCase{INT64_MIN, "-9,223,372,036,854,775,808"}));

// Unlike the "###,###" picture, the locale's own number form: 0 is written, and the grouping is the
// locale's, none at all included.
TEST_F(UtilitiesTest, LocaleNumberGroupsAsTheLocaleDoes)
{
    EXPECT_EQ(Utilities::FormatLocaleNumber(0), "0");
    EXPECT_EQ(Utilities::FormatLocaleNumber(7424), "7424");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Utilities::FormatLocaleNumber(7424), "7,424");
    EXPECT_EQ(Utilities::FormatLocaleNumber(0), "0");
    QLocale::setDefault(QLocale(QString::fromLatin1("hi_IN")));
    EXPECT_EQ(Utilities::FormatLocaleNumber(1234567), "12,34,567");
}

TEST_F(UtilitiesTest, DateIsTheLongDateOfTheLocale)
{
    ScopedTimeZone utc("UTC");
    const std::uint64_t t = fileTime(2020, 7, 15, 15, 15, 30);
    EXPECT_EQ(Utilities::FileTimeToDateText(t), "Wednesday, 15 July 2020");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Utilities::FileTimeToDateText(t), "Wednesday, July 15, 2020");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Utilities::FileTimeToDateText(t), "Mittwoch, 15. Juli 2020");
    EXPECT_EQ(Utilities::FileTimeToDateText(0), "Montag, 1. Januar 1601");
    EXPECT_TRUE(m_sink.reports.empty());
}

struct ClockCase {
    const char* locale;
    const char* afternoon; // 15:15:30
    const char* morning;   // 09:05:09
    const char* midnight;  // 00:05:09
};

class TwentyFourHourClock : public UtilitiesTest, public ::testing::WithParamInterface<ClockCase> {};

// The locale's own 24-hour time with seconds: a quarter past three in the afternoon shows the
// hour as 15 also where the locale's clock has 12 hours, with no day-period marker, zone or
// bracket left over, and each locale keeps its own leading zero, separators, words and digits.
TEST_P(TwentyFourHourClock, IsTheLocalesOwnPatternForHoursMinutesAndSeconds)
{
    ScopedTimeZone utc("UTC");
    QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale)));
    EXPECT_EQ(Utilities::FileTimeToTimeText(fileTime(2020, 7, 15, 15, 15, 30)), GetParam().afternoon);
    EXPECT_EQ(Utilities::FileTimeToTimeText(fileTime(2020, 1, 2, 9, 5, 9)), GetParam().morning);
    EXPECT_EQ(Utilities::FileTimeToTimeText(fileTime(2020, 1, 2, 0, 5, 9)), GetParam().midnight);
    EXPECT_TRUE(m_sink.reports.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Locales, TwentyFourHourClock, ::testing::Values(
    ClockCase{"C",     "15:15:30", "09:05:09", "00:05:09"},
    ClockCase{"de_DE", "15:15:30", "09:05:09", "00:05:09"},
    ClockCase{"en_US", "15:15:30", "09:05:09", "00:05:09"}, // h:mm:ss AP on its own clock
    ClockCase{"en_AU", "15:15:30", "09:05:09", "00:05:09"},
    ClockCase{"es_ES", "15:15:30", "9:05:09", "0:05:09"},   // its long time ends in the zone's brackets
    ClockCase{"ca_ES", "15:15:30", "9:05:09", "0:05:09"},
    ClockCase{"hr_HR", "15:15:30", "09:05:09", "00:05:09"},
    ClockCase{"fa_IR", "۱۵:۱۵:۳۰", "۹:۰۵:۰۹", "۰:۰۵:۰۹"},
    ClockCase{"ja_JP", "15:15:30", "9:05:09", "0:05:09"},
    ClockCase{"ru_RU", "15:15:30", "09:05:09", "00:05:09"},
    ClockCase{"ko_KR", "15시 15분 30초", "9시 5분 9초", "0시 5분 9초"}, // the marker stands first there
    ClockCase{"zh_CN", "15:15:30", "09:05:09", "00:05:09"},             // the zone stands first there
    ClockCase{"zh_TW", "15:15:30", "09:05:09", "00:05:09"},             // a flexible day period and [zone]
    ClockCase{"sq_AL", "15:15:30", "09:05:09", "00:05:09"},             // "AP, t"
    ClockCase{"fi_FI", "15.15.30", "9.05.09", "0.05.09"},
    ClockCase{"fr_CA", "15 h 15 min 30 s", "09 h 05 min 09 s", "00 h 05 min 09 s"}, // quoted letters
    ClockCase{"bg_BG", "15:15:30 ч.", "09:05:09 ч.", "00:05:09 ч."},
    ClockCase{"ar_EG", "١٥:١٥:٣٠", "٠٩:٠٥:٠٩", "٠٠:٠٥:٠٩"}),
    [](const ::testing::TestParamInfo<ClockCase>& p) { return std::string(p.param.locale); });
// clang-format on

// Each file time takes the UTC offset in force at its own date: a summer time shown in winter
// must not be shifted by the winter offset (nor the other way round).
TEST_F(UtilitiesTest, SummerAndWinterTimesUseTheOffsetOfTheirOwnDate)
{
    ScopedTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(Utilities::FileTimeToTimeText(fileTime(2020, 7, 15, 12, 0, 0)), "14:00:00");
    EXPECT_EQ(Utilities::FileTimeToTimeText(fileTime(2020, 1, 15, 12, 0, 0)), "13:00:00");
    // The summer offset also moves the date past midnight.
    EXPECT_EQ(Utilities::FileTimeToDateText(fileTime(2020, 7, 15, 22, 30, 0)), "Thursday, 16 July 2020");
    EXPECT_EQ(Utilities::FileTimeToDateText(fileTime(2020, 1, 15, 22, 30, 0)), "Wednesday, 15 January 2020");
    EXPECT_TRUE(m_sink.reports.empty());
}

const std::string kCalendarFailed =
    "Unit 'Utilities' reports exception. Message ID: #002\r\rCauson: FileTimeToSystemTime function failed.";

struct RangeCase {
    const char* label;
    const char* zone;
    std::uint64_t fileTime;
    const char* date; // empty: the time cannot be shown, and each text gives warning 2
    const char* time;
};

class ShownTimes : public UtilitiesTest, public ::testing::WithParamInterface<RangeCase> {};

// Dates and times are shown for local years 1601 to 9999 only; a file time outside them is a
// failed calendar conversion (one warning 2 and the empty text), never a wrapped or five-digit
// year, and never undefined arithmetic.
TEST_P(ShownTimes, CoverTheLocalYears1601To9999)
{
    ScopedTimeZone zone(GetParam().zone);
    const std::string date = Utilities::FileTimeToDateText(GetParam().fileTime);
    const std::string time = Utilities::FileTimeToTimeText(GetParam().fileTime);
    EXPECT_EQ(date, GetParam().date);
    EXPECT_EQ(time, GetParam().time);
    std::vector<std::string> warnings;
    for (const auto& r : m_sink.reports) {
        EXPECT_EQ(r.kind, DialogType::Warning);
        warnings.push_back(r.text);
    }
    if (*GetParam().date == '\0')
        EXPECT_EQ(warnings, (std::vector<std::string>{kCalendarFailed, kCalendarFailed}));
    else
        EXPECT_TRUE(warnings.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ShownTimes, ::testing::Values(
    RangeCase{"first_tick", "UTC", 0, "Monday, 1 January 1601", "00:00:00"},
    RangeCase{"last_tick_of_9999", "UTC", fileTime(9999, 12, 31, 23, 59, 59) + 9999999, "Friday, 31 December 9999", "23:59:59"},
    RangeCase{"first_tick_of_10000", "UTC", fileTime(10000, 1, 1, 0, 0, 0), "", ""},
    RangeCase{"local_year_10000", "Europe/Berlin", fileTime(9999, 12, 31, 23, 30, 0), "", ""},
    RangeCase{"local_year_1600", "America/New_York", 0, "", ""},
    RangeCase{"year_30828", "UTC", 0x7FFFFFFFFFFFFFFFull, "", ""},
    RangeCase{"beyond_63_bits", "UTC", 0x8000000000000000ull, "", ""},
    RangeCase{"unrepresentable", "UTC", FileStreaming::UnrepresentableFileTime, "", ""}),
    [](const ::testing::TestParamInfo<RangeCase>& p) { return std::string(p.param.label); });
// clang-format on

std::uint32_t allocationUnitOf(const std::string& path)
{
    struct statvfs figures {};
    if (::statvfs(path.c_str(), &figures) != 0)
        return 0;
    return static_cast<std::uint32_t>(figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize);
}

// The dialog asks with the image's folder, so a folder in every spelling it can take must do.
TEST_F(UtilitiesTest, ClusterSizeIsTheAllocationUnitOfTheVolumeOfAFolderOrFile)
{
    std::string dir = ::testing::TempDir();
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    const std::string file = dir + "/veltrane-cluster-probe.trd";
    std::FILE* created = std::fopen(file.c_str(), "wb");
    ASSERT_NE(created, nullptr);
    std::fclose(created);
    const std::uint32_t expected = allocationUnitOf(dir);
    ASSERT_GT(expected, 0u);
    for (const std::string& path : {dir, dir + "/", file}) {
        EXPECT_EQ(Utilities::GetClusterSize(path), expected) << path;
    }
    EXPECT_EQ(Utilities::GetClusterSize("/"), allocationUnitOf("/"));
    EXPECT_GT(Utilities::GetClusterSize("/"), 0u);
    EXPECT_TRUE(m_sink.reports.empty());

    // Once the file is gone only its folder can answer.
    std::remove(file.c_str());
    EXPECT_EQ(Utilities::GetClusterSize(dir), expected);
    EXPECT_EQ(Utilities::GetClusterSize(file), 0u);
    ASSERT_EQ(m_sink.reports.size(), 1u);
    EXPECT_EQ(m_sink.reports[0].text,
              "Unit 'Utilities' reports exception. Message ID: #005\r\rCauson: GetDiskFreeSpace function failed.");
}

TEST_F(UtilitiesTest, ClusterSizeOfAMissingPathIsZeroAfterWarning5)
{
    EXPECT_EQ(Utilities::GetClusterSize("/nonexistent-veltrane-volume/x"), 0u);
    EXPECT_EQ(Utilities::GetClusterSize(""), 0u);
    ASSERT_EQ(m_sink.reports.size(), 2u);
    for (const auto& r : m_sink.reports) {
        EXPECT_EQ(r.kind, DialogType::Warning);
        EXPECT_EQ(r.text,
                  "Unit 'Utilities' reports exception. Message ID: #005\r\rCauson: GetDiskFreeSpace function failed.");
    }
}

} // namespace
