// The lister's parts in-process: arguments, sort words, the JSON writer.
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Arguments.h"
#include "Json.h"
#include "Listing.h"
#include "MiniJson.h"

namespace {

using namespace catalogue;

// A row pairs a sort argument with the whole 16-bit word it must produce. In the table `:desc`
// adds 0x0002 to the key's own bit, so `size` is 0x0020 and `size:desc` is 0x0022, while `:asc`
// adds nothing.
struct SortWordCase {
    const char* word;
    std::uint16_t expected;
};

class SortWords : public ::testing::TestWithParam<SortWordCase> {};

TEST_P(SortWords, GiveTheWordTheWindowWouldHold)
{
    // Starts with all bits set, a value no row expects, so a parser that returned true without
    // assigning the word, or only OR-ed bits into it, would not pass.
    std::uint16_t word = 0xFFFF;
    // The assertion ends the case on a refusal, because the word holds a meaningful result only
    // after a successful parse.
    ASSERT_TRUE(listing::parseSortWord(GetParam().word, word)) << GetParam().word;
    EXPECT_EQ(word, GetParam().expected) << GetParam().word;
}

INSTANTIATE_TEST_SUITE_P(Table, SortWords,
                         ::testing::Values(SortWordCase{"name", 0x0004}, SortWordCase{"name:desc", 0x0006},
                                           SortWordCase{"name:asc", 0x0004}, SortWordCase{"type", 0x0008},
                                           SortWordCase{"start", 0x0010}, SortWordCase{"size:desc", 0x0022},
                                           SortWordCase{"var1", 0x0040}, SortWordCase{"var2:desc", 0x0082},
                                           SortWordCase{"native", 0x0100}, SortWordCase{"native:desc", 0x0102},
                                           SortWordCase{"original", 0x0001}));

TEST(SortWords, UnknownWordsAndDirectionsAreRefused)
{
    // Keys are case-sensitive and must match whole. A colon must be followed by a known direction,
    // so `size:` is refused as well as `size:down`, and `original` is a key by itself but takes no
    // `:desc`.
    for (const char* bad : {"", "Name", "sizes", "size:down", "size:", ":desc", "original:desc", "name:desc:desc"}) {
        std::uint16_t word = 0x1234;
        EXPECT_FALSE(listing::parseSortWord(bad, word)) << bad;
        // A refused word must leave the output as it was, so a caller can keep its former sort
        // setting after a bad argument.
        EXPECT_EQ(word, 0x1234) << bad;
    }
}

TEST(Arguments, OptionsAndImagesInAnyOrder)
{
    listing::Options options;
    std::string problem;
    // Options stand before, between and after the images. The key of `--sort` is consumed as its
    // value, so `size:desc` must not turn up among the paths, which keep their command-line order.
    ASSERT_TRUE(listing::parseArguments({"--hide-erased", "disk.trd", "--sort", "size:desc", "--json", "tape.tap"},
                                        options, problem));
    EXPECT_TRUE(options.json);
    EXPECT_TRUE(options.hideErased);
    EXPECT_EQ(options.sortType, 0x0022);
    EXPECT_EQ(options.paths, (std::vector<std::string>{"disk.trd", "tape.tap"}));

    // Parses into the same options object again. The path list must be replaced, not extended, and
    // `--json` after the `--` separator is a path, so the flag set by the first call has to be
    // back to false.
    ASSERT_TRUE(listing::parseArguments({"--sort=name", "a.tap", "--", "--odd.tap", "--json"}, options, problem));
    EXPECT_EQ(options.sortType, 0x0004);
    EXPECT_EQ(options.paths, (std::vector<std::string>{"a.tap", "--odd.tap", "--json"}));
    EXPECT_FALSE(options.json);

    // A lone dash is taken as an image path, not as an option with an empty name.
    ASSERT_TRUE(listing::parseArguments({"-"}, options, problem));
    EXPECT_EQ(options.paths, (std::vector<std::string>{"-"}));
}

struct UsageCase {
    // The arguments come without the program's own name, as parseArguments expects them.
    std::vector<std::string> args;
    const char* problem;
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, NameTheProblem)
{
    listing::Options options;
    std::string problem;
    EXPECT_FALSE(listing::parseArguments(GetParam().args, options, problem));
    // The whole message is compared, so a change of wording, including the list of sort keys, has
    // to be made in the table too. The table also fixes which problem is reported: a bare `--sort`
    // complains of its missing key, not of the missing image.
    EXPECT_EQ(problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    ::testing::Values(UsageCase{{}, "no image given"}, UsageCase{{"--json"}, "no image given"},
                      UsageCase{{"--sort"}, "--sort needs a key"},
                      UsageCase{{"--frobnicate", "a.trd"}, "unknown option '--frobnicate'"},
                      UsageCase{{"--json=yes", "a.trd"}, "unknown option '--json=yes'"},
                      UsageCase{{"a.trd", ""}, "an image path is empty"},
                      UsageCase{{"--sort", "colour", "a.trd"},
                                "unknown sort key 'colour' (use name, type, start, size, var1, var2, native or "
                                "original, with :desc to reverse)"}));

TEST(Arguments, HelpAndVersionNeedNoImage)
{
    listing::Options options;
    std::string problem;
    // Without `--help` or `--version` an empty image list is an error, as the usage table shows;
    // either of these lifts that requirement.
    ASSERT_TRUE(listing::parseArguments({"--help"}, options, problem));
    EXPECT_TRUE(options.help);
    ASSERT_TRUE(listing::parseArguments({"--version"}, options, problem));
    EXPECT_TRUE(options.version);
    const std::string version = listing::versionText();
    // Only the first line of the version text is fixed. If there is no line break, find returns
    // npos and substr keeps the whole text.
    EXPECT_EQ(version.substr(0, version.find('\n')), std::string("veltrane-ls ") + VELTRANE_EXPECTED_VERSION);
}

TEST(Arguments, EveryOptionOfTheTableIsInTheUsageTextWithItsExample)
{
    const std::string usage = listing::usageText();
    for (const listing::OptionSpec& option : listing::OptionTable()) {
        // The two leading spaces tie the match to an indented entry, so a mention of the option
        // elsewhere after a single space does not count.
        EXPECT_NE(usage.find(std::string("  ") + option.name), std::string::npos) << option.name;
        // The line break at the end makes sure that the example is printed whole and not cut or
        // continued.
        EXPECT_NE(usage.find(std::string("example: ") + option.example + "\n"), std::string::npos) << option.name;
        if (option.alias != nullptr) {
            EXPECT_NE(usage.find(std::string(", ") + option.alias), std::string::npos) << option.alias;
        }
        // Every option parses from its own example, up to a redirection that the shell takes.
        std::vector<std::string> words;
        std::string example = option.example;
        // When an example has no redirection, find gives npos and the whole text is kept.
        example = example.substr(0, example.find(" > "));
        // Splits at single spaces. In `veltrane-ls --json a.trd` the first space is at 11, so the
        // first word is substr(0, 11) and the next search starts at 12; the last word finds no
        // space and sets the position to npos, which ends the loop. Quotes are not interpreted,
        // and two spaces in a row would yield an empty word.
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t space = example.find(' ', at);
            words.push_back(example.substr(at, space == std::string::npos ? space : space - at));
            at = space == std::string::npos ? space : space + 1;
        }
        ASSERT_EQ(words.front(), "veltrane-ls") << option.example;
        // The program name is checked and then dropped, since parseArguments would otherwise take
        // it for an image path.
        words.erase(words.begin());
        listing::Options options;
        std::string problem;
        EXPECT_TRUE(listing::parseArguments(words, options, problem)) << option.example << ": " << problem;
    }
}

// The manual page describes every option that --help names, in roff's escaped dashes.
TEST(Arguments, TheManualPageHasEveryOptionOfTheUsageText)
{
    const char* source = std::getenv("VELTRANE_SOURCE_DIR");
    // Has to come before the path is built, because constructing a std::string from a null pointer
    // is undefined.
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/packaging/man/veltrane-ls.1.in");
    ASSERT_TRUE(in) << "no manual page source";
    std::ostringstream page;
    page << in.rdbuf();
    // Group 2 is the option itself. Requiring the start of the text or white space before it keeps
    // the dash inside `veltrane-ls` from counting as an option, while the later dash of
    // `--hide-erased` is matched as part of the word.
    const std::regex optionWord("(^|\\s)(--?[a-z][a-z-]*)");
    // Kept in a named variable because the regex iterators point into this string for the whole
    // loop.
    const std::string usage = listing::usageText();
    int found = 0;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), optionWord); it != std::sregex_iterator(); ++it) {
        // Each dash gains a backslash, so `--hide-erased` is looked up as `\-\-hide\-erased`.
        std::string roff;
        for (char c : (*it)[2].str())
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.str().find(roff), std::string::npos) << (*it)[2].str() << " is not in veltrane-ls(1)";
        ++found;
    }
    // Guards against an expression that matches nothing, which would let the loop pass without a
    // check. The count may exceed the table's size, since aliases and the options inside examples
    // are matched too.
    EXPECT_GE(found, static_cast<int>(listing::OptionTable().size()));
}

// The kind says how the raw bytes are to be read: as UTF-8 text, as a path whose bytes must be
// kept, or as Windows-1252 display text.
struct QuoteCase {
    std::string raw;
    std::string quoted;
    listing::JsonText kind = listing::JsonText::Utf8;
};

class JsonQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(JsonQuoting, EscapesWhatJsonForbidsAndKeepsTheRest)
{
    const std::string quoted = listing::JsonWriter::quote(GetParam().raw, GetParam().kind);
    EXPECT_EQ(quoted, GetParam().quoted);
    // The exact comparison fixes the spelling; parsing the result as well shows that the expected
    // text in the table is itself acceptable JSON.
    EXPECT_NO_THROW(minijson::parse(quoted)) << quoted;
}

using listing::JsonText;

INSTANTIATE_TEST_SUITE_P(
    Table, JsonQuoting,
    ::testing::Values(QuoteCase{"plain", "\"plain\""}, QuoteCase{"a\"b\\c", "\"a\\\"b\\\\c\""},
                      QuoteCase{"ID\r\rCauson", "\"ID\\r\\rCauson\""}, QuoteCase{"a\n\tb", "\"a\\n\\tb\""},
                      QuoteCase{std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
                      QuoteCase{"\xe2\x80\xa2(13) \xe2\x80\xa0 \xc2\xa7 \xc2\xa9",
                                "\"\xe2\x80\xa2(13) \xe2\x80\xa0 \xc2\xa7 \xc2\xa9\""},
                      QuoteCase{"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
                      // Bytes that are not UTF-8 (a raw Windows-1252 bullet, a cut sequence, an overlong
                      // slash, a surrogate) become U+FFFD so the document stays valid.
                      QuoteCase{"\x95", "\"\xef\xbf\xbd\""}, QuoteCase{"a\xe2\x80", "\"a\xef\xbf\xbd\xef\xbf\xbd\""},
                      QuoteCase{"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
                      QuoteCase{"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
                      // A path keeps its bytes: what is not UTF-8 is written as a lone low surrogate
                      // \udc80..\udcff, which no character parses to, and a real é as itself.
                      QuoteCase{"caf\xe9.tap", "\"caf\\udce9.tap\"", JsonText::Bytes},
                      QuoteCase{"caf\xc3\xa9.tap", "\"caf\xc3\xa9.tap\"", JsonText::Bytes},
                      QuoteCase{"\xff\xe2\x80\x9c\x80", "\"\\udcff\xe2\x80\x9c\\udc80\"", JsonText::Bytes},
                      QuoteCase{"\xed\xb3\xa9", "\"\\udced\\udcb3\\udca9\"", JsonText::Bytes},
                      QuoteCase{"a\"\x01", "\"a\\\"\\u0001\"", JsonText::Bytes},
                      // Display text is Windows-1252: its bullet, dagger and section sign become UTF-8.
                      QuoteCase{"\x95(13)\x86\xa7\"", "\"\xe2\x80\xa2(13)\xe2\x80\xa0\xc2\xa7\\\"\"",
                                JsonText::Cp1252}));

TEST(JsonWriter, PlacesCommasBetweenMembersAndItems)
{
    listing::StringSink sink;
    {
        // The writer buffers, so it lives in an inner block: its destructor hands over what is
        // still held before the sink is compared.
        listing::Writer out(sink);
        listing::JsonWriter json(out);
        json.beginObject();
        json.key("a");
        json.value(1);
        json.key("b");
        json.beginArray();
        // The literal must come out as a string. A const char* converts to bool more readily than
        // to std::string, so overloads of value need care here.
        json.value("x");
        // Empty containers need a comma before them as items but none inside, and the item after
        // them needs its comma again.
        json.beginObject();
        json.endObject();
        json.beginArray();
        json.endArray();
        json.value(true);
        json.value(-2LL);
        json.null();
        json.hexValue("\x01\xab");
        json.endArray();
        json.key("c");
        json.value(false);
        json.endObject();
    }
    EXPECT_EQ(sink.text, R"({"a":1,"b":["x",{},[],true,-2,null,"01ab"],"c":false})");
    EXPECT_NO_THROW(minijson::parse(sink.text));
}

TEST(HexBytes, TwoLowerCaseDigitsPerByte)
{
    // The literal is split before `A` because a hex escape takes as many hex digits as follow, and
    // A would be read as one. The length of 5 keeps the leading zero byte.
    EXPECT_EQ(listing::hexBytes(std::string("\x00\x01\xab\xff"
                                            "A",
                                            5)),
              "0001abff41");
    EXPECT_EQ(listing::hexBytes(""), "");
}

// A sink that takes a given number of bytes and then fails, as a full disk does.
class FullSink : public listing::ByteSink {
public:
    explicit FullSink(std::size_t room) : m_room(room) {}
    bool write(const char* data, std::size_t size) override
    {
        // Counted before the room is checked, so refused writes are included.
        ++writes;
        // A piece is taken whole or not at all; a refusal leaves both the text and the remaining
        // room unchanged.
        if (size > m_room)
            return false;
        text.append(data, size);
        m_room -= size;
        return true;
    }
    std::string failureReason() const override { return "No space left on device"; }
    std::string text;
    int writes = 0;

private:
    std::size_t m_room;
};

TEST(Writer, BuffersLargeAndSmallPiecesInOrder)
{
    listing::StringSink sink;
    std::string expected;
    {
        listing::Writer out(sink);
        // More than twice the buffer, so this piece cannot fit in it at once and must still land
        // between its neighbours in order.
        const std::string big(listing::Writer::Capacity * 2 + 17, 'x');
        out.append("head ");
        out.append(big);
        out.repeat(' ', listing::Writer::Capacity + 3);
        // The smallest long long, written as a subtraction because its magnitude does not fit the
        // type. The writer cannot get its digits by simply negating the value.
        out.decimal(-9223372036854775807LL - 1);
        out.put('|');
        out.cp1252("a\x95\x86\xa9z 12345678\x80");
        out.utf8(0x1F600);
        expected = "head " + big + std::string(listing::Writer::Capacity + 3, ' ') + "-9223372036854775808|a" +
                   "\xe2\x80\xa2\xe2\x80\xa0\xc2\xa9z 12345678\xe2\x82\xac\xf0\x9f\x98\x80";
        // Checked while the writer is alive, to show that the tail is still in its buffer; the
        // destructor delivers it before the full comparison below.
        EXPECT_LT(sink.text.size(), expected.size()) << "nothing is held back until the buffer fills";
    }
    EXPECT_EQ(sink.text, expected);
}

TEST(Writer, AFailedWriteIsKeptAndLaterOutputDropped)
{
    // The room equals exactly one buffer, so the first flush succeeds and leaves none, and the
    // next byte sent must fail.
    FullSink sink(listing::Writer::Capacity);
    listing::Writer out(sink);
    out.repeat('a', listing::Writer::Capacity);
    EXPECT_TRUE(out.flush());
    out.append("more");
    EXPECT_FALSE(out.flush());
    EXPECT_TRUE(out.failed());
    EXPECT_EQ(out.failureReason(), "No space left on device");
    out.append("and more");
    EXPECT_FALSE(out.flush());
    // One accepted write and one refused one. The last append and flush must not reach the sink,
    // yet flush goes on reporting the failure.
    EXPECT_EQ(sink.writes, 2) << "nothing is written after the failure";
    EXPECT_EQ(sink.text.size(), listing::Writer::Capacity);
}

struct ReportLineCase {
    veltrane::DialogType kind;
    std::string text;
    std::string detail;
    std::string line;
};

class ReportLines : public ::testing::TestWithParam<ReportLineCase> {};

TEST_P(ReportLines, JoinTheLinesOfAReportWithOneSpace)
{
    // The text and the detail stay separate here: reportLine puts a detail in parentheses at the
    // end and leaves the parentheses out when it is empty.
    const listing::ListedReport report{veltrane::Report{GetParam().kind, GetParam().text}, GetParam().detail};
    EXPECT_EQ(listing::reportLine("dir/x.tap", report), GetParam().line);
}

// A run of breaks becomes one space, so both `\r\r` and `\r\n` give a single one, while a line
// feed on its own is shown as `\n`. Other control characters appear in octal, such as \033 for
// 0x1B, in the detail as well as in the text.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportLines,
    ::testing::Values(
        ReportLineCase{veltrane::DialogType::Error, "Unit 'zxMedia' reports exception. Message ID: #019\r\rCauson: x.",
                       "",
                       "veltrane-ls: dir/x.tap: error: Unit 'zxMedia' reports exception. Message ID: #019 Causon: x."},
        // The report's own breaks are carriage returns; a line feed is a byte of a name, escaped
        // so that it cannot start a false report line.
        ReportLineCase{veltrane::DialogType::Warning, "a\rb\r\nc\nd", "", "veltrane-ls: dir/x.tap: warning: a b c\\nd"},
        ReportLineCase{veltrane::DialogType::Error, "Causon: File 'x\nveltrane-ls: y.tap: error: \x1B[2J' not found.",
                       "No such\x1B[0m",
                       "veltrane-ls: dir/x.tap: error: Causon: File 'x\\nveltrane-ls: y.tap: error: "
                       "\\033[2J' not found. (No such\\033[0m)"},
        // A report is host text: a file name in it keeps the file system's bytes.
        ReportLineCase{veltrane::DialogType::Error, "Causon: File 'n\xc3\xb6.tap' not found.", "Permission denied",
                       "veltrane-ls: dir/x.tap: error: Causon: File 'n\xc3\xb6.tap' not found. (Permission denied)"}));

} // namespace
