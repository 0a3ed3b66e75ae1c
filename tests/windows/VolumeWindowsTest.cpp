// The allocation unit of a drive: its sectors per cluster times its bytes per sector, with 8
// sectors per cluster on a fixed drive, asked with the drive's root or any folder or file on it.
#include <gtest/gtest.h>

#include <string>

#include "Utilities.h"
#include "WindowsTestSupport.h"

using veltrane::CapturingReportSink;
using veltrane::DialogType;
using veltrane::ScopedReportSink;

namespace {

const std::string kDiskFreeSpaceFailed =
    "Unit 'Utilities' reports exception. Message ID: #005\r\rCauson: GetDiskFreeSpace function failed.";

class VolumeWindows : public ::testing::Test {
protected:
    CapturingReportSink m_sink;
    ScopedReportSink m_guard{m_sink};
};

// Wine itself reports 8 sectors per cluster for its drives, so there the rule and the drive
// agree; on Windows a drive formatted with 64 KiB clusters would tell them apart.
TEST_F(VolumeWindows, AFixedDriveCountsEightSectorsPerCluster)
{
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters));
    ASSERT_EQ(GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_FIXED));
    ASSERT_GT(bytesPerSector, 0u);
    EXPECT_EQ(Utilities::GetClusterSize("C:\\"), bytesPerSector * 8);
    EXPECT_TRUE(m_sink.reports.empty());
}

// The properties dialog asks with the image's folder as the path splitter gives it: a root keeps
// its backslash, any other folder drops it.
TEST_F(VolumeWindows, AnyFolderOrFileOnTheDriveGivesTheDrivesUnit)
{
    const std::uint32_t unit = Utilities::GetClusterSize("C:\\");
    ASSERT_GT(unit, 0u);
    const wintest::TempFolder folder;
    const std::string file = folder.write("disk.trd", wintest::pattern(10));
    const std::string paths[] = {"C:",
                                 "c:\\",
                                 "C:\\windows",
                                 "C:\\windows\\",
                                 "C:/windows",
                                 folder.path(),
                                 folder.path() + "\\",
                                 file,
                                 "C:\\no such folder"};
    for (const std::string& path : paths)
        EXPECT_EQ(Utilities::GetClusterSize(path), unit) << path;
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(VolumeWindows, ADriveThatIsNotThereGivesZeroAfterWarning5)
{
    const DWORD drives = GetLogicalDrives();
    char letter = 0;
    for (char c = 'Y'; c > 'C' && letter == 0; --c) {
        if ((drives & (1u << (c - 'A'))) == 0)
            letter = c;
    }
    ASSERT_NE(letter, 0) << "every drive letter is in use";
    const std::string root = std::string(1, letter) + ":\\";
    for (const std::string& path : {root, root + "games", std::string()}) {
        SCOPED_TRACE(path);
        m_sink.reports.clear();
        EXPECT_EQ(Utilities::GetClusterSize(path), 0u);
        ASSERT_EQ(m_sink.reports.size(), 1u);
        EXPECT_EQ(m_sink.reports[0].kind, DialogType::Warning);
        EXPECT_EQ(m_sink.reports[0].text, kDiskFreeSpaceFailed);
    }
}

} // namespace
