// The rows of an SCL archive are those of the disk its files make, and a TZX tape's data blocks
// are rows of a TAP's; every other TZX block is a row that names it and has nothing else.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueRows.h"
#include "ImageBuilders.h"
#include "ReportUnitError.h"
#include "RowsFixture.h"
#include "Utilities.h"
#include "zxMedia.h"

namespace {

using namespace rowstest;
using catalogue::CatalogueRow;
using imagebuilders::Bytes;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TzxBuilder;

// Writes each built image to a temporary directory and loads it as a host file, so the rows
// compared come from the real loaders. Anything reported during a load fails the test.
class ImageRows : public ::testing::Test {
protected:
    zxMedia::MediaState load(const std::string& name, const Bytes& bytes)
    {
        zxMedia::MediaState media;
        // EXPECT and not ASSERT, since GoogleTest's fatal checks cannot be used in a function that
        // returns a value. After a failed load the test goes on with whatever media holds.
        EXPECT_EQ(zxMedia::LoadImageFile(m_dir.write(name, bytes), media), zxMedia::LoadResult::Loaded) << name;
        EXPECT_TRUE(m_sink.reports.empty()) << name;
        return media;
    }

    imagebuilders::TempDir m_dir;
    veltrane::CapturingReportSink m_sink;
    // Declared after m_sink because it takes a reference to it: members are built in this order
    // and destroyed in reverse, so the sink outlives its guard.
    veltrane::ScopedReportSink m_guard{m_sink};
};

// The catalogue summary without its media size, which is the host file's.
std::string countsOf(const std::string& summary) { return summary.substr(0, summary.find(" / Media size")); }

// Compares two media through everything the catalogue shows: cells, images, cut marks, summaries
// and the order under several sort keys. Only the media size is left out, as the two host files
// differ in length.
void expectSameRows(const zxMedia::MediaState& a, const zxMedia::MediaState& b, bool showErased)
{
    const std::vector<CatalogueRow> rowsA = catalogue::FillRows(a, showErased);
    const std::vector<CatalogueRow> rowsB = catalogue::FillRows(b, showErased);
    // The loops below index both lists by one counter, so unequal sizes must stop here. ASSERT
    // leaves this function only; the calling test goes on.
    ASSERT_EQ(rowsA.size(), rowsB.size());
    for (std::size_t i = 0; i < rowsA.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(cellsOf(a, rowsA[i]), cellsOf(b, rowsB[i]));
        EXPECT_EQ(rowsA[i].image, rowsB[i].image);
        EXPECT_EQ(rowsA[i].cut, rowsB[i].cut);
    }
    EXPECT_EQ(countsOf(catalogue::CatalogueSummary(a)), countsOf(catalogue::CatalogueSummary(b)));
    for (const bool headerSizes : {false, true})
        EXPECT_EQ(catalogue::SelectionSummary(a, rowsA, headerSizes),
                  catalogue::SelectionSummary(b, rowsB, headerSizes));
    for (const std::uint16_t key : {catalogue::sfByName, catalogue::sfByType, catalogue::sfByVar1, catalogue::sfByVar2,
                                    catalogue::sfByNativeType}) {
        std::vector<CatalogueRow> sortedA = rowsA;
        std::vector<CatalogueRow> sortedB = rowsB;
        // Both lists start in the same order, so equal indices at each position mean that the
        // keys, and the handling of ties, agree between the two formats.
        catalogue::SortRows(a, key, sortedA);
        catalogue::SortRows(b, key, sortedB);
        for (std::size_t i = 0; i < sortedA.size(); ++i)
            EXPECT_EQ(sortedA[i].index, sortedB[i].index) << "key " << key << ", row " << i;
    }
}

TEST_F(ImageRows, SclShowsTheRowsOfTheTrdOfItsFiles)
{
    DiskImageBuilder files;
    files.addFile("boot", 'B', 120, 100, 1).addFile("screen", 'C', 16384, 6912, 27).addFile("font", 'C', 31744, 768, 3);
    files.addFile("gone", 'C', 32768, 500, 2).addFile("song", 'S', 49152, 3000, 12).addFile("arr", 'D', 0, 40, 1);
    // Gives the passes with erased files shown and hidden something to differ in.
    files.eraseFile(3);
    const zxMedia::MediaState trd = load("disk.trd", files.trd());
    const zxMedia::MediaState scl = load("disk.scl", files.scl());
    for (const bool showErased : {false, true}) {
        SCOPED_TRACE(showErased ? "erased shown" : "erased hidden");
        expectSameRows(scl, trd, showErased);
    }
    // All six added files count, the erased one included.
    EXPECT_EQ(catalogue::CatalogueSummary(scl),
              "Total 6 files / Media size " + Utilities::FormatByteSize(scl.FileInfo.FileSize));
}

TEST_F(ImageRows, TzxOfATapShowsTheRowsOfTheTap)
{
    TapeBuilder tape;
    // Besides the usual headers and data, the tape has a data block with flag 0x42 and a header of
    // type 7, outside the standard types 0 to 3, so the odd cases are compared as well.
    tape.file("program", 40).header(1, "numbers", 20, 0x8100, 0).data(20).header(2, "chars", 5, 0xC300, 0).data(5);
    tape.header(3, "screen", 6912, 16384, 32768).data(6912).data(3, 0x42).header(7, "odd", 1, 2, 3);
    expectSameRows(load("tape.tzx", TzxBuilder().tape(tape).tzx()), load("tape.tap", tape.tap()), false);
}

TEST_F(ImageRows, TzxBlocksWithoutDataAreNamedRowsOfNothingElse)
{
    const zxMedia::MediaState media = load("every.tzx", TzxBuilder::everyBlock().tzx());
    const auto names = TzxBuilder::everyBlockNames();
    const std::vector<CatalogueRow> rows = catalogue::FillRows(media, false);
    ASSERT_EQ(rows.size(), names.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const std::string index = std::to_string(i);
        // Rows 0, 1 and 4 are a header and two data blocks with cells of their own, which are
        // checked after the loop.
        if (names[i].second.empty())
            continue;
        EXPECT_EQ(cellsOf(media, rows[i]), (std::vector<std::string>{"", names[i].second, "", "", "", "", index}));
        EXPECT_EQ(rows[i].image, catalogue::NoImage);
    }
    EXPECT_EQ(cellsOf(media, rows[0]),
              (std::vector<std::string>{"every     ", "File header: Bytes", "32768", "6", "32768", "17", "0"}));
    EXPECT_EQ(rows[0].image, catalogue::TapeFile_Bytes);
    for (const std::size_t data : {1u, 4u}) {
        EXPECT_EQ(cellsOf(media, rows[data]),
                  (std::vector<std::string>{"", "File body", "", "", "", "6", std::to_string(data)}));
        EXPECT_EQ(rows[data].image, catalogue::TapeFile_Block);
    }
    EXPECT_EQ(catalogue::CatalogueSummary(media),
              "Total 1 file / 30 blocks / Media size " + Utilities::FormatByteSize(media.FileInfo.FileSize));

    // A named block counts as a selected block and adds no bytes, with or without the headers.
    EXPECT_EQ(catalogue::SelectionSummary(media, rows, false), "Selected 30 blocks, " + Utilities::FormatByteSize(12));
    // The two data blocks hold 6 bytes each, which makes 12; counting headers adds the 17 bytes of
    // row 0 and gives 29.
    EXPECT_EQ(catalogue::SelectionSummary(media, rows, true), "Selected 30 blocks, " + Utilities::FormatByteSize(29));

    // Sorting by type puts the named rows among the others by their text; by the size cells,
    // which they leave empty, before every block of data.
    std::vector<CatalogueRow> byType = rows;
    catalogue::SortRows(media, catalogue::sfByType, byType);
    // "File body" comes before "File header: Bytes" because b sorts before h, and both come before
    // the texts that begin with "TZX".
    EXPECT_EQ(catalogue::CellText(media, byType.front(), 1), "File body");
    EXPECT_EQ(catalogue::CellText(media, byType.back(), 1), "TZX: Unknown block 0x4B");
    std::vector<CatalogueRow> bySize = rows;
    catalogue::SortRows(media, catalogue::sfByVar2 | catalogue::sfDescending, bySize);
    // Descending puts the header's 17 first and the two blocks of 6 next, so position 3 is the
    // first row with an empty size cell.
    EXPECT_EQ(bySize[0].index, 0);
    EXPECT_EQ(catalogue::CellText(media, bySize[3], 5), "");
}

} // namespace
