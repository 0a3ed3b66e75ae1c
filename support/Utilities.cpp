// The texts of sizes, numbers, dates and times in the user's locale, which QtCore gives. The
// unit's messages and the volume query need no Qt and are in UtilitiesVolume.cpp.
#include "Utilities.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "Vars.h"

#ifdef _WIN32
#include "WindowsApi.h"
#else
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#endif

namespace Utilities {

namespace {

void warn(std::uint16_t id) { ReportUnitError(id, {}, veltrane::DialogType::Warning); }

// The separators of the locale in force: QLocale() follows the user's locale unless a
// default has been set with QLocale::setDefault (which tests do).
struct Separators {
    std::string group;
    std::string decimal;
};

Separators currentSeparators()
{
    const QLocale locale;
    return {locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString()};
}

std::string groupDigits(const std::string& digits, const std::string& separator)
{
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 * separator.size());
    const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && i >= first && (i - first) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

// The picture "###,###" followed by minDecimals '0' and (maxDecimals - minDecimals) '#'
// after the decimal point: thousands grouping, an optional integer part (nothing for 0),
// halves rounded away from zero, optional trailing zeros dropped with the point after them.
std::string formatPicture(double value, int minDecimals, int maxDecimals)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");

    // Whole byte counts divided by 1024 have at most ten decimals, so forty printed digits
    // are exact and a half is seen as a half, not as the binary neighbour printf would pick.
    constexpr int kPrinted = 40;
    char printed[400];
    std::snprintf(printed, sizeof printed, "%.*f", kPrinted, std::fabs(value));
    std::string text(printed);
    const std::size_t point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    fraction.resize(static_cast<std::size_t>(kPrinted), '0');

    const auto keep = static_cast<std::size_t>(maxDecimals);
    const bool roundUp = fraction[keep] >= '5';
    fraction.resize(keep);
    if (roundUp) {
        std::size_t i = fraction.size();
        bool carry = true;
        while (carry && i > 0) {
            --i;
            if (fraction[i] == '9') {
                fraction[i] = '0';
            } else {
                ++fraction[i];
                carry = false;
            }
        }
        i = integer.size();
        while (carry && i > 0) {
            --i;
            if (integer[i] == '9') {
                integer[i] = '0';
            } else {
                ++integer[i];
                carry = false;
            }
        }
        if (carry)
            integer.insert(integer.begin(), '1');
    }
    while (fraction.size() > static_cast<std::size_t>(minDecimals) && fraction.back() == '0')
        fraction.pop_back();
    const std::size_t firstDigit = integer.find_first_not_of('0');
    integer = firstDigit == std::string::npos ? std::string() : integer.substr(firstDigit);

    const Separators separators = currentSeparators();
    std::string out;
    if (value < 0 && (!integer.empty() || fraction.find_first_not_of('0') != std::string::npos))
        out += '-';
    out += groupDigits(integer, separators.group);
    if (!fraction.empty()) {
        out += separators.decimal;
        out += fraction;
    }
    return out;
}

std::string byteWord(double count)
{
    std::string word = " ";
    word += Vars::WordByte;
    if (count != 1)
        word += 's';
    return word;
}

std::string bytePart(double count)
{
    return (count > 0 ? formatPicture(count, 0, 0) : std::string("0")) + byteWord(count);
}

// 100-ns units between 1601-01-01 and 1970-01-01, in milliseconds.
constexpr qint64 kUnixEpochMilliseconds = 11644473600000LL;

// The years a date or time is shown for: a FILETIME starts in 1601, and the locales' long
// dates are made for four-digit years.
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 9999;
// 10000-01-02 00:00 UTC: no local time from here on falls in a shown year, and nothing this
// late is handed to the time-zone rules at all.
constexpr qint64 kBeyondLastYearMilliseconds = 253402387200000LL;

// The file time in the local time in force at that moment, so a summer time seen in winter
// keeps its summer offset. A moment whose local year is not shown is a failed calendar
// conversion; either failure is reported here, and nothing more is made of the time.
bool localDateTime(std::uint64_t fileTime, QDateTime& local)
{
    const qint64 ms = static_cast<qint64>(fileTime / 10000) - kUnixEpochMilliseconds;
    if (ms >= kBeyondLastYearMilliseconds) {
        warn(msgSystemTimeFailed);
        return false;
    }
    local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    if (!local.isValid()) {
        warn(msgLocalTimeFailed);
        return false;
    }
    const int year = local.date().year();
    if (year < kFirstYear || year > kLastYear) {
        warn(msgSystemTimeFailed);
        return false;
    }
    return true;
}

#ifdef _WIN32
// Windows itself knows the locale's time format and how to force the 24-hour clock on it.
QString twentyFourHourTime(const QLocale& locale, const QTime& time)
{
    SYSTEMTIME fields{};
    fields.wYear = 2000;
    fields.wMonth = 1;
    fields.wDay = 1;
    fields.wHour = static_cast<WORD>(time.hour());
    fields.wMinute = static_cast<WORD>(time.minute());
    fields.wSecond = static_cast<WORD>(time.second());
    const DWORD flags = TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER;
    const std::wstring name = QString(locale.name()).replace(QLatin1Char('_'), QLatin1Char('-')).toStdWString();
    wchar_t buffer[255];
    int length = GetTimeFormatEx(name.c_str(), flags, &fields, nullptr, buffer, 255);
    if (length == 0)
        length = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, flags, &fields, nullptr, buffer, 255);
    if (length <= 1)
        return {};
    return QString::fromWCharArray(buffer, length - 1).trimmed();
}
#else
// The locale's own pattern of a time of day with the hour 0 to 23, minutes and seconds
// ("HH:mm:ss", "H.mm.ss", "H시 m분 s초"), as ICU's pattern generator builds it from the CLDR
// data for the skeleton "Hms". The pattern's letters H, m and s and its quoting mean the same
// to QLocale; any other field letter would not, and counts as a failure.
QString twentyFourHourFormat(const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status))
        return {};
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !generator)
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"Hms"), status);
    if (U_FAILURE(status))
        return {};
    const QString format(reinterpret_cast<const QChar*>(pattern.getBuffer()), pattern.length());
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c.unicode() < 128 && c.isLetter() && c != QLatin1Char('H') && c != QLatin1Char('m') &&
                 c != QLatin1Char('s'))
            return {};
    }
    return format;
}

QString twentyFourHourTime(const QLocale& locale, const QTime& time)
{
    const QString format = twentyFourHourFormat(locale);
    return format.isEmpty() ? QString() : locale.toString(time, format);
}
#endif

// Date and time texts are limited to 254 characters, the size of the buffer they used to fill.
constexpr qsizetype kLongestText = 254;

} // namespace

std::string FormatByteSize(double count)
{
    if (count >= 1024)
        return formatPicture(count / 1024, 0, 2) + " KB";
    return bytePart(count);
}

std::string FormatByteSizeRounded(double count)
{
    if (count >= 1024) {
        const double k = count / 1024;
        const double whole = std::trunc(k);
        if (k == whole)
            return formatPicture(k, 1, 1) + " KB";
        return formatPicture(whole, 0, 0) + " KB";
    }
    return bytePart(count);
}

std::string FormatByteSizeFull(double count)
{
    std::string text = FormatByteSizeRounded(count);
    text += " (";
    text += count != 0 ? formatPicture(count, 0, 0) : std::string("0");
    text += byteWord(count);
    text += ')';
    return text;
}

std::string FormatGroupedNumber(std::int64_t value)
{
    if (value == 0)
        return {};
    const std::uint64_t magnitude =
        value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
    std::string text = groupDigits(std::to_string(magnitude), currentSeparators().group);
    return value < 0 ? "-" + text : text;
}

void PrepareForThreads()
{
    const QLocale locale;
    (void)locale.groupSeparator();
    (void)QLocale::system().name();
}

std::string FormatLocaleNumber(std::int64_t value)
{
    return QLocale().toString(static_cast<qlonglong>(value)).toStdString();
}

std::string FileTimeToDateText(std::uint64_t fileTime)
{
    QDateTime local;
    if (!localDateTime(fileTime, local))
        return {};
    const QString text = QLocale().toString(local.date(), QLocale::LongFormat);
    if (text.isEmpty() || text.size() > kLongestText) {
        warn(msgDateFormatFailed);
        return {};
    }
    return text.toStdString();
}

std::string FileTimeToTimeText(std::uint64_t fileTime)
{
    QDateTime local;
    if (!localDateTime(fileTime, local))
        return {};
    const QString text = twentyFourHourTime(QLocale(), local.time());
    if (text.isEmpty() || text.size() > kLongestText) {
        warn(msgTimeFormatFailed);
        return {};
    }
    return text.toStdString();
}

} // namespace Utilities
