// The content reader never writes the image it reads: a read-only image of every kind, and every
// real sample, keeps its bytes, its times and its folder after every record of it that holds
// data is read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ContentReader.h"
#include "ReadOnlyFixtures.h"
#include "ReadOnlyWatch.h"
#include "zxMedia.h"

namespace {

bool readerOpens(const std::filesystem::path& fileName)
{
    return zxMedia::ResolveImageName(fileName.string()).format != nullptr;
}

class ReadOnlyReader : public ::testing::TestWithParam<hardening::ImageFixture> {};

TEST_P(ReadOnlyReader, ReadingEveryRecordLeavesTheImageUntouched)
{
    imagebuilders::TempDir images;
    const std::string image = hardening::writeReadOnly(images, GetParam());
    ASSERT_FALSE(image.empty()) << "the image cannot be made read-only";
    const hardening::FileSnapshot before = hardening::takeSnapshot(image);
    hardening::WriteWatch watch(image);
    ASSERT_TRUE(watch.ok()) << "inotify is not available";

    veltrane::CapturingReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    zxMedia::MediaState media;
    ASSERT_EQ(zxMedia::LoadImageFile(image, media), zxMedia::LoadResult::Loaded);
    std::size_t read = 0;
    for (std::size_t i = 0; i < media.DiskCatalogue.size() && media.MediaInfo.MediaType == zxMedia::mtDisk; ++i) {
        ContentReader::Bytes file;
        read += ContentReader::ReadDiskFile(media, i, file) ? 1 : 0;
    }
    for (std::size_t i = 0; i < media.TapeBlocks.size() && media.MediaInfo.MediaType == zxMedia::mtTape; ++i) {
        if (media.TapeBlocks[i].TzxNamedBlock)
            continue; // a pause or a text holds no tape block to read
        ContentReader::TapeBlockBytes block;
        read += ContentReader::ReadTapeBlock(media, i, block) ? 1 : 0;
    }
    EXPECT_GT(read, 0u) << "no record was read";
    for (const veltrane::Report& report : sink.reports)
        ADD_FAILURE() << report.text;

    EXPECT_EQ(hardening::compareSnapshots(before, hardening::takeSnapshot(image)), "");
    const std::string writes = watch.writesSeen();
    EXPECT_TRUE(writes.empty()) << "writes seen:" << writes;
}

INSTANTIATE_TEST_SUITE_P(Images, ReadOnlyReader, ::testing::ValuesIn(hardening::fixturesAndSamples(readerOpens)),
                         [](const ::testing::TestParamInfo<hardening::ImageFixture>& param) {
                             return hardening::testName(param.param.fileName);
                         });

} // namespace
