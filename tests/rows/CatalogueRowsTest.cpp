// Rows of the catalogue table: which records become rows, their cells, images and cut state.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueRows.h"
#include "MainWindowReport.h"
#include "ReportUnitError.h"
#include "RowsFixture.h"

namespace {

using namespace rowstest;
using catalogue::CatalogueRow;
using Cells = std::vector<std::string>;

// ---- disk rows -----------------------------------------------------------------------------

struct DiskCase {
    // Passed to the suite's name generator, so each value must be unique and hold just letters,
    // digits and underscores; GoogleTest rejects other names.
    const char* what;
    zxMedia::TDisk_FileHeader file;
    Cells cells; // caption, sub-items 0..4, index
    // Compared apart from the cells because the text doesn't settle it: "Screen image" and
    // "Machine codes" both expect DiskFile_Codes.
    std::int8_t image;
};

class DiskCells : public ::testing::TestWithParam<DiskCase> {};

// One record goes through both halves of the code: FillRows picks the row and its image, then the
// cell texts are read back from the medium through that row. Comparing the whole vector also fixes
// the number and order of the cells.
TEST_P(DiskCells, ShowsTheRecordAsTheTableDoes)
{
    const DiskCase& c = GetParam();
    const auto& media = disk({c.file});
    const auto rows = catalogue::FillRows(media, true);
    // An assertion that stops the test, since rows[0] below would be out of bounds on an empty
    // result.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(cellsOf(media, rows[0]), c.cells);
    EXPECT_EQ(rows[0].image, c.image);
}

// The diskFile arguments after the type are start, size, sector count, first sector and first
// track. Position prints track before sector, so the last_track case with sector 16 and track 159
// gives "159:16". Track and sector count are padded to three digits, sector to two. Names fill
// eight characters, counted before unprintable bytes expand: "A", 0x0D and 0x80 take three places
// and leave five spaces, though the two bytes print as "\x95(13)" and "\x95(128)".
INSTANTIATE_TEST_SUITE_P(
    Table, DiskCells,
    ::testing::Values(DiskCase{"boot_basic",
                               diskFile("boot", 'B', 100, 100, 1, 0, 1),
                               {"boot    ", "Auto-bootable file", "100", "100", "001:00", "001", "0"},
                               catalogue::DiskFile_Basic},
                      DiskCase{"screen",
                               diskFile("pic", 'C', 16384, 6912, 27, 9, 1),
                               {"pic     ", "Screen image", "16384", "6912", "001:09", "027", "0"},
                               catalogue::DiskFile_Codes},
                      DiskCase{"last_track",
                               diskFile("far", 'C', 32768, 100, 1, 16, 159),
                               {"far     ", "Machine codes", "32768", "100", "159:16", "001", "0"},
                               catalogue::DiskFile_Codes},
                      DiskCase{"data_array",
                               diskFile("arr", 'D', 0, 53, 1, 0, 0),
                               {"arr     ", "Data: Array", "0", "53", "000:00", "001", "0"},
                               catalogue::DiskFile_Data},
                      DiskCase{"stream",
                               diskFile("log", '#', 1, 2, 255, 3, 7),
                               {"log     ", "Data: Stream record", "1", "2", "007:03", "255", "0"},
                               catalogue::DiskFile_Stream},
                      DiskCase{"other_type",
                               diskFile("e", 'E', 65535, 65535, 0, 0, 1),
                               {"e       ", "Unknown file type [E]", "65535", "65535", "001:00", "000", "0"},
                               catalogue::DiskFile_Other},
                      DiskCase{"control_and_high_bytes",
                               diskFile(std::string("A\x0d\x80", 3), 'C', 32768, 10, 1),
                               {"A\x95(13)\x95(128)     ", "Machine codes", "32768", "10", "001:00", "001", "0"},
                               catalogue::DiskFile_Codes}),
    [](const auto& param) { return std::string(param.param.what); });

// A row's index is its record's place in the catalogue, not its place in the table. Hiding a file
// must not renumber those after it, or a row would read another file's record.
TEST(DiskRows, ErasedFilesAreLeftOutButTheOthersKeepTheirTrueIndices)
{
    auto erased = diskFile("gone", 'C', 32768, 10, 1);
    // A first name byte of 1 is what marks a disk file as erased; the rest of the name stays, so
    // the row can still show "one".
    erased.Name[0] = '\x01';
    const auto& media =
        disk({diskFile("a", 'B', 1, 1, 1), erased, diskFile("c", 'C', 1, 1, 1), diskFile("d", 'D', 1, 1, 1)});

    // With false, record 1 is skipped and the rows point to records 0, 2 and 3.
    const auto hidden = catalogue::FillRows(media, false);
    ASSERT_EQ(hidden.size(), 3u);
    // CellText counts the caption as cell 0, so a sub-item number needs one added to become a cell
    // number.
    EXPECT_EQ(catalogue::CellText(media, hidden[0], catalogue::IndexSubItem + 1), "0");
    EXPECT_EQ(catalogue::CellText(media, hidden[1], catalogue::IndexSubItem + 1), "2");
    EXPECT_EQ(catalogue::CellText(media, hidden[2], catalogue::IndexSubItem + 1), "3");
    EXPECT_EQ(hidden[1].index, 2);

    // With true the erased file returns in its own place, and cut is set for it alone, which sets
    // it apart from live files.
    const auto shown = catalogue::FillRows(media, true);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(shown[1].cut);
    EXPECT_FALSE(shown[0].cut);
    EXPECT_FALSE(shown[2].cut);
    EXPECT_EQ(catalogue::CellText(media, shown[1], 0), "\x86one    "); // the erased mark shows as a dagger
}

// The last argument of disk is the declared number of files. It limits the rows even when records
// are present, so two records with a declared count of 0 give none.
TEST(DiskRows, ADiskThatDeclaresNoFilesShowsNoneWhateverItsCatalogueHolds)
{
    const auto& media = disk({diskFile("a", 'B', 1, 1, 1), diskFile("b", 'C', 1, 1, 1)}, 0);
    EXPECT_TRUE(catalogue::FillRows(media, true).empty());
}

// The opposite mismatch: three files declared but no records held. The declared count alone must
// not produce rows or lead to reads past the end of the catalogue.
TEST(DiskRows, AnEmptyCatalogueGivesNoRows) { EXPECT_TRUE(catalogue::FillRows(disk({}, 3), true).empty()); }

TEST(Rows, NoMediumGivesNoRowsAndEmptyCells)
{
    const zxMedia::MediaState none;
    EXPECT_TRUE(catalogue::FillRows(none, true).empty());
    EXPECT_EQ(catalogue::CellText(none, rowOf(0), 0), "");
}

// A row holds an index rather than the record, so it can outlive what it points to. Each bad
// lookup must give empty text: index 1 is one past the only record, -1 is below the first, and
// cell 7 is past the index in cell 6.
TEST(Rows, ARowWhoseRecordIsGoneHasEmptyCells)
{
    const auto& media = disk({diskFile("a", 'B', 1, 1, 1)});
    EXPECT_EQ(catalogue::CellText(media, rowOf(1), 0), "");
    EXPECT_EQ(catalogue::CellText(media, rowOf(-1), 6), "");
    EXPECT_EQ(catalogue::CellText(media, rowOf(0), 7), "");
}

// ---- tape rows -----------------------------------------------------------------------------

struct TapeCase {
    const char* what;
    zxMedia::TTape_BlockDescriptor block;
    Cells cells;
    std::int8_t image;
};

class TapeCells : public ::testing::TestWithParam<TapeCase> {};

TEST_P(TapeCells, ShowsTheBlockAsTheTableDoes)
{
    const TapeCase& c = GetParam();
    // The leading block puts the tested one at index 1, so an index cell wrongly left at 0 would
    // show up.
    const auto& media = tape({plainBlock(0xFF, 2), c.block});
    const auto rows = catalogue::FillRows(media, false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(cellsOf(media, rows[1]), c.cells);
    EXPECT_EQ(rows[1].image, c.image);
    // Cut marks erased disk files; tape blocks are expected without it, and both blocks are listed
    // even though the second argument is false.
    EXPECT_FALSE(rows[1].cut);
}

// With no decoded header, the row is still expected to read as a header of type 0, "Program", with
// zeros for start, size and Basic size.
zxMedia::TTape_BlockDescriptor undecodedHeaderBlock()
{
    return plainBlock(0, 20); // flag 0 but not the header length: nothing decoded
}

// The headerBlock arguments after the name are length, first parameter and second parameter, shown
// as size, start and Basic size. For arrays the first parameter holds the variable's letter
// instead, so the start cell is blank: 0x8100 has high byte 0x81, whose low five bits are 1,
// giving "a"; 0xD000 gives 16, "p". Block size is the stored length less the flag and checksum
// bytes, so 6914 shows 6912. The subtraction is signed, which is why a stored length of 0 gives -2
// and not a huge number.
INSTANTIATE_TEST_SUITE_P(
    Table, TapeCells,
    ::testing::Values(TapeCase{"program",
                               headerBlock(0, "loader", 300, 10, 280),
                               {"loader    ", "File header: Program", "10", "300", "280", "17", "1"},
                               catalogue::TapeFile_Program},
                      TapeCase{"number_array",
                               headerBlock(1, "scores", 53, 0x8100, 32768),
                               {"scores    ", "File header: Number array \"a\"", "", "53", "32768", "17", "1"},
                               catalogue::TapeFile_Array},
                      TapeCase{"character_array",
                               headerBlock(2, "names", 29, 0xD000, 0),
                               {"names     ", "File header: Character array \"p$\"", "", "29", "0", "17", "1"},
                               catalogue::DiskFile_Stream},
                      TapeCase{"bytes",
                               headerBlock(3, "screen", 6912, 16384, 32768),
                               {"screen    ", "File header: Bytes", "16384", "6912", "32768", "17", "1"},
                               catalogue::TapeFile_Bytes},
                      TapeCase{"unknown_header_type",
                               headerBlock(5, "odd", 1, 2, 3),
                               {"odd       ", "File header: ", "2", "1", "3", "17", "1"},
                               catalogue::NoImage},
                      TapeCase{"data_block",
                               plainBlock(0xFF, 6914),
                               {"", "File body", "", "", "", "6912", "1"},
                               catalogue::TapeFile_Block},
                      TapeCase{"flag0_not_19_bytes",
                               undecodedHeaderBlock(),
                               {"", "File header: Program", "0", "0", "0", "18", "1"},
                               catalogue::TapeFile_Program},
                      TapeCase{"stored_length_0_shows_minus_2",
                               plainBlock(0xFF, 0),
                               {"", "File body", "", "", "", "-2", "1"},
                               catalogue::TapeFile_Block},
                      // Regression: a block of any other flag lost its index and size cells, so sorting and the
                      // selection summary could not find its record.
                      TapeCase{"odd_flag_keeps_index_and_block_size",
                               plainBlock(0x42, 102),
                               {"", "", "", "", "", "100", "1"},
                               catalogue::NoImage}),
    [](const auto& param) { return std::string(param.param.what); });

// Unlike a disk name, where byte 1 becomes a dagger, a tape name loses the byte altogether. The
// ten-character name therefore comes out as nine: "GAME" and five spaces.
TEST(TapeRows, ByteOneIsDroppedFromATapeName)
{
    const auto& media = tape({headerBlock(3, std::string("\x01GAME", 5), 1, 0, 0)});
    EXPECT_EQ(catalogue::CellText(media, rowOf(0), 0), "GAME     ");
}

TEST(TapeRows, AnEmptyTapeGivesNoRows) { EXPECT_TRUE(catalogue::FillRows(tape({}), true).empty()); }

struct LetterCase {
    std::uint8_t nameByte;
    const char* letter;
};

class ArrayLetters : public ::testing::TestWithParam<LetterCase> {};

TEST_P(ArrayLetters, ComeFromTheLowFiveBitsOfTheNameByte)
{
    const LetterCase& c = GetParam();
    // The name byte sits in the high half of the parameter. The low half is filled with 0x5A to
    // show that it has no effect on the letter.
    EXPECT_EQ(catalogue::ArrayLetter(static_cast<std::uint16_t>((c.nameByte << 8) | 0x5A)), c.letter)
        << "byte " << int(c.nameByte);
}

// Low five bits from 1 to 26 give "a" to "z" whatever the upper three are, so 0x81, 0xC1 and 0x41
// all give "a", and 0x9A gives 26, "z". With 0 or 27 to 31 there is no letter and the whole byte
// decides: 0x20 and 0x5F show as themselves, 0x60 and 0x7F have their own substitutes, and the
// control and high bytes listed become "\x95".
INSTANTIATE_TEST_SUITE_P(Table, ArrayLetters,
                         ::testing::Values(LetterCase{0x81, "a"}, LetterCase{0xC1, "a"}, LetterCase{0x9A, "z"},
                                           LetterCase{0xD3, "s"}, LetterCase{0x41, "a"}, LetterCase{0x00, "\x95"},
                                           LetterCase{0x20, " "}, LetterCase{0x60, "\xa7"}, LetterCase{0x9F, "\x95"},
                                           LetterCase{0x7F, "\xa9"}, LetterCase{0xFF, "\x95"}, LetterCase{0x1B, "\x95"},
                                           LetterCase{0x5F, "_"}, LetterCase{0xE0, "\x95"}));

// Covers the full byte range for length alone. The longer form used in disk names, such as
// "\x95(13)", must not appear here, as the letter stands for a single character inside the quotes.
TEST(ArrayLetters, EveryNameByteIsOneCharacterBetweenTheQuotes)
{
    // The counter is an int because an 8-bit one would wrap at 255 and never end the loop.
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(catalogue::ArrayLetter(static_cast<std::uint16_t>(byte << 8)).size(), 1u);
        const auto& media = tape({headerBlock(2, "chars", 5, static_cast<std::uint16_t>(byte << 8), 0)});
        const std::string type = catalogue::CellText(media, rowOf(0), 1);
        // The "x" only holds the place of the letter, so the lengths match exactly when one
        // character was put in.
        EXPECT_EQ(type.size(), std::string("File header: Character array \"x$\"").size()) << type;
    }
}

// ---- columns and the main window's reporter --------------------------------------------------

TEST(Columns, CaptionsFollowTheMediumKind)
{
    const auto tapeCaptions = catalogue::ColumnCaptions(zxMedia::mtTape);
    const auto diskCaptions = catalogue::ColumnCaptions(zxMedia::mtDisk);
    EXPECT_EQ(std::vector<std::string>(tapeCaptions.begin(), tapeCaptions.end()),
              (std::vector<std::string>{"Name", "Block type", "Start", "Size", "Basic size", "Block size"}));
    EXPECT_EQ(std::vector<std::string>(diskCaptions.begin(), diskCaptions.end()),
              (std::vector<std::string>{"Name", "Type", "Start", "Size", "Position", "Sectors"}));
    // The two text columns, name and type, align left, and the numeric ones from column 2 on align
    // right, for both kinds of medium.
    for (int column = 0; column < catalogue::ColumnCount; ++column)
        EXPECT_EQ(catalogue::ColumnRightAligned(column), column >= 2) << column;
}

struct ReportCase {
    std::uint16_t id;
    // Used in two ways: for id 2 it is the file name quoted inside a fixed sentence, and for ids 7
    // and 0 it is the whole cause.
    const char* callerText;
    const char* cause;
};

class MainWindowReports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(MainWindowReports, UseTheProductNameInTheReportForm)
{
    const ReportCase& c = GetParam();
    veltrane::CapturingReportSink sink;
    // Declared after the sink so that it is destroyed first; the redirection ends while the sink
    // still exists.
    veltrane::ScopedReportSink guard(sink);
    catalogue::ReportMainWindowError(c.id, c.callerText, veltrane::DialogType::Error);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].kind, veltrane::DialogType::Error);
    char number[8];
    // At least three digits, so id 1 prints as "001". The largest 16-bit id needs five digits and
    // the terminator, which fits the buffer. The id is widened to unsigned to match the format.
    std::snprintf(number, sizeof number, "%.3u", unsigned{c.id});
    EXPECT_EQ(sink.reports[0].text,
              std::string("'Veltrane' reports exception. Message ID: #") + number + "\r\rCauson: " + c.cause + ".");
}

// Quotes inside a file name are doubled, so it's.pak appears as 'it''s.pak'. Id 0 with empty text
// still gives a complete report, with nothing between "Causon: " and the final full stop.
INSTANTIATE_TEST_SUITE_P(Table, MainWindowReports,
                         ::testing::Values(ReportCase{1, "", "Unsupported file type"},
                                           ReportCase{2, "it's.pak", "Error in loading resource file 'it''s.pak'"},
                                           ReportCase{3, "", "Error of pasting image into ImageList"},
                                           ReportCase{4, "", "GetWindowDC returns NULL"},
                                           ReportCase{5, "",
                                                      "Current display color mode not supports by the application"},
                                           ReportCase{6, "", "GetVersionEx function failed"},
                                           ReportCase{7, "other", "other"}, ReportCase{0, "", ""}));

} // namespace
