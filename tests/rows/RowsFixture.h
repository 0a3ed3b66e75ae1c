/*
 * Builds disk and tape media in memory and reads their rows back as text. The record helpers feed
 * disk() or tape(), which set the format and the counts along with the records, so the result can
 * go straight to the catalogue functions. cellsOf() then checks that the one-cell, appending and
 * whole-row calls give the same text, so a test that compares its result covers all three.
 */
#pragma once
// Media records filled by hand, so each test shows its rows directly.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueRows.h"
#include "zxMedia.h"

namespace rowstest {

inline zxMedia::TDisk_FileHeader diskFile(std::string name, char type, std::uint16_t start, std::uint16_t length,
                                          std::uint8_t sectors, std::uint8_t firstSector = 0,
                                          std::uint8_t firstTrack = 1)
{
    // Pads with spaces and cuts what is too long: "boot" becomes "boot" and four spaces.
    name.resize(8, ' ');
    return {name, static_cast<std::uint8_t>(type), start, length, sectors, firstSector, firstTrack};
}

inline zxMedia::TTape_BlockDescriptor headerBlock(std::uint8_t type, std::string name, std::uint16_t dataLength,
                                                  std::uint16_t param1, std::uint16_t param2)
{
    name.resize(10, ' ');
    zxMedia::TTape_BlockDescriptor block;
    // The flag, 17 header bytes and the checksum; the size cell shows 17, two less.
    block.BlockLength = 19;
    block.Flag = 0;
    block.Header = {name, type, dataLength, param1, param2};
    return block;
}

inline zxMedia::TTape_BlockDescriptor plainBlock(std::uint8_t flag, std::uint16_t blockLength)
{
    zxMedia::TTape_BlockDescriptor block;
    block.Flag = flag;
    block.BlockLength = blockLength;
    return block;
}

inline zxMedia::MediaState disk(std::vector<zxMedia::TDisk_FileHeader> files, int filesTotal = -1)
{
    zxMedia::MediaState s;
    zxMedia::SetMediaFormat(s.MediaInfo, zxMedia::MediaFormat::Trd);
    s.MediaInfo.BytesPerSector = 256;
    s.MediaInfo.SectorsPerTrack = 16;
    // A negative filesTotal means as many as there are records; another value lets the stored
    // count differ from them.
    s.MediaInfo.FilesTotal = static_cast<std::uint8_t>(filesTotal < 0 ? files.size() : filesTotal);
    s.MediaInfo.FilesScanned = static_cast<std::uint8_t>(files.size());
    // Moved last, because the counts above read files.size().
    s.DiskCatalogue = std::move(files);
    return s;
}

inline zxMedia::MediaState tape(std::vector<zxMedia::TTape_BlockDescriptor> blocks)
{
    zxMedia::MediaState s;
    zxMedia::SetMediaFormat(s.MediaInfo, zxMedia::MediaFormat::Tap);
    s.MediaInfo.TapeBlockCount = static_cast<std::int32_t>(blocks.size());
    s.TapeBlocks = std::move(blocks);
    return s;
}

inline catalogue::CatalogueRow rowOf(int index) { return catalogue::CatalogueRow{index, catalogue::NoImage, false}; }

// The six shown cells and the index cell of a row.
inline std::vector<std::string> cellsOf(const zxMedia::MediaState& media, const catalogue::CatalogueRow& row)
{
    std::vector<std::string> cells;
    std::string appended = "before|";
    // Runs to ColumnCount inclusive, as the index cell follows the shown ones.
    for (int c = 0; c <= catalogue::ColumnCount; ++c) {
        cells.push_back(catalogue::CellText(media, row, c));
        // The appending form gives the same text after whatever the buffer holds.
        const std::size_t start = appended.size();
        catalogue::AppendCellText(appended, media, row, c);
        EXPECT_EQ(appended.substr(start), cells.back()) << "column " << c;
        EXPECT_EQ(appended.compare(0, 7, "before|"), 0);
    }
    // And the row's six shown cells in one call, back to back.
    std::string row6 = "x";
    std::array<std::size_t, catalogue::ColumnCount> ends{};
    // The ends are offsets into the whole buffer, not lengths: after "x", cells "ab" and "c" end
    // at 3 and 4.
    catalogue::AppendRowCells(row6, media, row, ends);
    std::size_t start = 1;
    for (std::size_t c = 0; c < ends.size(); ++c) {
        EXPECT_EQ(row6.substr(start, ends[c] - start), cells[c]) << "column " << c;
        start = ends[c];
    }
    EXPECT_EQ(row6.size(), start);
    return cells;
}

} // namespace rowstest
