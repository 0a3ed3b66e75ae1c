// The content reader never writes the image it reads: a read-only image of every kind, and every
// real sample, keeps its bytes, its times and its folder after every record of it that holds
// data is read back.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ContentReader.h"
#include "ReadOnlyFixtures.h"
#include "ReadOnlyWatch.h"
#include "TestSupport.h"
#include "zxMedia.h"

namespace {

struct ReaderCase {
    std::string fileName;
    imagebuilders::Bytes bytes;
    std::string samplePath; // a real sample instead of built bytes
};

std::vector<ReaderCase> readerCases()
{
    std::vector<ReaderCase> cases;
    for (const hardening::ImageFixture& fixture : hardening::imageFixtures())
        cases.push_back({fixture.fileName, fixture.bytes, {}});
    const std::string samples = testsupport::samplesFolder();
    if (!samples.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(samples)) {
            if (zxMedia::ResolveImageName(entry.path().filename().string()).format != nullptr)
                cases.push_back({entry.path().filename().string(), {}, entry.path().string()});
        }
    }
    return cases;
}

class ReadOnlyReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReadOnlyReader, ReadingEveryRecordLeavesTheImageUntouched)
{
    const ReaderCase& c = GetParam();
    imagebuilders::TempDir images;
    imagebuilders::Bytes bytes = c.bytes;
    if (!c.samplePath.empty()) {
        const hardening::FileSnapshot sample = hardening::takeSnapshot(c.samplePath);
        bytes.assign(sample.bytes.begin(), sample.bytes.end());
    }
    const std::string image = images.write(c.fileName, bytes);
    ASSERT_EQ(::chmod(image.c_str(), 0444), 0);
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
    std::string events;
    for (const std::string& event : watch.writes())
        events += "\n  " + event;
    EXPECT_TRUE(events.empty()) << "writes seen:" << events;
}

INSTANTIATE_TEST_SUITE_P(Images, ReadOnlyReader, ::testing::ValuesIn(readerCases()),
                         [](const ::testing::TestParamInfo<ReaderCase>& param) {
                             std::string name;
                             for (const char ch : param.param.fileName)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
