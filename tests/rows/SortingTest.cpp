// The sort word, the row comparison, and the once-per-row keys of SortRows.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueRows.h"
#include "RowsFixture.h"

namespace {

using namespace rowstest;
using namespace catalogue;

// ---- ListView1Compare ----------------------------------------------------------------------

struct CompareCase {
    // Does two jobs: pairFor() picks the records by it, and it becomes the name of the test.
    const char* what;
    bool onDisk;
    std::uint16_t sortType;
    int expected; // ListView1Compare(row 0, row 1)
};

// Two records per case, set up by name of the case below.
zxMedia::MediaState pairFor(const std::string& what)
{
    // diskFile() takes the sector before the track, while the case name gives the track first.
    // Track 0, sector 15 comes before track 1, sector 5, so the track decides and the sector
    // counts only within it.
    if (what == "position_000_15_before_001_05")
        return disk({diskFile("a", 'C', 1, 1, 1, 15, 0), diskFile("b", 'C', 1, 1, 1, 5, 1)});
    if (what == "position_001_05_after_000_15")
        return disk({diskFile("a", 'C', 1, 1, 1, 5, 1), diskFile("b", 'C', 1, 1, 1, 15, 0)});
    // The names run against the types, here and in the next cases: if the key were ignored, the
    // tie-break would put "a" before "z" and give 1 instead of -1.
    if (what == "native_hash_before_B")
        return disk({diskFile("z", '#', 1, 1, 1), diskFile("a", 'B', 1, 1, 1)});
    if (what == "native_C_before_D")
        return disk({diskFile("z", 'C', 1, 1, 1), diskFile("a", 'D', 1, 1, 1)});
    // Native types compare by their bytes: 'Z' is 0x5A and 'b' is 0x62. With case folded, z would
    // come after b and the sign would change.
    if (what == "native_upper_before_lower")
        return disk({diskFile("z", 'Z', 1, 1, 1), diskFile("a", 'b', 1, 1, 1)});
    // Names compare without regard to case, and a tie under the name key stays 0: the differing
    // types are not consulted.
    if (what == "names_BOOT_and_boot_equal")
        return disk({diskFile("BOOT", 'C', 1, 1, 1), diskFile("boot", 'B', 1, 1, 1)});
    if (what == "boot_before_boot1")
        return tape({headerBlock(3, "boot", 1, 1, 1), headerBlock(3, "boot1", 1, 1, 1)});
    // Equal starts leave the decision to the names. With case folded "apple" precedes "Banana",
    // though the byte 'B' is lower than 'a'. The descending case uses the same records and expects
    // the opposite sign, so the direction applies to the tie-break as well.
    if (what == "equal_start_falls_to_names" || what == "descending_negates_the_name_tie_break")
        return disk({diskFile("apple", 'C', 500, 1, 1), diskFile("Banana", 'C', 500, 2, 1)});
    // As text "10" would come before "9"; as numbers 9 comes first.
    if (what == "start_is_numeric_not_text")
        return disk({diskFile("a", 'C', 9, 1, 1), diskFile("b", 'C', 10, 1, 1)});
    // An array header has no start to show and sorts as -1, so it stays apart from a code block
    // that really starts at 0.
    if (what == "empty_start_is_minus_1_before_0")
        return tape({headerBlock(1, "arr", 1, 0x8100, 0), headerBlock(3, "code", 1, 0, 0)});
    if (what == "data_block_start_before_0")
        return tape({plainBlock(0xFF, 10), headerBlock(3, "code", 1, 0, 0)});
    // A data block and a program header tie under the native type key on a tape. The names then
    // decide, and the empty name of the data block sorts before "prog", hence 1.
    if (what == "tape_native_data_and_program_tie_by_name")
        return tape({headerBlock(0, "prog", 1, 0, 0), plainBlock(0xFF, 10)});
    if (what == "tape_native_program_before_bytes")
        return tape({headerBlock(0, "zz", 1, 0, 0), headerBlock(3, "aa", 1, 0, 0)});
    if (what == "type_text_is_lower_cased")
        return tape({plainBlock(0xFF, 10), headerBlock(0, "x", 1, 0, 0)});
    // As a signed char 0x80 would be negative and come before 'z'; as an unsigned byte it is 128
    // and comes after.
    if (what == "names_compare_as_unsigned_bytes")
        return disk({diskFile(std::string("\x80", 1), 'C', 1, 1, 1), diskFile("zz", 'C', 1, 1, 1)});
    // The sizes compared are -2 and 0. In unsigned 16-bit arithmetic the first would wrap to 65534
    // and sort last.
    if (what == "block_size_minus_2_is_signed")
        return tape({plainBlock(0xFF, 0), plainBlock(0xFF, 2)});
    // Sizes 48 and 38: a flag other than 0xFF does not keep the block's size from being the key.
    if (what == "odd_flag_block_sorts_by_its_block_size")
        return tape({plainBlock(0x42, 50), plainBlock(0xFF, 40)});
    if (what == "word_without_a_key_keeps_order")
        return disk({diskFile("b", 'C', 2, 1, 1), diskFile("a", 'C', 1, 1, 1)});
    // A table entry without records fails here, and again at the row count check in the test,
    // since an empty medium is returned.
    ADD_FAILURE() << "no records for " << what;
    return {};
}

class Compare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(Compare, FollowsTheKeyThenTheName)
{
    const CompareCase& c = GetParam();
    const zxMedia::MediaState media = pairFor(c.what);
    const auto rows = FillRows(media, true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(ListView1Compare(media, c.sortType, rows[0], rows[1]), c.expected);
    // Swapping the rows must negate the result exactly. A comparison without this property would
    // give std::stable_sort in the tests below no consistent order.
    EXPECT_EQ(ListView1Compare(media, c.sortType, rows[1], rows[0]), -c.expected);
}

// The last argument makes the test name from the case name. GoogleTest needs such names to be
// unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, Compare,
                         ::testing::Values(CompareCase{"position_000_15_before_001_05", true, sfByVar1, -1},
                                           CompareCase{"position_001_05_after_000_15", true, sfByVar1, 1},
                                           CompareCase{"native_hash_before_B", true, sfByNativeType, -1},
                                           CompareCase{"native_C_before_D", true, sfByNativeType, -1},
                                           CompareCase{"native_upper_before_lower", true, sfByNativeType, -1},
                                           CompareCase{"names_BOOT_and_boot_equal", true, sfByName, 0},
                                           CompareCase{"boot_before_boot1", false, sfByName, -1},
                                           CompareCase{"equal_start_falls_to_names", true, sfByStart, -1},
                                           CompareCase{"descending_negates_the_name_tie_break", true,
                                                       static_cast<std::uint16_t>(sfByStart | sfDescending), 1},
                                           CompareCase{"start_is_numeric_not_text", true, sfByStart, -1},
                                           CompareCase{"empty_start_is_minus_1_before_0", false, sfByStart, -1},
                                           CompareCase{"data_block_start_before_0", false, sfByStart, -1},
                                           CompareCase{"tape_native_data_and_program_tie_by_name", false,
                                                       sfByNativeType, 1},
                                           CompareCase{"tape_native_program_before_bytes", false, sfByNativeType, -1},
                                           CompareCase{"type_text_is_lower_cased", false, sfByType, -1},
                                           CompareCase{"names_compare_as_unsigned_bytes", true, sfByName, 1},
                                           CompareCase{"block_size_minus_2_is_signed", false, sfByVar2, -1},
                                           CompareCase{"odd_flag_block_sorts_by_its_block_size", false, sfByVar2, 1},
                                           CompareCase{"word_without_a_key_keeps_order", true, 0, 0}),
                         [](const auto& param) { return std::string(param.param.what); });

TEST(Compare, TheFirstKeyFlagDecidesWhenSeveralAreSet)
{
    const zxMedia::MediaState media = disk({diskFile("b", 'C', 1, 9, 1), diskFile("a", 'C', 2, 1, 1)});
    const auto rows = FillRows(media, true);
    // Name comes before Size in the key order.
    EXPECT_EQ(ListView1Compare(media, sfByName | sfBySize, rows[0], rows[1]), 1);
    // Start puts b (1) before a (2), while Size would put b (9) after a (1), so -1 shows that
    // Start decided.
    EXPECT_EQ(ListView1Compare(media, sfByStart | sfBySize, rows[0], rows[1]), -1);
}

// ---- SortRows against the comparison --------------------------------------------------------

// A name mostly of a few letters, so that names tie and share beginnings, and sometimes of any
// byte: every display text a byte has (•(n), §, ©, the dagger, nothing) sorts as the name does.
std::string randomName(std::mt19937& rng, std::size_t length)
{
    static const char letters[] = "aAbB1 \x01\x80";
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::string name;
    for (std::size_t i = 0; i < length; ++i) {
        const int choice = pick(rng);
        // Choices 0 to 7 index the eight listed characters; 8 and 9, two draws in ten, take any
        // byte from 0 to 255.
        name += choice < 8 ? letters[choice] : static_cast<char>(anyByte(rng));
    }
    return name;
}

zxMedia::MediaState randomDisk(std::mt19937& rng, int count)
{
    static const char types[] = "BCD#bE";
    std::vector<zxMedia::TDisk_FileHeader> files;
    std::uniform_int_distribution<int> small(0, 3);
    for (int i = 0; i < count; ++i) {
        // One draw in four gives 16384; the others draw again for 0, 1000, 2000 or 3000. So few
        // values make ties common, which is what tests the tie-break. Together with the length
        // 6912 below, 16384 is the Spectrum's screen memory.
        const auto start = static_cast<std::uint16_t>(small(rng) == 0 ? 16384 : small(rng) * 1000);
        const auto length = static_cast<std::uint16_t>(small(rng) == 0 ? 6912 : small(rng) * 300);
        // The type index is at most 3 + 2 = 5, the last of the six types. C++ leaves the order of
        // the draws within one argument list open, so another compiler may build other records
        // from the same seed; the tests must not depend on particular ones.
        files.push_back(diskFile(randomName(rng, 8), types[small(rng) + (i % 3)], start, length,
                                 static_cast<std::uint8_t>(small(rng) + 1), static_cast<std::uint8_t>(small(rng) * 5),
                                 static_cast<std::uint8_t>(small(rng))));
    }
    return disk(std::move(files));
}

// A TZX block that is no tape block: one with a text of its own (of mixed case, some of them
// texts that other rows have too), or one named by its ID alone.
zxMedia::TTape_BlockDescriptor namedBlock(std::uint8_t id)
{
    zxMedia::TTape_BlockDescriptor block;
    block.TzxBlockId = id;
    // Marks the block as one that is shown by name; its header and length keep their defaults.
    block.TzxNamedBlock = true;
    return block;
}

zxMedia::MediaState randomTape(std::mt19937& rng, int count)
{
    static const char* const texts[] = {"Text \"Side A\"", "text \"side a\"", "Pause 100 ms",
                                        "File body",       "Text \"\x80\"",   "Group start \"B\""};
    std::vector<zxMedia::TTape_BlockDescriptor> blocks;
    zxMedia::TTzx_BlockTexts own;
    std::uniform_int_distribution<int> small(0, 5);
    for (int i = 0; i < count; ++i) {
        // Even positions draw kinds 0 to 5 and odd ones 2 to 7, so the named blocks, kinds 6 and
        // 7, stand at odd positions only. Kinds 0 and 1 are data blocks, 2 is a short block with
        // another flag, and 3 to 5 are headers, whose types reach 5 and so pass the standard 0 to
        // 3.
        const int kind = small(rng) + (i % 2 == 0 ? 0 : 2);
        if (kind == 6) {
            blocks.push_back(namedBlock(0x30));
            // The text is tied to the block by its position. This holds because each branch adds
            // exactly one block per turn, so i is the index of the block just added.
            own.add(i, texts[small(rng)]);
        } else if (kind == 7) {
            blocks.push_back(namedBlock(small(rng) < 3 ? 0x22 : 0x07));
        } else if (kind <= 1)
            blocks.push_back(plainBlock(0xFF, static_cast<std::uint16_t>(small(rng) * 100)));
        else if (kind == 2)
            blocks.push_back(
                plainBlock(static_cast<std::uint8_t>(small(rng) + 1), static_cast<std::uint16_t>(small(rng))));
        else
            blocks.push_back(headerBlock(
                static_cast<std::uint8_t>(small(rng)), randomName(rng, 10), static_cast<std::uint16_t>(small(rng) * 10),
                static_cast<std::uint16_t>(small(rng) * 0x4000), static_cast<std::uint16_t>(small(rng))));
    }
    zxMedia::MediaState media = tape(std::move(blocks));
    // tape() sets the TAP format, so this has to come after it.
    zxMedia::SetMediaFormat(media.MediaInfo, zxMedia::MediaFormat::Tzx);
    media.TzxBlockTexts = own;
    return media;
}

// Checks SortRows(), which prepares its keys once per row, against a plain stable sort that calls
// the comparison for each pair. A change to how either side derives a key shows up here as a
// different order.
TEST(SortRows, GivesTheOrderOfTheComparisonForEveryKeyAndDirection)
{
    const std::uint16_t keys[] = {sfByName, sfByType, sfByStart, sfBySize, sfByVar1, sfByVar2, sfByNativeType};
    // A fixed seed, so that a failing round can be run again with the same build.
    std::mt19937 rng(2930);
    for (int round = 0; round < 40; ++round) {
        const bool onDisk = round % 2 == 0;
        const zxMedia::MediaState media = onDisk ? randomDisk(rng, 60) : randomTape(rng, 60);
        const auto filled = FillRows(media, true);
        for (std::uint16_t key : keys) {
            for (bool descending : {false, true}) {
                // The | operator works on int, so the result has to be cast back to the 16-bit
                // sort word.
                const auto word = static_cast<std::uint16_t>(key | (descending ? sfDescending : 0));
                auto expected = filled;
                // Stable, so rows that compare equal keep their catalogue order; SortRows() must
                // do the same.
                std::stable_sort(expected.begin(), expected.end(), [&](const CatalogueRow& a, const CatalogueRow& b) {
                    return ListView1Compare(media, word, a, b) < 0;
                });
                auto sorted = filled;
                SortRows(media, word, sorted);
                ASSERT_EQ(sorted.size(), expected.size());
                for (std::size_t i = 0; i < sorted.size(); ++i) {
                    // Comparing indices is stricter than comparing keys: two tied rows in swapped
                    // places fail here, though the ordering check below would accept them.
                    ASSERT_EQ(sorted[i].index, expected[i].index)
                        << (onDisk ? "disk" : "tape") << " word " << word << " position " << i;
                    // The image and the cut mark must travel with their index when rows are moved.
                    ASSERT_EQ(sorted[i].image, expected[i].image);
                    ASSERT_EQ(sorted[i].cut, expected[i].cut);
                }
                // And the result is ordered by the comparison itself.
                for (std::size_t i = 1; i < sorted.size(); ++i)
                    ASSERT_LE(ListView1Compare(media, word, sorted[i - 1], sorted[i]), 0);
            }
        }
    }
}

TEST(SortRows, LeavesCatalogueOrderWhenOriginalOrderIsSetWhateverElseIs)
{
    // Neither the names nor the starts are in order, so sorting by either key would give 1, 2, 0
    // and be noticed.
    const zxMedia::MediaState media =
        disk({diskFile("c", 'C', 3, 1, 1), diskFile("a", 'C', 1, 1, 1), diskFile("b", 'C', 2, 1, 1)});
    // The original order flag overrides a key here, whereas the menu check below lets the key win.
    // The last two words have no key at all, and the direction alone must not reverse the rows.
    for (std::uint16_t word :
         {sfOriginalOrder, static_cast<std::uint16_t>(sfOriginalOrder | sfByName), std::uint16_t{0}, sfDescending}) {
        auto rows = FillRows(media, true);
        SortRows(media, word, rows);
        EXPECT_EQ(rows[0].index, 0) << word;
        EXPECT_EQ(rows[1].index, 1) << word;
        EXPECT_EQ(rows[2].index, 2) << word;
    }
}

TEST(SortRows, SortsByNameAscendingAndDescending)
{
    const zxMedia::MediaState media =
        tape({headerBlock(3, "beta", 1, 1, 1), headerBlock(3, "Alpha", 1, 1, 1), headerBlock(3, "gamma", 1, 1, 1)});
    auto rows = FillRows(media, true);
    SortRows(media, sfByName, rows);
    EXPECT_EQ((std::vector<int>{rows[0].index, rows[1].index, rows[2].index}), (std::vector<int>{1, 0, 2}));
    // Starts from the rows already sorted; as the names all differ, the earlier order cannot
    // affect the result.
    SortRows(media, sfByName | sfDescending, rows);
    EXPECT_EQ((std::vector<int>{rows[0].index, rows[1].index, rows[2].index}), (std::vector<int>{2, 0, 1}));
}

// ---- the sort word, the menu and the arrow ----------------------------------------------------

struct SelectCase {
    std::uint16_t before;
    std::uint16_t key;
    std::uint16_t after;
};

class Select : public ::testing::TestWithParam<SelectCase> {};

TEST_P(Select, KeepsOnlyTheDirectionAndTheActiveKey)
{
    const SelectCase& c = GetParam();
    // Choosing the active key flips the direction; choosing another starts ascending. 0x0006 is
    // Name descending, so Name gives 0x0004 and Size gives 0x0020.
    EXPECT_EQ(SelectSortKey(c.before, c.key), c.after);
}

// In 0x0035 the Size flag 0x0020 is set and the direction bit 0x0002 is not, so choosing Size
// counts as a repeat: the direction turns on, the other flags go, and 0x0022 is left. In 0x0003
// the chosen key is absent, so its descending bit is dropped.
INSTANTIATE_TEST_SUITE_P(Table, Select,
                         ::testing::Values(SelectCase{0x0001, sfByName, 0x0004}, SelectCase{0x0004, sfByName, 0x0006},
                                           SelectCase{0x0006, sfByName, 0x0004}, SelectCase{0x0006, sfBySize, 0x0020},
                                           SelectCase{0x0020, sfByVar2, 0x0080},
                                           SelectCase{0x0003, sfByNativeType, 0x0100},
                                           SelectCase{0x0102, sfByNativeType, 0x0100},
                                           // Stored words may carry several flags: only the chosen key survives.
                                           SelectCase{0x0007, sfByName, 0x0004}, SelectCase{0x0035, sfBySize, 0x0022},
                                           SelectCase{0x0000, sfByStart, 0x0010}));

TEST(Select, ASequenceOfChoicesTogglesTheSameKeyAndRestartsOthersAscending)
{
    std::uint16_t word = sfOriginalOrder;
    const std::pair<std::uint16_t, std::uint16_t> steps[] = {
        {sfByName, 0x0004}, {sfByName, 0x0006}, {sfByName, 0x0004},  {sfByName, 0x0006},
        {sfBySize, 0x0020}, {sfBySize, 0x0022}, {sfByStart, 0x0010},
    };
    for (const auto& [key, expected] : steps) {
        // Each result is fed into the next step, so the table is one continuous session and its
        // order matters.
        word = SelectSortKey(word, key);
        EXPECT_EQ(word, expected);
    }
}

struct MenuCase {
    std::uint16_t word;
    // Position in the sort menu: 0 to 6 for the keys, 7 for the original order, -1 when nothing is
    // to be checked.
    int checkItem;
    // -1 means no arrow. Sorting by native type has a menu item but no column, so it has neither
    // an arrow column nor an image, even when descending.
    int arrowColumn;
    ImageIndex arrow;
};

class MenuAndArrow : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuAndArrow, FollowTheFirstFlagSet)
{
    const MenuCase& c = GetParam();
    EXPECT_EQ(SortMenuCheckIndex(c.word), c.checkItem);
    EXPECT_EQ(SortArrowColumn(c.word), c.arrowColumn);
    EXPECT_EQ(SortArrowImage(c.word), c.arrow);
}

// 0x0120 sets both Size and native type: Size comes first in the key order, so item 3 and column 3
// are expected. 0x0002 is a direction without a key and selects nothing.
INSTANTIATE_TEST_SUITE_P(Table, MenuAndArrow,
                         ::testing::Values(MenuCase{0x0001, 7, -1, NoImage}, MenuCase{0x0004, 0, 0, SortUp},
                                           MenuCase{0x0006, 0, 0, SortDown}, MenuCase{0x0008, 1, 1, SortUp},
                                           MenuCase{0x0012, 2, 2, SortDown}, MenuCase{0x0020, 3, 3, SortUp},
                                           MenuCase{0x0040, 4, 4, SortUp}, MenuCase{0x0082, 5, 5, SortDown},
                                           MenuCase{0x0100, 6, -1, NoImage}, MenuCase{0x0102, 6, -1, NoImage},
                                           MenuCase{0x0000, -1, -1, NoImage}, MenuCase{0x0002, -1, -1, NoImage},
                                           // A key flag beats sfOriginalOrder in the menu; the first key wins.
                                           MenuCase{0x0021, 3, 3, SortUp}, MenuCase{0x0120, 3, 3, SortUp}));

TEST(ColumnKeys, HeadersZeroToFiveSelectTheirKeysAndNothingElseDoes)
{
    const std::uint16_t expected[] = {sfByName, sfByType, sfByStart, sfBySize, sfByVar1, sfByVar2};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(ColumnSortKey(column), expected[column]) << column;
    // Columns outside 0 to 5 give 0, a word without a key, and sorting by that leaves the rows as
    // they are.
    EXPECT_EQ(ColumnSortKey(-1), 0);
    EXPECT_EQ(ColumnSortKey(6), 0);
}

} // namespace
