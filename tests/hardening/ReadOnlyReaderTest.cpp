// The content reader never writes the image it reads: a read-only image of every kind, and every
// real sample, keeps its bytes, its times and its folder after every record of it that holds
// data is read back, and after every record is taken out in every form, the image's own name
// asked for with replacing allowed included.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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

// A read-only image of the parameter's kind, loaded, with a snapshot of it taken and its writes
// watched from before the load.
class ReadOnlyReader : public ::testing::TestWithParam<hardening::ImageFixture> {
protected:
    void SetUp() override
    {
        m_image = hardening::writeReadOnly(m_images, GetParam());
        ASSERT_FALSE(m_image.empty()) << "the image cannot be made read-only";
        m_before = hardening::takeSnapshot(m_image);
        m_watch = std::make_unique<hardening::WriteWatch>(m_image);
        ASSERT_TRUE(m_watch->ok()) << "inotify is not available";
        ASSERT_EQ(zxMedia::LoadImageFile(m_image, m_media), zxMedia::LoadResult::Loaded);
    }

    void expectImageUntouched()
    {
        EXPECT_EQ(hardening::compareSnapshots(m_before, hardening::takeSnapshot(m_image)), "");
        const std::string writes = m_watch->writesSeen();
        EXPECT_TRUE(writes.empty()) << "writes seen:" << writes;
    }

    imagebuilders::TempDir m_images;
    std::string m_image;
    hardening::FileSnapshot m_before;
    std::unique_ptr<hardening::WriteWatch> m_watch;
    veltrane::CapturingReportSink m_sink;
    veltrane::ScopedReportSink m_guard{m_sink};
    zxMedia::MediaState m_media;
};

TEST_P(ReadOnlyReader, ReadingEveryRecordLeavesTheImageUntouched)
{
    std::size_t read = 0;
    for (std::size_t i = 0; i < m_media.DiskCatalogue.size() && m_media.MediaInfo.MediaType == zxMedia::mtDisk; ++i) {
        ContentReader::Bytes file;
        read += ContentReader::ReadDiskFile(m_media, i, file) ? 1 : 0;
    }
    for (std::size_t i = 0; i < m_media.TapeBlocks.size() && m_media.MediaInfo.MediaType == zxMedia::mtTape; ++i) {
        if (m_media.TapeBlocks[i].TzxNamedBlock)
            continue; // a pause or a text holds no tape block to read
        ContentReader::TapeBlockBytes block;
        read += ContentReader::ReadTapeBlock(m_media, i, block) ? 1 : 0;
    }
    EXPECT_GT(read, 0u) << "no record was read";
    for (const veltrane::Report& report : m_sink.reports)
        ADD_FAILURE() << report.text;
    expectImageUntouched();
}

TEST_P(ReadOnlyReader, TakingEveryRecordOutLeavesTheImageUntouched)
{
    imagebuilders::TempDir output;
    std::size_t written = 0;
    for (const extraction::Form form : {extraction::Form::Raw, extraction::Form::Hobeta, extraction::Form::Tap}) {
        extraction::OutputFolder folder;
        ASSERT_TRUE(folder.open(output.file(extraction::FormWord(form)), true));
        folder.protect(extraction::IdentityOf(m_image));
        extraction::FolderTarget target(folder);
        extraction::Plan plan(m_media, extraction::Selection::everything(), form);
        written += extraction::Run(m_media, plan, target, {}).written;
    }
    EXPECT_GT(written, 0u) << "no record was taken out";

    // Every record once more, each under the image's own name in its folder, replacing allowed.
    extraction::OutputFolder imageFolder;
    ASSERT_TRUE(imageFolder.open(m_images.path()));
    imageFolder.protect(extraction::IdentityOf(m_image));
    extraction::FolderTarget onImage(imageFolder, std::filesystem::path(m_image).filename().string());
    extraction::RunOptions replacing;
    replacing.replace = extraction::Replace::Always;
    extraction::Plan plan(m_media, extraction::Selection::everything(),
                          extraction::DefaultForm(m_media.MediaInfo.MediaType));
    EXPECT_EQ(extraction::Run(m_media, plan, onImage, replacing).written, 0u);

    expectImageUntouched();
    for (const veltrane::Report& report : m_sink.reports) {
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
