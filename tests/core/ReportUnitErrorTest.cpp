/*
 * Checks how error reports are worded, routed to a sink and made fit for display. A report starts
 * as a UnitReporter, an id and the caller's text; formatUnitReport turns them into one string with
 * carriage returns as line breaks, and reportUnitError hands such a string with its kind to the
 * sink current on the calling thread. Tests of the routing install a CapturingReportSink through a
 * scoped guard and read back what it collected, or capture stderr to see what the default sink
 * prints. Other tests cover the text conversions and the consistency of the cause tables.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DisplayText.h"
#include "FileStreaming.h"
#include "ReportUnitError.h"
#include "Utilities.h"

using veltrane::CapturingReportSink;
using veltrane::DialogType;
using veltrane::ScopedReportSink;
using veltrane::UnitReporter;

namespace {

// A small table of causes: 1 is a constant, 2 and 4 embed the caller's text, 4 in quotes.
constexpr veltrane::MessageCause kSampleCauses[] = {
    {1, "Constant cause"},
    {2, "File '", veltrane::Embed::Text, "' not found in package"},
    {3, "First line\rsecond line"},
    {4, "Filename ", veltrane::Embed::Quoted, " is too long"},
    {5, "Sides: ", veltrane::Embed::Text},
};

struct FormCase {
    const char* label;
    UnitReporter reporter;
    std::uint16_t id;
    const char* callerText;
    const char* expected;
};

class ReportForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(ReportForm, BuildsTheExactText)
{
    const FormCase& c = GetParam();
    EXPECT_EQ(veltrane::formatUnitReport(c.reporter, c.id, c.callerText), c.expected);
}

// The second value decides whether the word Unit precedes the name: kUnit gives Unit 'PAK_format',
// kProduct just 'Veltrane'.
constexpr UnitReporter kUnit{"PAK_format", true, kSampleCauses};
constexpr UnitReporter kProduct{"Veltrane", false, kSampleCauses};
constexpr UnitReporter kQuotedName{"it's", true, kSampleCauses};
// No causes are given, so the caller's text stands in as the cause whatever the id is.
constexpr UnitReporter kNoTable{"Utilities", true};

// Ids are padded with zeros to three digits and longer ones stay whole: 1 gives #001, 1000 gives
// #1000. An id without a row, such as 18 in kUnit, falls back to the caller's text, and when that
// is empty just the point is left. The point is added without regard to the last character, so
// abc. ends in two points.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportForm,
    ::testing::Values(FormCase{"unit_constant", kUnit, 1, "ignored",
                               "Unit 'PAK_format' reports exception. Message ID: #001\r\rCauson: Constant cause."},
                      FormCase{"unit_embeds_caller_text", kUnit, 2, "Glyphs/c16/SortUp.bmp",
                               "Unit 'PAK_format' reports exception. Message ID: #002\r\r"
                               "Causon: File 'Glyphs/c16/SortUp.bmp' not found in package."},
                      FormCase{"quoted_caller_text_doubles_its_quotes", kUnit, 4, "it's.bmp",
                               "Unit 'PAK_format' reports exception. Message ID: #004\r\r"
                               "Causon: Filename 'it''s.bmp' is too long."},
                      FormCase{"caller_text_at_the_end", kUnit, 5, "3",
                               "Unit 'PAK_format' reports exception. Message ID: #005\r\rCauson: Sides: 3."},
                      FormCase{"product_has_no_unit_word", kProduct, 1, "",
                               "'Veltrane' reports exception. Message ID: #001\r\rCauson: Constant cause."},
                      FormCase{"id_0_uses_caller_text", kNoTable, 0, "abc",
                               "Unit 'Utilities' reports exception. Message ID: #000\r\rCauson: abc."},
                      FormCase{"final_point_added_after_a_point", kNoTable, 9, "abc.",
                               "Unit 'Utilities' reports exception. Message ID: #009\r\rCauson: abc.."},
                      FormCase{"id_outside_table_empty_text", kUnit, 18, "",
                               "Unit 'PAK_format' reports exception. Message ID: #018\r\rCauson: ."},
                      FormCase{"four_digit_id_in_full", kProduct, 1000, "x",
                               "'Veltrane' reports exception. Message ID: #1000\r\rCauson: x."},
                      FormCase{"five_digit_id_in_full", kUnit, 65535, "y",
                               "Unit 'PAK_format' reports exception. Message ID: #65535\r\rCauson: y."},
                      FormCase{"quotes_in_name_doubled", kQuotedName, 1, "",
                               "Unit 'it''s' reports exception. Message ID: #001\r\rCauson: Constant cause."},
                      FormCase{
                          "cause_with_carriage_return", kUnit, 3, "",
                          "Unit 'PAK_format' reports exception. Message ID: #003\r\rCauson: First line\rsecond line."}),
    [](const ::testing::TestParamInfo<FormCase>& p) { return std::string(p.param.label); });

// The result is two outer quotes around the text with each inner quote written twice, so a lone
// quote gives four characters and empty text gives two.
TEST(Quoted, DoublesEveryInnerQuote)
{
    EXPECT_EQ(veltrane::quoted(""), "''");
    EXPECT_EQ(veltrane::quoted("'"), "''''");
    EXPECT_EQ(veltrane::quoted("a''b"), "'a''''b'");
}

TEST(ReportSink, HandsKindAndTextToTheInstalledSink)
{
    CapturingReportSink sink;
    ScopedReportSink guard(sink);
    veltrane::reportUnitError(kUnit, 1, "", DialogType::Warning);
    veltrane::reportUnitError(kProduct, 0, "stop", DialogType::Error);
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_EQ(sink.reports[0].kind, DialogType::Warning);
    EXPECT_EQ(sink.reports[0].text, "Unit 'PAK_format' reports exception. Message ID: #001\r\rCauson: Constant cause.");
    EXPECT_EQ(sink.reports[1].kind, DialogType::Error);
    EXPECT_EQ(sink.reports[1].text, "'Veltrane' reports exception. Message ID: #000\r\rCauson: stop.");
}

// A guard puts its sink in force on construction and brings back the previous one on destruction,
// so guards must end in reverse order of their creation; the block scopes ensure that.
TEST(ReportSink, ScopedGuardsNestAndRestore)
{
    veltrane::ReportSink* outermost = &veltrane::currentReportSink();
    CapturingReportSink outer;
    CapturingReportSink inner;
    {
        ScopedReportSink outerGuard(outer);
        {
            ScopedReportSink innerGuard(inner);
            EXPECT_EQ(&veltrane::currentReportSink(), &inner);
            veltrane::reportUnitError(kUnit, 1, "", DialogType::Error);
        }
        EXPECT_EQ(&veltrane::currentReportSink(), &outer);
        veltrane::reportUnitError(kUnit, 1, "", DialogType::Error);
    }
    EXPECT_EQ(&veltrane::currentReportSink(), outermost);
    EXPECT_EQ(inner.reports.size(), 1u);
    EXPECT_EQ(outer.reports.size(), 1u);
}

// Threads that load images side by side each collect their own reports: a guard installs its sink
// for its own thread, and a report never lands in the sink of another thread that reports at the
// same moment.
TEST(ReportSink, EachThreadReportsToTheSinkItInstalled)
{
    constexpr int kReports = 2000;
    constexpr int kThreads = 4;
    // Sized before the threads start and not resized after, so the sinks handed to the guards stay
    // in place and each thread writes to its own element without a lock.
    std::vector<CapturingReportSink> sinks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the thread may still be
        // starting; sinks is captured by reference so that the reports outlive the thread.
        threads.emplace_back([&sinks, t] {
            ScopedReportSink guard(sinks[static_cast<std::size_t>(t)]);
            for (int i = 0; i < kReports; ++i)
                veltrane::reportUnitError(kNoTable, 1, std::to_string(t) + ":" + std::to_string(i), DialogType::Error);
        });
    }
    // Joining orders the workers' writes before the reads below, so the sinks can be read here
    // without a lock. It also has to happen before the vector is destroyed, as destroying a
    // joinable std::thread terminates the program.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        const std::vector<veltrane::Report>& reports = sinks[static_cast<std::size_t>(t)].reports;
        ASSERT_EQ(reports.size(), static_cast<std::size_t>(kReports)) << "thread " << t;
        for (int i = 0; i < kReports; ++i) {
            // The prefix and the closing point pin the whole cause: without the point, 1:1 would
            // also be found in 1:10. Matching report i with number i checks the order within a
            // thread as well as the sink.
            const std::string cause = "Causon: " + std::to_string(t) + ":" + std::to_string(i) + ".";
            ASSERT_NE(reports[static_cast<std::size_t>(i)].text.find(cause), std::string::npos)
                << "thread " << t << " report " << i << ": " << reports[static_cast<std::size_t>(i)].text;
        }
    }
}

// A thread that installed no sink reports to the process-wide stderr sink, not to the sink that
// another thread has in force.
TEST(ReportSink, AThreadWithoutASinkReportsToStderrNotToAnotherThreadsSink)
{
    CapturingReportSink mainSink;
    ScopedReportSink guard(mainSink);
    ::testing::internal::CaptureStderr();
    veltrane::ReportSink* seen = nullptr;
    std::thread worker([&seen] {
        seen = &veltrane::currentReportSink();
        veltrane::reportUnitError(kNoTable, 2, "from the worker", DialogType::Warning);
    });
    // The join comes before the captured text is read, so the worker's output is complete and seen
    // is no longer being written.
    worker.join();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Unit 'Utilities' reports exception. Message ID: #002\n\nCauson: from the worker.\n");
    EXPECT_NE(seen, &mainSink);
    EXPECT_TRUE(mainSink.reports.empty());
    EXPECT_EQ(&veltrane::currentReportSink(), &mainSink);
}

// The kind becomes a word and a colon before the text, and one line feed closes the report, so the
// second report starts on a line of its own.
TEST(ReportSink, DefaultSinkWritesKindWordAndLinesToStderr)
{
    ::testing::internal::CaptureStderr();
    veltrane::StderrReportSink sink;
    sink.report({DialogType::Error, "Unit 'x' reports exception. Message ID: #004\r\rCauson: x."});
    sink.report({DialogType::Warning, "w"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: Unit 'x' reports exception. Message ID: #004\n\nCauson: x.\nWarning: w\n");
}

// File names in reports are the file system's bytes: UTF-8 names stay UTF-8, and a name that is
// no UTF-8 (an old Latin-1 one) reaches the terminal byte for byte, as ls would show it.
TEST(ReportSink, DefaultSinkKeepsFileNamesAsTheFileSystemGivesThem)
{
    // Some literals are split because a hex escape takes in every hex digit that follows: \x96
    // before the 2, or \xB6 before the f of file, would otherwise be read as one longer escape.
    const std::vector<std::string> names = {"\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0 \xE2\x84\x96"
                                            "2.trd",
                                            "n\xC3\xB6"
                                            "file.tap",
                                            "\xE6\xB8\xB8\xE6\x88\x8F.fdi",
                                            "n\xF6"
                                            "file.tap"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ::testing::internal::CaptureStderr();
        veltrane::StderrReportSink sink;
        veltrane::reportUnitError(kUnit, 2, name, DialogType::Error);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("File '" + name + "' not found"), std::string::npos) << err;
    }
}

// A carriage return is a line break of the report itself. One directly followed by a line feed
// counts as a single break, so a\r\nb gives two lines and not three.
TEST(ReportTextForDisplay, TurnsCarriageReturnsIntoLineFeeds)
{
    EXPECT_EQ(veltrane::reportTextForDisplay("a\r\rb\rc"), "a\n\nb\nc");
    EXPECT_EQ(veltrane::reportTextForDisplay("a\r\nb"), "a\nb");
    EXPECT_EQ(veltrane::reportTextForDisplay(""), "");
}

// A line feed with no carriage return before it is taken as part of the inserted text and shown as
// \n, while the escape byte becomes \033. The break before next still works, since it is a
// carriage return.
TEST(ReportTextForDisplay, ALineFeedOrAnEscapeInANameCannotMakeALineOrReachTheTerminal)
{
    EXPECT_EQ(veltrane::reportTextForDisplay("File 'a\nb\x1B[2J.trd' not found\rnext"),
              "File 'a\\nb\\033[2J.trd' not found\nnext");
    // Breaks separate lines rather than end them: the leading carriage return leaves an empty
    // first line and the final pair an empty last one, so two breaks give three lines.
    EXPECT_EQ(veltrane::reportLines("\rb\r\n"), (std::vector<std::string>{"", "b", ""}));
}

struct EscapeCase {
    const char* label;
    std::string text;
    std::string shown;
};

class EscapeControls : public ::testing::TestWithParam<EscapeCase> {};

// Controls with a short name use it, other controls become three octal digits for each byte, and
// valid UTF-8 passes except for U+0080 to U+009F. Bytes that form no valid UTF-8 are judged one at
// a time and escaped if they lie in 80 to 9F: the cut sequence E2 82 keeps E2 and turns 82 into
// \202.
TEST_P(EscapeControls, AsGnuLsEscapesANameAndNothingElse)
{
    EXPECT_EQ(veltrane::escapeControls(GetParam().text), GetParam().shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, EscapeControls,
    ::testing::Values(
        EscapeCase{"Plain",                 "game.trd",                         "game.trd"},
        EscapeCase{"NamedControls",         "\a\b\t\n\v\f\r",                   "\\a\\b\\t\\n\\v\\f\\r"},
        EscapeCase{"OtherC0InOctal",        std::string("\0\x01\x1B\x1F", 4),   "\\000\\001\\033\\037"},
        EscapeCase{"Delete",                "a\x7F",                            "a\\177"},
        EscapeCase{"C1ControlsInUtf8",      "\xC2\x80 \xC2\x9B \xC2\x9F",       "\\302\\200 \\302\\233 \\302\\237"},
        EscapeCase{"NoBreakSpaceIsNoC1",    "\xC2\xA0",                         "\xC2\xA0"},
        EscapeCase{"Utf8Kept",              "n\xC3\xB6 \xE6\xB8\xB8 \xF0\x9F\x8E\xAE", "n\xC3\xB6 \xE6\xB8\xB8 \xF0\x9F\x8E\xAE"},
        EscapeCase{"BackslashKept",         "C:\\games\\n.trd",                 "C:\\games\\n.trd"},
        EscapeCase{"LoneC1RangeByte",       "a\x9B" "b\x85",                    "a\\233b\\205"},
        EscapeCase{"OtherBadBytesKept",     "\xE9t\xE9 \xFF \xC0\xAF",          "\xE9t\xE9 \xFF \xC0\xAF"},
        EscapeCase{"CutSequenceAtTheEnd",   "a\xE2\x82",                        "a\xE2\\202"},
        EscapeCase{"SurrogateIsNoUtf8",     "\xED\xA0\x80",                     "\xED\xA0\\200"},
        EscapeCase{"Empty",                 "",                                 ""}),
    [](const ::testing::TestParamInfo<EscapeCase>& p) { return std::string(p.param.label); });
// clang-format on

struct Cp1252Case {
    const char* label;
    std::string input;
    std::string expected;
};

class Cp1252 : public ::testing::TestWithParam<Cp1252Case> {};

TEST_P(Cp1252, ConvertsToUtf8) { EXPECT_EQ(veltrane::cp1252ToUtf8(GetParam().input), GetParam().expected); }

// Bytes from A0 up keep their number as a code point and take two UTF-8 bytes, so E9 gives C3 A9.
// Between 80 and 9F the code page has its own assignments: 80 is the euro sign, U+20AC, which
// takes three. The five unassigned bytes each become U+FFFD, so no input byte vanishes.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Cp1252,
    ::testing::Values(Cp1252Case{"ascii", "Hello, ZX!", "Hello, ZX!"},
                      Cp1252Case{"nul_and_controls_kept", std::string("a\0\r\x7F", 4), std::string("a\0\r\x7F", 4)},
                      Cp1252Case{"euro", "\x80", "\xE2\x82\xAC"},
                      Cp1252Case{"undefined_bytes_become_replacement", "\x81\x8D\x8F\x90\x9D",
                                 "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      Cp1252Case{"quotes_and_dashes", "\x91\x92\x93\x94\x96\x97",
                                 "\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x93\xE2\x80\x94"},
                      Cp1252Case{"trade_mark_and_y_diaeresis", "\x99\x9F", "\xE2\x84\xA2\xC5\xB8"},
                      Cp1252Case{"latin1_range", "\xA0\xA9\xE9\xFF", "\xC2\xA0\xC2\xA9\xC3\xA9\xC3\xBF"}),
    [](const ::testing::TestParamInfo<Cp1252Case>& p) { return std::string(p.param.label); });

struct UnitMessage {
    std::uint16_t id;
    const char* expected;
};

class FileStreamingMessages : public ::testing::TestWithParam<UnitMessage> {};

// Goes through the unit's own ReportUnitError instead of the shared formatter, which shows that
// the function uses the right reporter and reaches the current sink. The caller's text is empty,
// so the cause can come just from the table.
TEST_P(FileStreamingMessages, AreErrorsWithTheirCause)
{
    CapturingReportSink sink;
    ScopedReportSink guard(sink);
    FileStreaming::ReportUnitError(GetParam().id, "", DialogType::Error);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].text, GetParam().expected);
}

// Id 7 has no row in the unit's table, so the cause shrinks to the point alone. A cause added
// under 7 would make this row fail.
INSTANTIATE_TEST_SUITE_P(
    Table, FileStreamingMessages,
    ::testing::Values(
        UnitMessage{1, "Unit 'FileStreaming' reports exception. Message ID: #001\r\r"
                       "Causon: FileStream assign failed.\rHint: probably due to share access limitation."},
        UnitMessage{2, "Unit 'FileStreaming' reports exception. Message ID: #002\r\r"
                       "Causon: Invalid current offset in FileStream."},
        UnitMessage{3, "Unit 'FileStreaming' reports exception. Message ID: #003\r\r"
                       "Causon: GetFileInformationByHandle instruction failed."},
        UnitMessage{4, "Unit 'FileStreaming' reports exception. Message ID: #004\r\rCauson: FileStream reading error."},
        UnitMessage{5, "Unit 'FileStreaming' reports exception. Message ID: #005\r\rCauson: FileStream writing error."},
        UnitMessage{6, "Unit 'FileStreaming' reports exception. Message ID: #006\r\r"
                       "Causon: File is too large (2 GiB or more)."},
        UnitMessage{7, "Unit 'FileStreaming' reports exception. Message ID: #007\r\rCauson: ."}));

class UtilitiesMessages : public ::testing::TestWithParam<UnitMessage> {};

TEST_P(UtilitiesMessages, AreWarningsWithTheirCause)
{
    CapturingReportSink sink;
    ScopedReportSink guard(sink);
    Utilities::ReportUnitError(GetParam().id, "", DialogType::Warning);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].kind, DialogType::Warning);
    EXPECT_EQ(sink.reports[0].text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UtilitiesMessages,
    ::testing::Values(
        UnitMessage{1, "Unit 'Utilities' reports exception. Message ID: #001\r\r"
                       "Causon: FileTimeToLocalFileTime function failed."},
        UnitMessage{2, "Unit 'Utilities' reports exception. Message ID: #002\r\r"
                       "Causon: FileTimeToSystemTime function failed."},
        UnitMessage{3,
                    "Unit 'Utilities' reports exception. Message ID: #003\r\rCauson: GetDateFormat function failed."},
        UnitMessage{4,
                    "Unit 'Utilities' reports exception. Message ID: #004\r\rCauson: GetTimeFormat fynction failed."},
        UnitMessage{5, "Unit 'Utilities' reports exception. Message ID: #005\r\r"
                       "Causon: GetDiskFreeSpace function failed."}));

// Every table of causes the program has: a number must not stand twice (the second row could
// never be shown) and 0 is left for the caller's own text.
TEST(MessageTables, EveryNumberHasOneRow)
{
    for (const UnitReporter* reporter : {&FileStreaming::Reporter, &Utilities::Reporter}) {
        SCOPED_TRACE(std::string(reporter->name));
        // An empty table would let the loop below pass without checking a single row.
        ASSERT_GT(reporter->causeCount, 0u);
        std::set<std::uint16_t> seen;
        for (const veltrane::MessageCause& row : *reporter) {
            EXPECT_NE(row.id, 0);
            EXPECT_TRUE(seen.insert(row.id).second) << row.id;
            // Compares addresses, not contents, so find must return this very row rather than
            // another one with equal values.
            EXPECT_EQ(reporter->find(row.id), &row);
        }
    }
}

} // namespace

// UTF-8 grows by a byte at 80, 800 and 10000 hex. 7F is the last code point to fit one byte and 80
// the first to need two, C2 80; 10FFFF is the highest code point Unicode allows and still takes
// four.
TEST(AppendUtf8, EncodesEachLengthAtItsBoundaries)
{
    const std::pair<char32_t, std::string> cases[] = {
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [codePoint, expected] : cases) {
        std::string out;
        veltrane::appendUtf8(out, codePoint);
        EXPECT_EQ(out, expected) << std::hex << static_cast<std::uint32_t>(codePoint);
    }
}
