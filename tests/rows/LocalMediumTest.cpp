// The rows, cells, summaries and native types read the medium they are given and nothing else:
// a medium of one's own shows what the module's one medium shows for the same records, whatever
// the module holds meanwhile.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueRows.h"
#include "ModuleMedium.h"
#include "RowsFixture.h"
#include "zxMedia.h"

namespace {

using namespace rowstest;
using catalogue::CatalogueRow;

// An erased BASIC program "GAME" of 300 bytes in 2 sectors, a screen, and a file whose type byte
// is the erased mark, which only a disk shows as a dagger.
zxMedia::MediaState diskWithAnErasedProgram()
{
    zxMedia::MediaState media = disk({diskFile(std::string("\x01"
                                                           "AME",
                                                           4),
                                               'B', 10, 300, 2),
                                      diskFile("screen", 'C', 16384, 6912, 27), diskFile("odd", '\x01', 0, 1, 1)});
    media.FileInfo.FileSize = 655360;
    return media;
}

// A name whose first byte is 1, which a tape drops, and an array header.
zxMedia::MediaState tapeWithAnArray()
{
    zxMedia::MediaState media = tape({headerBlock(1,
                                                  std::string("\x01"
                                                              "nums",
                                                              5),
                                                  30, 0x8100, 0),
                                      plainBlock(0xFF, 32), headerBlock(0, "prog", 10, 10, 10), plainBlock(0xFF, 12)});
    media.MediaInfo.TapeFileCount = 2;
    media.FileInfo.FileSize = 117;
    return media;
}

// Everything the catalogue table and the status bar show of a medium.
struct Shown {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::string> nativeTypes;
    std::vector<unsigned> occupied;
    std::vector<std::vector<int>> sorted; // row indices under each key
    std::string catalogueSummary;
    std::string selection;
    std::string selectionWithHeaders;

    bool operator==(const Shown& other) const
    {
        return cells == other.cells && nativeTypes == other.nativeTypes && occupied == other.occupied &&
               sorted == other.sorted && catalogueSummary == other.catalogueSummary && selection == other.selection &&
               selectionWithHeaders == other.selectionWithHeaders;
    }
};

Shown shownOf(const zxMedia::MediaState& media)
{
    Shown shown;
    const std::vector<CatalogueRow> rows = catalogue::FillRows(media, true);
    for (const CatalogueRow& row : rows)
        shown.cells.push_back(cellsOf(media, row));
    for (std::uint16_t i = 0; i < media.DiskCatalogue.size(); ++i) {
        shown.nativeTypes.push_back(zxMedia::DescribeNativeType(media, i));
        shown.occupied.push_back(zxMedia::FileOccupiedSize(media, i));
    }
    for (const std::uint16_t key : {catalogue::sfByName, catalogue::sfByType, catalogue::sfByNativeType}) {
        std::vector<CatalogueRow> sorted = rows;
        catalogue::SortRows(media, key, sorted);
        std::vector<int> order;
        for (const CatalogueRow& row : sorted)
            order.push_back(row.index);
        shown.sorted.push_back(order);
    }
    shown.catalogueSummary = catalogue::CatalogueSummary(media);
    shown.selection = catalogue::SelectionSummary(media, rows, false);
    shown.selectionWithHeaders = catalogue::SelectionSummary(media, rows, true);
    return shown;
}

class LocalMedium : public ::testing::Test {
protected:
    void TearDown() override { zxMedia::state().reset(); }
};

TEST_F(LocalMedium, ShowsWhatTheModulesMediumShowsWhateverTheModuleHolds)
{
    for (const bool diskIsLocal : {true, false}) {
        SCOPED_TRACE(diskIsLocal ? "local disk, module tape" : "local tape, module disk");
        const zxMedia::MediaState local = diskIsLocal ? diskWithAnErasedProgram() : tapeWithAnArray();
        zxMedia::state() = diskIsLocal ? tapeWithAnArray() : diskWithAnErasedProgram();
        const Shown fromLocal = shownOf(local);

        zxMedia::state() = local;
        const Shown fromModule = shownOf(zxMedia::media());
        EXPECT_TRUE(fromLocal == fromModule);
        ASSERT_FALSE(fromLocal.cells.empty());
        EXPECT_EQ(fromLocal.cells, fromModule.cells);
        EXPECT_EQ(fromLocal.nativeTypes, fromModule.nativeTypes);

        // The forms without a medium read the module's, which now holds the same records.
        for (std::uint16_t i = 0; i < local.DiskCatalogue.size(); ++i) {
            EXPECT_EQ(zxMedia::DescribeNativeType(i), fromLocal.nativeTypes[i]);
            EXPECT_EQ(zxMedia::FileOccupiedSize(i), fromLocal.occupied[i]);
            EXPECT_EQ(zxMedia::ZxToDisplayText(local.DiskCatalogue[i].Name), fromLocal.cells[i][0]);
        }
    }
}

TEST_F(LocalMedium, ErasedProgramOfALocalDiskShowsAsOnTheModulesDisk)
{
    zxMedia::state() = tapeWithAnArray(); // a tape's kind must not reach the disk's texts
    const zxMedia::MediaState local = diskWithAnErasedProgram();
    const std::vector<CatalogueRow> rows = catalogue::FillRows(local, true);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].cut);
    EXPECT_EQ(catalogue::CellText(local, rows[0], 0), "\x86"
                                                      "AME    ");
    EXPECT_EQ(catalogue::CellText(local, rows[0], 1), "Basic: Program");
    EXPECT_EQ(catalogue::CellText(local, rows[2], 1), "Unknown file type [\x86]");
    EXPECT_EQ(catalogue::SelectionSummary(local, {rows[0]}, false), "Selected 1 file, 300 bytes");
    EXPECT_EQ(zxMedia::ZxToDisplayText(local.DiskCatalogue[0].Name, local.MediaInfo.MediaType), "\x86"
                                                                                                "AME    ");
}

TEST_F(LocalMedium, TapeNameOfALocalTapeDropsTheByteTheModulesDiskWouldShow)
{
    zxMedia::state() = diskWithAnErasedProgram();
    const zxMedia::MediaState local = tapeWithAnArray();
    EXPECT_EQ(catalogue::CellText(local, rowOf(0), 0), "nums     ");
    EXPECT_EQ(catalogue::CellText(local, rowOf(0), 1), "File header: Number array \"a\"");
}

} // namespace
