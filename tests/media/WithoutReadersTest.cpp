// What a build without archives and containers (VELTRANE_WITH_ARCHIVES and
// VELTRANE_WITH_CONTAINERS off, as on Windows) makes of their images: the media over both stubs,
// linked here in any build. Their names still resolve to their formats, so that opening one says
// in one numbered report that this build does not read it, whatever the file holds.
#include <string>
#include <vector>

#include "ContainerBuilders.h"
#include "ContainerCheck.h"
#include "ImageSource.h"
#include "MediaTestSupport.h"

using namespace mediatest;

namespace {

// The tests compare whole report texts, so the number, both carriage returns and the wording have
// to match the stub's report exactly.
const std::string kNoArchives = "Unit 'Archive' reports exception. Message ID: #015\r\rCauson: Images inside "
                                "archives are not read by this build.";
const std::string kNoContainers = "Unit 'zxMedia' reports exception. Message ID: #074\r\rCauson: Disk containers "
                                  "are not read by this build.";

// One disk serves two tests: wrapped in the containers, where it must be refused, and as a plain
// .trd, where it must load.
Bytes trdosDisk()
{
    imagebuilders::DiskImageBuilder disk;
    disk.addFileData("boot", 'B', 10, 10, Bytes(10, 1));
    return disk.trd();
}

class WithoutReaders : public MediaTest {};

TEST_F(WithoutReaders, EveryArchiveNameIsAnArchiveThatIsRefusedWithOneReport)
{
    // The bytes are a well-formed tape under every name, so a refusal can only come from the
    // archive name.
    const Bytes tape = imagebuilders::TapeBuilder().file("Dizzy", 300).tap();
    for (const char* name : {"game.zip", "game.7z", "game.rar", "game.tar", "game.tar.gz", "game.tgz", "game.tar.bz2",
                             "game.tar.xz", "game.tap.gz", "game.TRD.BZ2", "game.tzx.xz"}) {
        SCOPED_TRACE(name);
        // The sink keeps what earlier names reported; clearing it here lets the check below demand
        // exactly one report per name.
        m_sink.reports.clear();
        const std::string path = m_dir.write(name, tape);
        EXPECT_TRUE(zxMedia::ResolveImageName(path).archive);
        // A refused archive gives OpenFailed, while a refused container gives LoadFailed in the
        // test further down.
        EXPECT_EQ(zxMedia::LoadImageFile(path, m_media), zxMedia::LoadResult::OpenFailed);
        EXPECT_EQ(reports(), error(kNoArchives));
    }
}

TEST_F(WithoutReaders, TheArchiveChooserAndAMemberNamedAreRefusedAlike)
{
    // A hundred zero bytes are no zip, yet the report is the same one that the tape under an
    // archive name gets.
    const std::string zip = m_dir.write("games.zip", Bytes(100, 0));
    std::vector<zxMedia::ArchiveImage> images;
    EXPECT_FALSE(zxMedia::ListArchiveImages(zip, images));
    EXPECT_TRUE(images.empty());
    EXPECT_EQ(reports(), error(kNoArchives));

    m_sink.reports.clear();
    // Naming a member directly takes another way in than the chooser, and must end in the same
    // single report.
    EXPECT_EQ(zxMedia::LoadImageFile(zxMedia::ArchiveMemberName(zip, "game.tap", 0), m_media),
              zxMedia::LoadResult::OpenFailed);
    EXPECT_EQ(reports(), error(kNoArchives));
}

TEST_F(WithoutReaders, EveryContainerIsRefusedWithOneReportWhateverItHolds)
{
    const imagebuilders::RawDisk disk = imagebuilders::rawFromTrd(trdosDisk());
    // Valid containers, a file of zeros, one a single byte over the size limit and an empty one
    // share one expected report, so neither content nor size may change the answer.
    const std::vector<std::pair<const char*, Bytes>> images = {
        {"game.td0", imagebuilders::teleDisk(disk)},
        {"game.imd", imagebuilders::imageDisk(disk)},
        {"game.dsk", imagebuilders::extendedDsk(disk)},
        {"standard.dsk", imagebuilders::cpcDsk(disk)},
        {"nothing.dsk", Bytes(16, 0)},                           // no container at all
        {"huge.td0", Bytes(zxMedia::kMaxContainerBytes + 1, 0)}, // larger than any
        {"empty.imd", Bytes()},
    };
    for (const auto& [name, bytes] : images) {
        SCOPED_TRACE(name);
        m_sink.reports.clear();
        EXPECT_EQ(zxMedia::LoadImageFile(m_dir.write(name, bytes), m_media), zxMedia::LoadResult::LoadFailed);
        EXPECT_EQ(reports(), error(kNoContainers));
        // The same m_media goes through every round, so a refused image must leave neither
        // catalogue filled.
        EXPECT_TRUE(m_media.DiskCatalogue.empty());
        EXPECT_TRUE(m_media.Plus3Files.empty());
    }
}

TEST_F(WithoutReaders, TheOtherFormatsLoadAsEver)
{
    // This is the disk that the containers above were built from, so their refusal is not the
    // disk's doing.
    EXPECT_EQ(zxMedia::LoadImageFile(m_dir.write("game.trd", trdosDisk()), m_media), zxMedia::LoadResult::Loaded);
    EXPECT_EQ(reports(), Expected{});
    ASSERT_EQ(m_media.DiskCatalogue.size(), 1u);
    // The catalogue keeps the name padded with spaces to eight characters, so "boot" is followed
    // by four.
    EXPECT_EQ(m_media.DiskCatalogue[0].Name, "boot    ");
}

} // namespace
