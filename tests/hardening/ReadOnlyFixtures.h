#pragma once
// One valid image of every kind the programs open, and the real samples, for the read-only proofs.
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ContainerBuilders.h"
#include "ImageBuilders.h"
#include "ReadOnlyWatch.h"
#include "TestSupport.h"
#if VELTRANE_WITH_ARCHIVES
#include "ArchiveWriter.h"
#endif

namespace hardening {

struct ImageFixture {
    std::string fileName; // its extension chooses the format
    imagebuilders::Bytes bytes;
    std::string samplePath; // a real sample instead of built bytes
};

inline std::vector<ImageFixture> imageFixtures()
{
    using imagebuilders::DiskImageBuilder;
    using imagebuilders::TapeBuilder;
    using imagebuilders::TzxBuilder;
    DiskImageBuilder disk;
    disk.diskType(22).label("READONLY");
    disk.addFile("boot", 'B', 10, 300, 2).addFile("screen", 'C', 16384, 6912, 27).addFile("gone", 'D', 0, 40, 1);
    disk.eraseFile(2);
    DiskImageBuilder::FdiOptions fdi;
    fdi.comment = "read only";
    TapeBuilder tape;
    tape.file("program", 40).header(3, "screen", 6912, 16384, 32768).data(6912).data(10, 0x42);
    TzxBuilder tzx;
    tzx.text("Side A").tape(tape).pause(0);
    std::vector<ImageFixture> fixtures;
    fixtures.push_back({"disk.trd", disk.trd(), {}});
    fixtures.push_back({"disk.fdi", disk.fdi(fdi), {}});
    fixtures.push_back({"tape.tap", tape.tap(), {}});
    fixtures.push_back({"tape.spc", tape.spc(), {}});
    fixtures.push_back({"disk.scl", disk.scl(), {}});
    fixtures.push_back({"tape.tzx", tzx.tzx(), {}});
    fixtures.push_back(
        {"SCREEN.$C", imagebuilders::hobeta("screen", 'C', 16384, 6912, 27, imagebuilders::Bytes(6912, 7)), {}});
#if VELTRANE_WITH_CONTAINERS
    // The containers: libdsk is given a sealed copy, never the image, and must leave no file
    // beside it.
    const imagebuilders::RawDisk sectors = imagebuilders::rawFromTrd(disk.trd());
    imagebuilders::ContainerOptions comment;
    comment.comment = "read only";
    fixtures.push_back({"disk.td0", imagebuilders::teleDisk(sectors, comment), {}});
    fixtures.push_back({"packed.td0", imagebuilders::teleDiskAdvanced(imagebuilders::teleDisk(sectors)), {}});
    fixtures.push_back({"disk.imd", imagebuilders::imageDisk(sectors, comment), {}});
    fixtures.push_back({"disk.dsk", imagebuilders::extendedDsk(sectors), {}});
    imagebuilders::Plus3DiskBuilder plus3;
    plus3.add(0, "DISK", "", imagebuilders::plus3File(0, imagebuilders::basicLine(10, "\xF5\"HI\""), 10, 8));
    plus3.add(3, "RAW", "BIN", imagebuilders::Bytes(3000, 0x42));
    fixtures.push_back({"plus3.dsk", imagebuilders::cpcDsk(plus3.disk()), {}});
#endif
#if VELTRANE_WITH_ARCHIVES
    // The images inside archives, each the archive's only image: the archive is what is watched.
    using testsupport::ArchiveFormat;
    using testsupport::makeArchive;
    fixtures.push_back(
        {"tape.zip", makeArchive(ArchiveFormat::Zip, {{"Games/tape.tap", tape.tap()}, {"notes.txt", {'x'}}}), {}});
    fixtures.push_back({"disk.7z", makeArchive(ArchiveFormat::SevenZip, {{"disk.fdi", disk.fdi(fdi)}}), {}});
    fixtures.push_back({"disk.tar.xz", makeArchive(ArchiveFormat::TarXz, {{"disk.trd", disk.trd()}}), {}});
    fixtures.push_back({"tape.tzx.gz", makeArchive(ArchiveFormat::Gz, {{"tape.tzx", tzx.tzx()}}), {}});
#endif
    return fixtures;
}

// The built fixtures, then every real sample, where present, whose file name `opens` accepts.
inline std::vector<ImageFixture> fixturesAndSamples(bool (*opens)(const std::filesystem::path& fileName))
{
    std::vector<ImageFixture> cases = imageFixtures();
    const std::string samples = testsupport::samplesFolder();
    if (!samples.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(samples)) {
            if (opens(entry.path().filename()))
                cases.push_back({entry.path().filename().string(), {}, entry.path().string()});
        }
    }
    return cases;
}

// The file name as a test's name: letters and digits kept, anything else an underscore.
inline std::string testName(const std::string& fileName)
{
    std::string name;
    for (const char ch : fileName)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// Writes the image (a sample's own bytes) into the folder and makes it read-only; its path, or
// empty when it cannot be made read-only.
inline std::string writeReadOnly(const imagebuilders::TempDir& folder, const ImageFixture& image)
{
    imagebuilders::Bytes bytes = image.bytes;
    if (!image.samplePath.empty()) {
        const FileSnapshot sample = takeSnapshot(image.samplePath);
        bytes.assign(sample.bytes.begin(), sample.bytes.end());
    }
    const std::string path = folder.write(image.fileName, bytes);
    return ::chmod(path.c_str(), 0444) == 0 ? path : std::string();
}

} // namespace hardening
