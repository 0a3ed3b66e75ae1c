// Real images written by other tools, where they are present.
#include <string>

#include "MediaTestSupport.h"

using namespace mediatest;

namespace {

class SamplesTest : public MediaTest {
protected:
    // Gives the full path, or an empty string when there is no samples folder or the file is not
    // in it. Tests treat the empty string as a reason to skip, so a machine without samples does
    // not fail.
    std::string sample(const std::string& name)
    {
        const std::string folder = testsupport::samplesFolder();
        if (folder.empty())
            return {};
        const std::string path = folder + "/" + name;
        return FileStreaming::FileExists(path) ? path : std::string();
    }
};

TEST_F(SamplesTest, TrdDiskWithBootAndCode)
{
    const std::string path = sample("z80bltst.trd");
    if (path.empty())
        GTEST_SKIP() << "z80bltst.trd is not here";
    ASSERT_TRUE(loadPath(path));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_EQ(info().DiskType, 22);
    EXPECT_EQ(info().TrackCount, 160);
    EXPECT_EQ(info().Autoboot, 1);
    // Both counts come from the reader; their agreement shows that the scan found as many files as
    // the disk says it has.
    EXPECT_EQ(info().FilesScanned, info().FilesTotal);
    bool boot = false;
    bool code = false;
    for (std::uint16_t i = 0; i < catalogue().size(); ++i) {
        const zxMedia::TDisk_FileHeader& e = catalogue()[i];
        // Names keep their padding to eight characters, so the comparison must include the four
        // spaces.
        if (e.FileType == 'B' && e.Name == "boot    ") {
            boot = true;
            EXPECT_EQ(zxMedia::DescribeNativeType(m_media, i), "Auto-bootable file");
        }
        if (e.FileType == 'C')
            code = true;
        EXPECT_GT(e.SectorCount, 0);
    }
    EXPECT_TRUE(boot);
    EXPECT_TRUE(code);
}

TEST_F(SamplesTest, TapesOfALoaderAndItsCode)
{
    // Counts the samples that are present. One missing tape is passed over, and the test is
    // skipped when neither is there.
    int found = 0;
    for (const char* name : {"z80bltst.tap", "zexall.tap"}) {
        SCOPED_TRACE(name);
        const std::string path = sample(name);
        if (path.empty())
            continue;
        ++found;
        m_media.reset();
        ASSERT_TRUE(loadPath(path));
        EXPECT_EQ(reports(), Expected{});
        // Fatal, because the checks below index blocks 0 to 3: two files, each a header and its
        // data.
        ASSERT_EQ(info().TapeBlockCount, 4);
        EXPECT_EQ(info().TapeFileCount, 2);
        EXPECT_EQ(blocks()[0].Flag, 0);
        EXPECT_EQ(blocks()[0].Header.HeaderType, 0); // the BASIC loader
        EXPECT_EQ(blocks()[2].Header.HeaderType, 3); // its code
        EXPECT_EQ(blocks()[1].Flag, 0xFF);
        EXPECT_EQ(blocks()[3].Flag, 0xFF);
        // Offset counts from one, so a block's last byte is at Offset + BlockLength - 1. That this
        // equals the file size shows that the last block ends exactly with the file.
        EXPECT_EQ(blocks()[3].Offset + blocks()[3].BlockLength - 1, m_media.FileInfo.FileSize);
    }
    if (found == 0)
        GTEST_SKIP() << "no sample tapes here";
}

// One TR-DOS file, as scl2trd lists it: a BASIC loader named boot, from track 1 sector 0.
TEST_F(SamplesTest, SclArchiveOfOneFile)
{
    const std::string path = sample("Exolon.scl");
    if (path.empty())
        GTEST_SKIP() << "Exolon.scl is not here";
    ASSERT_TRUE(loadPath(path));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_EQ(info().MediaType, zxMedia::mtDisk);
    ASSERT_EQ(catalogue().size(), 1u);
    const zxMedia::TDisk_FileHeader& boot = catalogue()[0];
    EXPECT_EQ(boot.Name, "boot    ");
    EXPECT_EQ(boot.FileType, 'B');
    EXPECT_EQ(boot.Start, 149);
    EXPECT_EQ(boot.Length, 149);
    // The length of 149 bytes would fit in one sector, so the 168 must come from the header's own
    // sector count and not be worked out from the length.
    EXPECT_EQ(boot.SectorCount, 168);
    EXPECT_EQ(boot.FirstTrack, 1);
    EXPECT_EQ(boot.FirstSector, 0);
    EXPECT_EQ(info().Autoboot, 1);
    // With a single file, the archive's total is that file's count.
    EXPECT_EQ(info().SclSectors, 168u);
    EXPECT_TRUE(info().SclHasSum);
    EXPECT_EQ(info().SclStoredSum, info().SclComputedSum);
    EXPECT_EQ(zxMedia::DescribeNativeType(m_media, 0), "Auto-bootable file");
}

// A text description, then two files of two standard speed blocks each.
TEST_F(SamplesTest, TzxTapeOfATextAndTwoFiles)
{
    const std::string path = sample("contabilidad.tzx");
    if (path.empty())
        GTEST_SKIP() << "contabilidad.tzx is not here";
    ASSERT_TRUE(loadPath(path));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_EQ(info().MediaType, zxMedia::mtTape);
    ASSERT_EQ(blocks().size(), 5u);
    EXPECT_EQ(info().TapeBlockCount, 5);
    EXPECT_EQ(info().TapeFileCount, 2);
    EXPECT_EQ(zxMedia::TzxBlockText(m_media, 0), "TZX: Text \"Created with Ramsoft MakeTZX\"");
    EXPECT_EQ(blocks()[1].Header.HeaderType, 0);
    EXPECT_EQ(blocks()[1].Header.Name, "CONTABLDAD");
    EXPECT_EQ(blocks()[1].Header.DataLength, 16727);
    EXPECT_EQ(blocks()[1].Header.Param1, 9000);
    // The 16727 bytes that the header announces, plus the flag and the checksum.
    EXPECT_EQ(blocks()[2].BlockLength, 16729);
    EXPECT_EQ(blocks()[3].Header.HeaderType, 3);
    EXPECT_EQ(blocks()[3].Header.Param1, 62863);
    // By the same rule, 2538 bytes of data and 2 around them.
    EXPECT_EQ(blocks()[4].BlockLength, 2540);
    EXPECT_EQ(blocks()[4].Offset + blocks()[4].BlockLength - 1, m_media.FileInfo.FileSize);
    // Starts at 1 because block 0 is the text description; the others are standard speed data.
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(blocks()[i].TzxBlockId, 0x10);
}

} // namespace
