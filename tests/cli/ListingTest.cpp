// The lister's parts in-process: arguments, sort words, the JSON writer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Listing.h"
#include "MiniJson.h"

namespace {

using namespace catalogue;

struct SortWordCase {
    const char* word;
    std::uint16_t expected;
};

class SortWords : public ::testing::TestWithParam<SortWordCase> {};

TEST_P(SortWords, GiveTheWordTheWindowWouldHold)
{
    std::uint16_t word = 0xFFFF;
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
    for (const char* bad : {"", "Name", "sizes", "size:down", "size:", ":desc", "original:desc", "name:desc:desc"}) {
        std::uint16_t word = 0x1234;
        EXPECT_FALSE(listing::parseSortWord(bad, word)) << bad;
        EXPECT_EQ(word, 0x1234) << bad;
    }
}

TEST(Arguments, OptionsAndTheImageInAnyOrder)
{
    listing::Options options;
    std::string problem;
    ASSERT_TRUE(
        listing::parseArguments({"--hide-erased", "disk.trd", "--sort", "size:desc", "--json"}, options, problem));
    EXPECT_TRUE(options.json);
    EXPECT_TRUE(options.hideErased);
    EXPECT_EQ(options.sortType, 0x0022);
    EXPECT_EQ(options.path, "disk.trd");

    ASSERT_TRUE(listing::parseArguments({"--sort=name", "--", "--odd.tap"}, options, problem));
    EXPECT_EQ(options.sortType, 0x0004);
    EXPECT_EQ(options.path, "--odd.tap");
    EXPECT_FALSE(options.json);

    ASSERT_TRUE(listing::parseArguments({"-"}, options, problem));
    EXPECT_EQ(options.path, "-");
}

struct UsageCase {
    std::vector<std::string> args;
    const char* problem;
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, NameTheProblem)
{
    listing::Options options;
    std::string problem;
    EXPECT_FALSE(listing::parseArguments(GetParam().args, options, problem));
    EXPECT_EQ(problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    ::testing::Values(UsageCase{{}, "no image given"}, UsageCase{{"--json"}, "no image given"},
                      UsageCase{{"a.trd", "b.trd"}, "only one image can be listed at a time"},
                      UsageCase{{"--sort"}, "--sort needs a key"},
                      UsageCase{{"--frobnicate", "a.trd"}, "unknown option '--frobnicate'"},
                      UsageCase{{""}, "the image path is empty"},
                      UsageCase{{"--sort", "colour", "a.trd"},
                                "unknown sort key 'colour' (use name, type, start, size, var1, var2, native or "
                                "original, with :desc to reverse)"}));

TEST(Arguments, HelpAndVersionNeedNoImage)
{
    listing::Options options;
    std::string problem;
    ASSERT_TRUE(listing::parseArguments({"--help"}, options, problem));
    EXPECT_TRUE(options.help);
    ASSERT_TRUE(listing::parseArguments({"--version"}, options, problem));
    EXPECT_TRUE(options.version);
    EXPECT_EQ(listing::versionText(), std::string("veltrane-ls ") + VELTRANE_EXPECTED_VERSION);
}

struct QuoteCase {
    std::string raw;
    std::string quoted;
};

class JsonQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(JsonQuoting, EscapesWhatJsonForbidsAndKeepsTheRest)
{
    const std::string quoted = listing::JsonWriter::quote(GetParam().raw);
    EXPECT_EQ(quoted, GetParam().quoted);
    EXPECT_NO_THROW(minijson::parse(quoted)) << quoted;
}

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
                      QuoteCase{"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""}));

TEST(JsonWriter, PlacesCommasBetweenMembersAndItems)
{
    listing::JsonWriter json;
    json.beginObject();
    json.key("a");
    json.value(1);
    json.key("b");
    json.beginArray();
    json.value("x");
    json.beginObject();
    json.endObject();
    json.beginArray();
    json.endArray();
    json.value(true);
    json.value(-2LL);
    json.endArray();
    json.key("c");
    json.value(false);
    json.endObject();
    EXPECT_EQ(json.text(), R"({"a":1,"b":["x",{},[],true,-2],"c":false})");
    EXPECT_NO_THROW(minijson::parse(json.text()));
}

TEST(HexBytes, TwoLowerCaseDigitsPerByte)
{
    EXPECT_EQ(listing::hexBytes(std::string("\x00\x01\xab\xff"
                                            "A",
                                            5)),
              "0001abff41");
    EXPECT_EQ(listing::hexBytes(""), "");
}

} // namespace
