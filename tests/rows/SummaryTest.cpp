// The catalogue and selection summaries of the status bar.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueRows.h"
#include "RowsFixture.h"
#include "Utilities.h"

namespace {

using namespace rowstest;
using catalogue::CatalogueRow;

// The medium still holds one file record, yet the text says it is empty, so the declared count,
// here 0, decides and not the list of records.
TEST(CatalogueSummary, DiskThatDeclaresNoFilesIsEmpty)
{
    EXPECT_EQ(catalogue::CatalogueSummary(disk({diskFile("a", 'B', 1, 1, 1)}, 0)), "No files - Disk is empty");
}

// With one record the text uses the singular "file". FilesScanned is then raised to 3 while the
// list still holds a single record, which shows that the count comes from the scan and not from
// the list. 900 bytes are spelled out in bytes.
TEST(CatalogueSummary, DiskCountsTheScannedFilesErasedIncluded)
{
    auto media = disk({diskFile("a", 'B', 1, 1, 1)});
    media.FileInfo.FileSize = 655360;
    EXPECT_EQ(catalogue::CatalogueSummary(media), "Total 1 file / Media size " + Utilities::FormatByteSize(655360));
    media.MediaInfo.FilesScanned = 3;
    media.FileInfo.FileSize = 900;
    EXPECT_EQ(catalogue::CatalogueSummary(media), "Total 3 files / Media size 900 bytes");
}

TEST(CatalogueSummary, EmptyTapeIsClear) { EXPECT_EQ(catalogue::CatalogueSummary(tape({})), "No files - Clear tape"); }

// A lone header makes a block but no file: zero takes the plural "files" and one takes the
// singular "block", so the two words are chosen separately.
TEST(CatalogueSummary, OneBlockTapeHasNoFile)
{
    auto media = tape({headerBlock(0, "x", 10, 0, 0)});
    media.FileInfo.FileSize = 21;
    EXPECT_EQ(catalogue::CatalogueSummary(media), "Total 0 files / 1 block / Media size 21 bytes");
}

TEST(CatalogueSummary, TapeWithOneFileAndTwoBlocks)
{
    auto media = tape({headerBlock(0, "x", 10, 0, 0), plainBlock(0xFF, 12)});
    media.MediaInfo.TapeFileCount = 1;
    media.FileInfo.FileSize = 35;
    EXPECT_EQ(catalogue::CatalogueSummary(media), "Total 1 file / 2 blocks / Media size 35 bytes");
}

// Regression: the tape counts were cut to 16 bits, so 65537 files read as "1 file".
TEST(CatalogueSummary, TapeCountsAbove65535AreShownInFull)
{
    auto media = tape({plainBlock(0xFF, 2)});
    media.MediaInfo.TapeFileCount = 65537;
    // 131074 is 2 * 65536 + 2, so a cut to 16 bits would show 2 blocks here.
    media.MediaInfo.TapeBlockCount = 131074;
    media.FileInfo.FileSize = 100;
    EXPECT_EQ(catalogue::CatalogueSummary(media), "Total 65537 files / 131074 blocks / Media size 100 bytes");
}

// A state without a medium must give an empty string, not a count of zero files.
TEST(CatalogueSummary, NoMediumGivesNoText) { EXPECT_EQ(catalogue::CatalogueSummary(zxMedia::MediaState{}), ""); }

// With an empty selection the medium alone decides the noun: files on a disk, blocks on a tape.
TEST(SelectionSummary, NothingSelectedOnADiskAndOnATape)
{
    EXPECT_EQ(catalogue::SelectionSummary(disk({diskFile("a", 'B', 1, 1, 1)}), {}, false), "Selected 0 files, 0 bytes");
    EXPECT_EQ(catalogue::SelectionSummary(tape({plainBlock(0xFF, 4)}), {}, true), "Selected 0 blocks, 0 bytes");
}

TEST(SelectionSummary, DiskFilesCountWhatTheyOccupy)
{
    // 700 bytes fill 3 sectors to within 254 bytes: 700; 0 bytes in 1 sector count the sector: 256;
    // 1 byte in 2 sectors counts both: 512.
    const auto& media = disk({diskFile("a", 'C', 1, 700, 3), diskFile("b", 'C', 1, 0, 1), diskFile("c", 'C', 1, 1, 2)});
    // A sector has 256 bytes, so 3 of them hold 768, only 68 more than 700, and the length stands.
    // The empty file adds its sector: 700 + 256 = 956.
    EXPECT_EQ(catalogue::SelectionSummary(media, {rowOf(0), rowOf(1)}, false), "Selected 2 files, 956 bytes");
    EXPECT_EQ(catalogue::SelectionSummary(media, {rowOf(2)}, false), "Selected 1 file, 512 bytes");
}

// The last argument decides whether a header's 17 bytes count. The data block of 102 bytes gives
// 100 once its flag and checksum bytes are left out, so the sums are 100 and 100 + 17 = 117. Both
// orders of selection must give the same text.
TEST(SelectionSummary, HeaderAndDataCountHeadersOnlyWhenAsked)
{
    const auto& media = tape({headerBlock(0, "prog", 100, 0, 100), plainBlock(0xFF, 102)});
    for (const auto& selection :
         {std::vector<CatalogueRow>{rowOf(0), rowOf(1)}, std::vector<CatalogueRow>{rowOf(1), rowOf(0)}}) {
        EXPECT_EQ(catalogue::SelectionSummary(media, selection, false), "Selected 2 blocks, 100 bytes");
        EXPECT_EQ(catalogue::SelectionSummary(media, selection, true), "Selected 2 blocks, 117 bytes");
    }
    // A header on its own still counts as a block although its bytes are left out.
    EXPECT_EQ(catalogue::SelectionSummary(media, {rowOf(0)}, false), "Selected 1 block, 0 bytes");
}

TEST(SelectionSummary, SizesOfAKilobyteAndMoreUseTheSizeText)
{
    const auto& media = tape({plainBlock(0xFF, 6914)});
    // 6914 less the flag and checksum bytes is 6912.
    EXPECT_EQ(catalogue::SelectionSummary(media, {rowOf(0)}, false),
              "Selected 1 block, " + Utilities::FormatByteSize(6912));
}

// Regression: a block of another flag had no index cell, so the summary could not count it.
TEST(SelectionSummary, OddFlagBlockCountsLikeAHeaderBlock)
{
    // Without flag and checksum the blocks hold 50 and 10 bytes. The 50 follow the same switch as
    // a header's bytes: 10 without them, 60 with them.
    const auto& media = tape({plainBlock(0x42, 52), plainBlock(0xFF, 12)});
    EXPECT_EQ(catalogue::SelectionSummary(media, {rowOf(0), rowOf(1)}, false), "Selected 2 blocks, 10 bytes");
    EXPECT_EQ(catalogue::SelectionSummary(media, {rowOf(0), rowOf(1)}, true), "Selected 2 blocks, 60 bytes");
}

TEST(SelectionSummary, ARowWithoutARecordIsCountedButAddsNothing)
{
    const auto& media = tape({plainBlock(0xFF, 12)});
    // Index 7 lies past the only block and -1 before it. Both raise the count to 3, while the
    // bytes stay at 12 - 2 = 10.
    EXPECT_EQ(catalogue::SelectionSummary(media, {rowOf(0), rowOf(7), rowOf(-1)}, true), "Selected 3 blocks, 10 bytes");
}

} // namespace
