// Which views a record gets: disk files by the native type that the Type column shows, tape
// blocks by the header that announces them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentViews.h"
#include "NativeTypes.h"
#include "zxMedia.h"

using content::ContentView;

namespace {

using Views = std::vector<ContentView>;
const Views kHexOnly{ContentView::Hex};
const Views kBasic{ContentView::Basic, ContentView::Hex};
const Views kPicture{ContentView::Picture, ContentView::Hex};
const Views kFont{ContentView::FontSheet, ContentView::Hex};
const Views kText{ContentView::Text, ContentView::Hex};

// A catalogue entry's fields as plain values, made into the entry as the case runs: GCC 12 at
// -O3 warns (-Wmaybe-uninitialized) on a table of cases that each hold the entry's std::string.
struct DiskEntry {
    const char* name;
    std::uint8_t type;
    std::uint16_t start;
    std::uint16_t length;
    std::uint8_t sectors;
    std::uint8_t firstSector;
    std::uint8_t firstTrack;
};

struct DiskCase {
    const char* label;
    DiskEntry entry;
    Views views;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.label; }

class DiskViewsTest : public ::testing::TestWithParam<DiskCase> {
protected:
    // The native type as the Type column shows it, from the rules themselves.
    static zxMedia::NativeType nativeType(const DiskEntry& e)
    {
        zxMedia::MediaState media;
        media.MediaInfo.MediaType = zxMedia::mtDisk;
        media.DiskCatalogue = {{e.name, e.type, e.start, e.length, e.sectors, e.firstSector, e.firstTrack}};
        return zxMedia::DescribeNativeFile(media, 0);
    }
};

TEST_P(DiskViewsTest, FollowTheNativeType)
{
    const DiskCase& c = GetParam();
    const zxMedia::NativeType type = nativeType(c.entry);
    EXPECT_EQ(content::ViewsForDiskFile(type.kind), c.views) << type.text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, DiskViewsTest, ::testing::Values(
    DiskCase{"BootBasic",            {"boot    ", 'B', 100, 100, 1, 0, 1},       kBasic},
    DiskCase{"BasicProgram",         {"prog    ", 'B', 300, 300, 2, 0, 1},       kBasic},
    DiskCase{"BasicMonoblock",       {"mono    ", 'B', 300, 200, 2, 0, 1},       kBasic},
    DiskCase{"Screen",               {"pic     ", 'C', 16384, 6912, 27, 0, 1},   kPicture},
    DiskCase{"ArtStudio2Screen",     {"pic     ", 'C', 8224, 6912, 27, 0, 1},    kPicture},
    DiskCase{"ArtStudio15Screen",    {"pic     ", 'C', 24320, 6912, 27, 0, 1},   kPicture},
    DiskCase{"ScreenByLength",       {"pic     ", 'C', 30000, 6912, 27, 0, 1},   kPicture},
    DiskCase{"ArtStudio2Font",       {"f       ", 'C', 8224, 768, 3, 0, 1},      kFont},
    DiskCase{"ArtStudio15Font",      {"f       ", 'C', 31744, 768, 3, 0, 1},     kFont},
    DiskCase{"FntSuffix",            {"big.fnt ", 'C', 40000, 2048, 8, 0, 1},    kFont},
    DiskCase{"FontSuffix",           {"bigfont ", 'C', 40000, 2048, 8, 0, 1},    kFont},
    DiskCase{"FontByLength",         {"f       ", 'C', 40000, 768, 3, 0, 1},     kFont},
    DiskCase{"TxtSuffix",            {"read.txt", 'C', 40000, 500, 2, 0, 1},     kText},
    DiskCase{"TextSuffix",           {"readtext", 'C', 40000, 500, 2, 0, 1},     kText},
    DiskCase{"ZxWord",               {"letter  ", 'W', 0, 500, 2, 0, 1},         kText},
    DiskCase{"ScreenRuleBeatsTxt",   {"pic.txt ", 'C', 16384, 6912, 27, 0, 1},   kPicture},
    DiskCase{"HelpIsNotText",        {"read.hlp", 'C', 40000, 500, 2, 0, 1},     kHexOnly},
    DiskCase{"MachineCode",          {"code    ", 'C', 32768, 500, 2, 0, 1},     kHexOnly},
    DiskCase{"Assembler",            {"src.asm ", 'C', 40000, 500, 2, 0, 1},     kHexOnly},
    DiskCase{"Array",                {"arr     ", 'D', 0, 50, 1, 0, 1},          kHexOnly},
    DiskCase{"LowerCaseBasicType",   {"prog    ", 'b', 300, 300, 2, 0, 1},       kHexOnly}
));
// clang-format on

zxMedia::TTape_BlockDescriptor header(std::uint8_t type, std::uint16_t dataLength)
{
    zxMedia::TTape_BlockDescriptor block;
    block.BlockLength = 19;
    block.Flag = 0;
    block.Header.HeaderType = type;
    block.Header.Name = "name      ";
    block.Header.DataLength = dataLength;
    return block;
}

zxMedia::TTape_BlockDescriptor data(std::uint16_t payloadLength, std::uint8_t flag = 0xFF)
{
    zxMedia::TTape_BlockDescriptor block;
    block.BlockLength = static_cast<std::uint16_t>(payloadLength + 2);
    block.Flag = flag;
    return block;
}

TEST(TapeViews, DataBlocksByTheHeaderThatAnnouncesThem)
{
    const zxMedia::TTape_BlockDescriptor program = header(0, 100);
    const zxMedia::TTape_BlockDescriptor screen = header(3, 6912);
    EXPECT_EQ(content::ViewsForTapeBlock(data(100), &program), kBasic);
    EXPECT_EQ(content::ViewsForTapeBlock(data(6912), &screen), kPicture);
    EXPECT_EQ(content::ViewsForTapeBlock(data(100, 0x42), &program), kBasic);

    // A header announcing another length does not own the block.
    EXPECT_EQ(content::ViewsForTapeBlock(data(50), &program), kHexOnly);
    EXPECT_EQ(content::ViewsForTapeBlock(data(6911), &screen), kHexOnly);
    // A font saved to tape has no Type column to say so: its 768 bytes do, as on a disk.
    const zxMedia::TTape_BlockDescriptor font = header(3, 768);
    EXPECT_EQ(content::ViewsForTapeBlock(data(768), &font), kFont);
    EXPECT_EQ(content::ViewsForTapeBlock(data(769), &font), kHexOnly);
    const zxMedia::TTape_BlockDescriptor fontAsProgram = header(0, 768);
    EXPECT_EQ(content::ViewsForTapeBlock(data(768), &fontAsProgram), kBasic);
    const zxMedia::TTape_BlockDescriptor numbers = header(1, 100);
    EXPECT_EQ(content::ViewsForTapeBlock(data(100), &numbers), kHexOnly);
    const zxMedia::TTape_BlockDescriptor characters = header(2, 100);
    EXPECT_EQ(content::ViewsForTapeBlock(data(100), &characters), kHexOnly);
}

TEST(TapeViews, HeadersAndLoneBlocksGetTheHexDump)
{
    const zxMedia::TTape_BlockDescriptor program = header(0, 17);
    EXPECT_EQ(content::ViewsForTapeBlock(program, nullptr), kHexOnly);
    EXPECT_EQ(content::ViewsForTapeBlock(data(100), nullptr), kHexOnly);
    // The block before is data, not a header: nothing announces this one.
    const zxMedia::TTape_BlockDescriptor before = data(100);
    EXPECT_EQ(content::ViewsForTapeBlock(data(100), &before), kHexOnly);
    // A flag-0 block of another length is not decoded as a header, so its zero fields say nothing.
    zxMedia::TTape_BlockDescriptor undecoded = data(18, 0);
    EXPECT_EQ(content::ViewsForTapeBlock(data(0), &undecoded), kHexOnly);
    // A block too short for a flag and a checksum (an SPC length that wrapped).
    zxMedia::TTape_BlockDescriptor wrapped = data(0);
    wrapped.BlockLength = 1;
    const zxMedia::TTape_BlockDescriptor empty = header(0, 0xFFFF);
    EXPECT_EQ(content::ViewsForTapeBlock(wrapped, &empty), kHexOnly);
}

} // namespace
