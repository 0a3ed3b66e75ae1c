// The content reader never writes the image it reads: a read-only image of every kind, and every
// real sample, keeps its bytes, its times and its folder after every record of it that holds
// data is read back, and after every record is taken out in every form, the image's own name
// asked for with replacing allowed included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ContentReader.h"
#include "Extract.h"
#include "ReadOnlyFixtures.h"
#include "ReadOnlyWatch.h"
#include "SafeWriter.h"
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

TEST_P(ReadOnlyReader, TakingEveryRecordOutLeavesTheImageUntouched)
{
    imagebuilders::TempDir images;
    imagebuilders::TempDir output;
    const std::string image = hardening::writeReadOnly(images, GetParam());
    ASSERT_FALSE(image.empty()) << "the image cannot be made read-only";
    const hardening::FileSnapshot before = hardening::takeSnapshot(image);
    hardening::WriteWatch watch(image);
    ASSERT_TRUE(watch.ok()) << "inotify is not available";

    veltrane::CapturingReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    zxMedia::MediaState media;
    ASSERT_EQ(zxMedia::LoadImageFile(image, media), zxMedia::LoadResult::Loaded);
    std::size_t written = 0;
    for (const extraction::Form form : {extraction::Form::Raw, extraction::Form::Hobeta, extraction::Form::Tap}) {
        extraction::OutputFolder folder;
        ASSERT_TRUE(folder.open(output.file(extraction::FormWord(form)), true));
        folder.protect(extraction::IdentityOf(image));
        extraction::FolderTarget target(folder);
        extraction::Plan plan(media, extraction::Selection::everything(), form);
        written += extraction::Run(media, plan, target, {}).written;
    }
    EXPECT_GT(written, 0u) << "no record was taken out";

    // Every record once more, each under the image's own name in its folder, replacing allowed.
    extraction::OutputFolder imageFolder;
    ASSERT_TRUE(imageFolder.open(images.path()));
    imageFolder.protect(extraction::IdentityOf(image));
    extraction::FolderTarget onImage(imageFolder, std::filesystem::path(image).filename().string());
    extraction::RunOptions replacing;
    replacing.replace = extraction::Replace::Always;
    extraction::Plan plan(media, extraction::Selection::everything(),
                          extraction::DefaultForm(media.MediaInfo.MediaType));
    EXPECT_EQ(extraction::Run(media, plan, onImage, replacing).written, 0u);

    EXPECT_EQ(hardening::compareSnapshots(before, hardening::takeSnapshot(image)), "");
    const std::string writes = watch.writesSeen();
    EXPECT_TRUE(writes.empty()) << "writes seen:" << writes;
    for (const veltrane::Report& report : sink.reports) {
        // The attempts on the image's name are refused, and a tape file too long or a block
        // without a header for Hobeta may be; nothing else is said.
        const bool expected = report.text.find("is the image being read") != std::string::npos ||
                              report.text.find("Message ID: #003") != std::string::npos ||
                              report.text.find("Message ID: #004") != std::string::npos ||
                              report.text.find("Message ID: #006") != std::string::npos;
        EXPECT_TRUE(expected) << report.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ReadOnlyReader, ::testing::ValuesIn(hardening::fixturesAndSamples(readerOpens)),
                         [](const ::testing::TestParamInfo<hardening::ImageFixture>& param) {
                             return hardening::testName(param.param.fileName);
                         });

} // namespace
