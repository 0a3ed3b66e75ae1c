// The one place that says where a disk's sectors lie: the loaders list the catalogue through it
// and the content reader reads the files through it, so a fault in the TRD arithmetic or the FDI
// sector lookup shows in both.
#include <cstdio>
#include <memory>

#include "ContentReader.h"
#include "MediaTestSupport.h"
#include "SectorMap.h"
#include "ZxFormats.h"

using namespace mediatest;
using imagebuilders::DiskImageBuilder;

namespace {

using FdiOptions = DiskImageBuilder::FdiOptions;

constexpr std::size_t kFiles = 100; // seven catalogue sectors of entries

// Bytes that say which file and which byte of it they are.
Bytes fileData(std::size_t file, std::size_t size)
{
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(file * 31 + i * 7 + i / zx::kSectorSize);
    return data;
}

std::string fileName(std::size_t file)
{
    char name[16];
    std::snprintf(name, sizeof name, "f%03u", static_cast<unsigned>(file));
    return name;
}

// One long file that starts on sector 10 of track 1 and runs over two track boundaries, then
// files of one or two sectors, so that the catalogue fills seven sectors of track 0.
std::vector<Bytes> files()
{
    std::vector<Bytes> data{fileData(0, 40 * zx::kSectorSize - 3)};
    for (std::size_t file = 1; file < kFiles; ++file)
        data.push_back(fileData(file, file % 3 == 0 ? 300 : 200));
    return data;
}

DiskImageBuilder disk()
{
    DiskImageBuilder b;
    b.diskType(22).addFileAt("pad", 'C', 32768, 2560, 10, 0, 1);
    const std::vector<Bytes> data = files();
    for (std::size_t file = 0; file < data.size(); ++file)
        b.addFileData(fileName(file), 'C', 32768, static_cast<std::uint16_t>(data[file].size()), data[file]);
    return b;
}

struct LayoutCase {
    const char* label;
    const char* fileName;
    std::vector<std::uint8_t> order; // FDI only: the order in which each track lists its sectors
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }

const LayoutCase kLayouts[] = {
    {"Trd", "disk.trd", {}},
    {"FdiInOrder", "disk.fdi", {}},
    {"FdiDumpOrder", "disk.fdi", {15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {"FdiInterleaved", "disk.fdi", {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16}},
    {"FdiReversed", "disk.fdi", {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
};

class SectorMapTest : public MediaTest, public ::testing::WithParamInterface<LayoutCase> {
protected:
    Bytes image(const DiskImageBuilder& b) const
    {
        if (std::string(GetParam().fileName) == "disk.trd")
            return b.trd();
        FdiOptions options;
        options.sectorOrder = GetParam().order;
        return b.fdi(options);
    }
};

// Regression: the content reader walked the FDI track and sector headers with a copy of its own,
// and a fault put into that copy failed no test. The listing and the files now come from one
// lookup: a fault in it, or in the TRD arithmetic, shows in both.
TEST_P(SectorMapTest, ListingAndFilesComeFromTheSameSectors)
{
    ASSERT_TRUE(load(GetParam().fileName, image(disk())));
    EXPECT_EQ(reports(), Expected{});
    const std::vector<Bytes> data = files();
    ASSERT_EQ(catalogue().size(), data.size() + 1);
    for (std::size_t file = 0; file < data.size(); ++file) {
        SCOPED_TRACE(fileName(file));
        const zxMedia::TDisk_FileHeader& entry = catalogue()[file + 1];
        EXPECT_EQ(entry.Name.substr(0, 4), fileName(file));
        EXPECT_EQ(entry.Length, data[file].size());
        Bytes bytes;
        EXPECT_TRUE(ContentReader::ReadDiskFile(m_media, file + 1, bytes));
        EXPECT_EQ(bytes, data[file]);
    }
    EXPECT_EQ(catalogue()[1].FirstTrack, 1);
    EXPECT_EQ(catalogue()[1].FirstSector, 10);
    EXPECT_EQ(reports(), Expected{});
}

// Every sector of tracks 1 and 2 is found where its own bytes are, through the map itself.
TEST_P(SectorMapTest, EverySectorIsFoundWhereItsBytesAre)
{
    DiskImageBuilder b;
    b.diskType(22);
    Bytes data(32 * zx::kSectorSize);
    for (std::size_t i = 0; i < data.size(); i += zx::kSectorSize) {
        data[i] = static_cast<std::uint8_t>(1 + i / zx::kTrackSize);
        data[i + 1] = static_cast<std::uint8_t>(i / zx::kSectorSize % zx::kSectorsPerTrack);
    }
    b.addFileData("sectors", 'C', 32768, static_cast<std::uint16_t>(data.size()), data);
    FileStreaming::FileStreamRef stream;
    ASSERT_TRUE(open(m_dir.write(GetParam().fileName, image(b)), stream));
    zxMedia::ImageBytes bytes(stream, true);
    std::unique_ptr<zxMedia::SectorMap> map;
    if (std::string(GetParam().fileName) == "disk.trd") {
        map = std::make_unique<zxMedia::TrdSectorMap>(bytes, zxMedia::TrdGeometry{256, 16, 160});
    } else {
        std::uint8_t header[zxMedia::kFdiHeaderSize];
        ASSERT_TRUE(FileStreaming::ReadFileStream(stream, header, zxMedia::kFdiHeaderSize));
        map = std::make_unique<zxMedia::FdiSectorMap>(bytes, zxMedia::DecodeFdiHeader(header));
    }
    for (std::uint16_t track = 1; track <= 2; ++track) {
        for (std::uint16_t sector = 0; sector < zx::kSectorsPerTrack; ++sector) {
            SCOPED_TRACE(testing::Message() << track << "/" << sector);
            zxMedia::SectorPlace place;
            ASSERT_EQ(map->Find(track, sector, place), zxMedia::SectorFault::None);
            EXPECT_EQ(place.size, 256);
            std::uint8_t name[2] = {};
            ASSERT_EQ(map->Read(place, 0, name, 2), zxMedia::SectorFault::None);
            EXPECT_EQ(name[0], track);
            EXPECT_EQ(name[1], sector);
        }
    }
    zxMedia::SectorPlace place;
    EXPECT_EQ(map->Find(160, 0, place), zxMedia::SectorFault::NoTrack);
    EXPECT_EQ(map->Find(0, 16, place), zxMedia::SectorFault::NoSector);
    EXPECT_EQ(reports(), Expected{});
}

INSTANTIATE_TEST_SUITE_P(Layouts, SectorMapTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& p) { return std::string(p.param.label); });

// An SCL archive's sectors lie where the disk that a copier writes from it has them: the map
// finds each sector of each file with the bytes that the TRD of the same files holds there.
TEST_F(MediaTest, SclSectorsAreThoseOfTheDiskOfTheSameFiles)
{
    DiskImageBuilder b;
    b.diskType(22);
    const std::vector<Bytes> data = files();
    for (std::size_t file = 0; file < 12; ++file)
        b.addFileData(fileName(file), 'C', 32768, static_cast<std::uint16_t>(data[file].size()), data[file]);

    FileStreaming::FileStreamRef trdStream;
    ASSERT_TRUE(open(m_dir.write("same.trd", b.trd()), trdStream));
    zxMedia::ImageBytes trdBytes(trdStream, true);
    zxMedia::TrdSectorMap trd(trdBytes, {256, 16, 160});
    ASSERT_TRUE(load("same.scl", b.scl()));
    FileStreaming::FileStreamRef sclStream;
    ASSERT_TRUE(FileStreaming::OpenFileStream(sclStream, m_media.FileInfo.FileName));
    zxMedia::ImageBytes sclBytes(sclStream, true);
    zxMedia::SclSectorMap scl(sclBytes, m_media);

    unsigned sectors = 0;
    for (std::size_t file = 0; file < 12; ++file)
        sectors += static_cast<unsigned>((data[file].size() + zx::kSectorSize - 1) / zx::kSectorSize);
    for (unsigned k = 0; k < sectors; ++k) {
        const auto track = static_cast<std::uint16_t>(1 + k / 16);
        const auto sector = static_cast<std::uint16_t>(k % 16);
        SCOPED_TRACE(testing::Message() << track << "/" << sector);
        zxMedia::SectorPlace fromTrd;
        zxMedia::SectorPlace fromScl;
        ASSERT_EQ(trd.Find(track, sector, fromTrd), zxMedia::SectorFault::None);
        ASSERT_EQ(scl.Find(track, sector, fromScl), zxMedia::SectorFault::None);
        Bytes a(256);
        Bytes c(256);
        ASSERT_EQ(trd.Read(fromTrd, 0, a.data(), 256), zxMedia::SectorFault::None);
        ASSERT_EQ(scl.Read(fromScl, 0, c.data(), 256), zxMedia::SectorFault::None);
        EXPECT_EQ(c, a);
    }
    zxMedia::SectorPlace place;
    EXPECT_EQ(scl.Find(0, 8, place), zxMedia::SectorFault::NoSector) << "an archive has no catalogue sectors";
    EXPECT_EQ(scl.Find(static_cast<std::uint16_t>(1 + sectors / 16), static_cast<std::uint16_t>(sectors % 16), place),
              zxMedia::SectorFault::NoSector);
    FileStreaming::ReleaseFileStream(trdStream);
    FileStreaming::ReleaseFileStream(sclStream);
}

// TR-DOS counts a file's sectors on to the next track after sector 16; a first sector of 16 or
// more is none.
TEST(FileSectorTest, CountsOnAcrossTracks)
{
    struct Case {
        std::uint8_t firstTrack, firstSector;
        unsigned k;
        std::uint16_t track, sector;
    };
    const Case cases[] = {{1, 0, 0, 1, 0}, {1, 15, 1, 2, 0}, {1, 10, 38, 4, 0}, {255, 15, 255, 271, 14}};
    for (const Case& c : cases) {
        std::uint16_t track = 0;
        std::uint16_t sector = 0;
        EXPECT_TRUE(zxMedia::FileSector(c.firstTrack, c.firstSector, c.k, track, sector));
        EXPECT_EQ(track, c.track);
        EXPECT_EQ(sector, c.sector);
    }
    std::uint16_t track = 7;
    std::uint16_t sector = 7;
    EXPECT_FALSE(zxMedia::FileSector(1, 16, 0, track, sector));
    EXPECT_EQ(track, 7);
}

} // namespace
