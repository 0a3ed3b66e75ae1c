// TR-DOS disks in TeleDisk, IMD and CPC DSK containers read as their TRDs, +3 disks by their
// directory, Hobeta files as disks of one file, and damaged or hostile containers refused with
// their reports, in bounded memory.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ContainerBuilders.h"
#include "ContainerCheck.h"
#include "ContentReader.h"
#include "MediaTestSupport.h"
#include "NativeTypes.h"
#include "Plus3Disk.h"

using namespace mediatest;
using imagebuilders::ContainerOptions;
using imagebuilders::DiskImageBuilder;
using imagebuilders::Plus3DiskBuilder;
using imagebuilders::RawDisk;

namespace {

// The step of 7 alone would repeat every 256 bytes and make all sectors of a file alike. The slow
// term i / 251 prevents that: with seed 1, byte 0 is 1, while byte 256 is 1 + 1792 + 1, which is 2
// modulo 256. A sector read from the wrong place therefore shows up in the comparison.
Bytes pattern(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

// The first two files have real contents and the other two are given by their numbers alone, so
// tests that read data stop at index 1. File 2 is erased, which gives the erased counts and flags
// something to show.
DiskImageBuilder someFiles()
{
    DiskImageBuilder b;
    b.label("CONTAINR").formatMark(0xF009);
    b.addFileData("boot", 'B', 300, 290, pattern(300, 1));
    b.addFileData("screen", 'C', 16384, 6912, pattern(6912, 2));
    b.addFile("gone", 'D', 0, 40, 1).addFile("song", 'S', 49152, 3000, 12);
    b.eraseFile(2);
    return b;
}

// 128 entries of 16 bytes fill the eight catalogue sectors of a TR-DOS disk, so each of those
// sectors has to be found through the container.
DiskImageBuilder fullCatalogue()
{
    DiskImageBuilder b;
    for (int i = 0; i < 128; ++i)
        b.addFile("f" + std::to_string(i), i % 2 ? 'C' : 'B', static_cast<std::uint16_t>(i * 100), 200, 1);
    return b;
}

// One row per way of packing the same raw disk.
struct Layout {
    // Goes into the test's name, and the catalogue test also looks at it to decide whether the
    // TeleDisk fields apply.
    const char* name;
    // The extension matters, as it chooses the format that the loader tries.
    const char* fileName;
    // Packs the raw disk into the image's bytes. A plain function pointer is enough because the
    // builders keep no state between calls that a test relies on.
    Bytes (*make)(const RawDisk& disk, const ContainerOptions& options);
};

// Advanced compression is applied to a finished plain TeleDisk image, so both TeleDisk layouts
// carry the same sectors.
Bytes asTd0Advanced(const RawDisk& disk, const ContainerOptions& options)
{
    return imagebuilders::teleDiskAdvanced(imagebuilders::teleDisk(disk, options));
}

// Both DSK layouts use the same file name, so the loader has to tell them apart by their contents.
const Layout kLayouts[] = {
    {"CpcDsk", "disk.dsk", imagebuilders::cpcDsk},       {"ExtendedDsk", "disk.dsk", imagebuilders::extendedDsk},
    {"TeleDisk", "disk.td0", imagebuilders::teleDisk},   {"TeleDiskAdvanced", "disk.td0", asTd0Advanced},
    {"ImageDisk", "disk.imd", imagebuilders::imageDisk},
};

// GoogleTest finds this by the parameter's type and prints the name in failure messages in place
// of the struct's raw bytes.
void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

class TrdosOnContainer : public MediaTest, public ::testing::WithParamInterface<Layout> {};

// Every field of the catalogue and of the system sector is the TRD's; the container adds its own.
TEST_P(TrdosOnContainer, ReadsExactlyAsTheTrd)
{
    // The first disk has mixed and erased files, the second a catalogue with no free entry, so
    // both an early end and a full walk are compared.
    for (const DiskImageBuilder& files : {someFiles(), fullCatalogue()}) {
        const Bytes trd = files.trd();
        m_media.reset();
        ASSERT_TRUE(load("disk.trd", trd));
        // The TRD's state is copied before the reset, as the container is loaded into the same
        // m_media.
        const zxMedia::MediaState expected = m_media;
        m_media.reset();
        ContainerOptions options;
        // The comment is given to every layout's builder, but is looked for again only in the
        // TeleDisk layouts.
        options.comment = "made in a test";
        ASSERT_TRUE(load(GetParam().fileName, GetParam().make(imagebuilders::rawFromTrd(trd), options)));
        EXPECT_EQ(reports(), Expected{});
        // The sizes are asserted before the loop, because its body indexes both catalogues with
        // the same number.
        ASSERT_EQ(catalogue().size(), expected.DiskCatalogue.size());
        for (std::uint16_t i = 0; i < catalogue().size(); ++i) {
            SCOPED_TRACE("file " + std::to_string(i));
            expectSameEntry(catalogue()[i], expected.DiskCatalogue[i]);
            EXPECT_EQ(zxMedia::DescribeNativeType(m_media, i), zxMedia::DescribeNativeType(expected, i));
        }
        const zxMedia::TVMediaInfo& e = expected.MediaInfo;
        EXPECT_EQ(info().FileSystem, zxMedia::DiskSystem::TrDos);
        EXPECT_EQ(info().DiskName, e.DiskName);
        EXPECT_EQ(info().DiskType, e.DiskType);
        EXPECT_EQ(info().FilesTotal, e.FilesTotal);
        EXPECT_EQ(info().FilesErased, e.FilesErased);
        EXPECT_EQ(info().FreeSectors, e.FreeSectors);
        EXPECT_EQ(info().FirstFreeTrack, e.FirstFreeTrack);
        EXPECT_EQ(info().FirstFreeSector, e.FirstFreeSector);
        EXPECT_EQ(info().DcuSectors, e.DcuSectors);
        EXPECT_EQ(info().FormattedBy, e.FormattedBy);
        EXPECT_EQ(info().TrackCount, e.TrackCount);
        EXPECT_EQ(info().Autoboot, e.Autoboot);
        EXPECT_EQ(info().FilesScanned, e.FilesScanned);
        EXPECT_EQ(info().ErasedScanned, e.ErasedScanned);
        // These do not come from the TRD's state, so they are compared with the geometry itself:
        // 80 cylinders, 2 heads, 256-byte sectors, none lost.
        EXPECT_EQ(info().Container.Cylinders, 80);
        EXPECT_EQ(info().Container.Heads, 2);
        EXPECT_EQ(info().Container.SectorSize, 256);
        EXPECT_EQ(info().Container.MissingSectors, 0u);
        const std::string layout = GetParam().name;
        // The prefix test takes in both TeleDisk and TeleDiskAdvanced. The date was not set in the
        // options above, so the expected one is what the builder writes by default.
        if (layout.rfind("TeleDisk", 0) == 0) {
            EXPECT_EQ(info().Container.Comment, "made in a test");
            EXPECT_EQ(info().Container.TeleDiskDate, "2024-05-17 13:02:44");
            EXPECT_EQ(info().Container.TeleDiskAdvanced, layout == "TeleDiskAdvanced");
        }
    }
}

// The content reader finds a file's sectors through the container as it finds them in the TRD.
TEST_P(TrdosOnContainer, FilesReadAsFromTheTrd)
{
    const Bytes trd = someFiles().trd();
    ASSERT_TRUE(load("disk.trd", trd));
    const zxMedia::MediaState expected = m_media;
    m_media.reset();
    ASSERT_TRUE(load(GetParam().fileName, GetParam().make(imagebuilders::rawFromTrd(trd), {})));
    // Two files only: "boot" and "screen" are the ones with known contents.
    for (std::size_t i = 0; i < 2; ++i) {
        ContentReader::Bytes fromTrd;
        ContentReader::Bytes fromContainer;
        ASSERT_TRUE(ContentReader::ReadDiskFile(expected, i, fromTrd));
        ASSERT_TRUE(ContentReader::ReadDiskFile(m_media, i, fromContainer));
        EXPECT_EQ(fromContainer, fromTrd) << "file " << i;
    }
    EXPECT_EQ(reports(), Expected{});
}

// The layout's name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Layouts, TrdosOnContainer, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& p) { return std::string(p.param.name); });

// ---- damaged and hostile containers ----

Bytes withByte(Bytes bytes, std::size_t at, std::uint8_t value)
{
    // at() throws when an offset lies outside the image, so a miscounted offset fails the test
    // rather than writing past the end. The image came in by value, so the caller's copy stays
    // whole for the next case.
    bytes.at(at) = value;
    return bytes;
}

Bytes cut(Bytes bytes, std::size_t size)
{
    // The size must not exceed the image's own, as resize would then add zeros in place of
    // cutting.
    bytes.resize(size);
    return bytes;
}

RawDisk trdDisk() { return imagebuilders::rawFromTrd(someFiles().trd()); }

// The image's first track record once more after its last.
Bytes twice(Bytes imd)
{
    // An IMD file opens with text that ends in the byte 0x1A, and the first track record starts
    // right after it.
    const std::size_t first = static_cast<std::size_t>(std::find(imd.begin(), imd.end(), 0x1A) - imd.begin()) + 1;
    // A record is 5 header bytes, a map of 16 sector numbers, and 16 sectors of one type byte and
    // 256 data bytes: 5 + 16 + 4112 = 4133. This holds as long as the builder writes each sector
    // in full, without the short form for sectors of one repeated byte.
    const std::size_t length = 5 + 16 + 16 * (1 + 256);
    imd.insert(imd.end(), imd.begin() + static_cast<long>(first), imd.begin() + static_cast<long>(first + length));
    return imd;
}

// Tracks are counted with both sides in turn, so 0 and 1 are the two sides of cylinder 0, and 5 is
// the second side of cylinder 2.
ContainerOptions missingTracks(std::vector<unsigned> tracks)
{
    ContainerOptions options;
    options.missingTracks = std::move(tracks);
    return options;
}

std::string damage(const std::string& text) { return zxReport(zxMedia::msgContainerDamage, text); }

// One broken image with all that its loading should give.
struct DamageCase {
    const char* label;
    const char* fileName;
    Bytes bytes;
    // Whether the load succeeds in spite of the damage. Cases with true expect warnings alone;
    // cases with false end in an error.
    bool loads;
    // Compared whole and in order, so an extra report or a swapped pair fails the case.
    Expected reports;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

std::vector<DamageCase> damageCases()
{
    // The three images are intact starting points. The cases change copies of them, so one case
    // cannot affect another.
    const Bytes td0 = imagebuilders::teleDisk(trdDisk());
    // After the 256-byte disk header come the track blocks. A block's sector list starts at 0x18
    // with eight bytes a sector, the sector's number at offset 2 and its size code at offset 3. So
    // 256 + 0x18 + 3 in the cases below is the size code of the first sector.
    const Bytes edsk = imagebuilders::extendedDsk(trdDisk());
    const Bytes imd = imagebuilders::imageDisk(trdDisk());
    const std::size_t track = 256 + 16 * 256; // an extended DSK's track block
    // Track 0's first sector header of the TeleDisk image: after the 12-byte header and the
    // 4-byte track header; its last byte is the CRC of the sector's data.
    const std::size_t firstSectorCrc = 12 + 4 + 5;
    // The sector header takes six bytes and the data length two more, so the encoding byte is at
    // 12 + 4 + 6 + 2 = 24 and the run's kind and count follow it. The stored length is left alone,
    // so the fault lies in what the run expands to.
    Bytes runPastSector = td0;
    runPastSector[12 + 4 + 6 + 2] = 2;   // run-length encoding
    runPastSector[12 + 4 + 6 + 3] = 1;   // a pattern of two bytes
    runPastSector[12 + 4 + 6 + 4] = 200; // repeated 200 times: 400 bytes, not 256
    // A run's kind is the length of its pattern as a power of two, 1 to 4; the fuzzer's kind 252
    // was shifted by before it was checked, which is undefined behaviour.
    Bytes runOfUnknownKind = td0;
    runOfUnknownKind[12 + 4 + 6 + 2] = 2;   // run-length encoding
    runOfUnknownKind[12 + 4 + 6 + 3] = 252; // no kind of run
    runOfUnknownKind[12 + 4 + 6 + 4] = 1;
    // The disk has 160 tracks of 16 sectors, which gives the counts: one lost track is 16 missing
    // sectors, both sides of cylinder 0 are 32. Taking 100 bytes off the IMD's end breaks the last
    // track alone, so 159 stay whole. When track 0 is lost, the first sector reported is number 8,
    // counted from zero: the system sector, which follows the eight catalogue sectors. The
    // oversized image is one byte over the limit, so it also pins the limit itself.
    return {
        {"TeleDiskHeaderCrc", "crc.td0", withByte(td0, 10, static_cast<std::uint8_t>(td0[10] ^ 1)), true,
         warning(zxReport(zxMedia::msgTeleDiskCrc, "the header"))},
        {"TeleDiskSectorCrc", "crc.td0",
         withByte(td0, firstSectorCrc, static_cast<std::uint8_t>(td0[firstSectorCrc] ^ 0x55)), true,
         warning(zxReport(zxMedia::msgTeleDiskCrc, "1 sector"))},
        {"TeleDiskRunPastItsSector", "run.td0", runPastSector, false,
         error(zxReport(zxMedia::msgContainerBadHeader, "a sector whose data does not fill it"))},
        {"TeleDiskRunOfAnUnknownKind", "run.td0", runOfUnknownKind, false,
         error(zxReport(zxMedia::msgContainerBadHeader, "a sector whose data does not fill it"))},
        {"TrackMissing", "gap.dsk", imagebuilders::extendedDsk(trdDisk(), missingTracks({5})), true,
         warning(damage("16 sectors missing, 0 bad"))},
        // libdsk divides by the sectors of the first cylinder's tracks, and a track given twice
        // replaces the first: such a container never reaches it.
        {"TrackZeroMissing", "nozero.dsk", imagebuilders::extendedDsk(trdDisk(), missingTracks({0})), false,
         error(zxReport(zxMedia::msgContainerBadHeader, "a track of no sectors on the first cylinder"))},
        {"SecondSideOfTrackZeroMissing", "nozero.dsk", imagebuilders::extendedDsk(trdDisk(), missingTracks({1})), false,
         error(zxReport(zxMedia::msgContainerBadHeader, "a track of no sectors on the first cylinder"))},
        {"TeleDiskTrackZeroMissing",
         "nozero.td0",
         imagebuilders::teleDisk(trdDisk(), missingTracks({0})),
         false,
         {{DialogType::Warning, damage("16 sectors missing, 0 bad")},
          {DialogType::Error, zxReport(zxMedia::msgContainerSectorLost, "Trk: 000, Sec: 008")}}},
        {"ImageDiskCylinderZeroMissing",
         "nozero.imd",
         imagebuilders::imageDisk(trdDisk(), missingTracks({0, 1})),
         false,
         {{DialogType::Warning, damage("32 sectors missing, 0 bad")},
          {DialogType::Error, zxReport(zxMedia::msgContainerSectorLost, "Trk: 000, Sec: 008")}}},
        {"ImageDiskTrackTwice", "twice.imd", twice(imagebuilders::imageDisk(trdDisk())), false,
         error(zxReport(zxMedia::msgContainerBadHeader, "cylinder 0 head 0 twice"))},
        {"ExtendedDskCut",
         "cut.dsk",
         cut(edsk, 256 + 3 * track + 1000),
         true,
         {{DialogType::Warning, damage("608 sectors missing, 0 bad; the file is cut short after 3 whole tracks")},
          {DialogType::Warning, kMsg007}}},
        {"TeleDiskCut",
         "cut.td0",
         cut(td0, 12 + 2 * (4 + 16 * (6 + 3 + 256)) + 100),
         true,
         // libdsk takes the tracks that the image holds for its geometry: fewer than the disk type's.
         {{DialogType::Warning, damage("624 sectors missing, 0 bad; the file is cut short after 2 whole tracks")},
          {DialogType::Warning, kMsg007}}},
        {"ImageDiskCut", "cut.imd", cut(imd, imd.size() - 100), true,
         warning(damage("16 sectors missing, 0 bad; the file is cut short after 159 whole tracks"))},
        {"CutBeforeTheFirstTrack", "short.td0", cut(td0, 20), false, error(zxReport(zxMedia::msgContainerNoTracks))},
        {"AbsurdCylinders", "many.dsk", withByte(edsk, 0x30, 200), false,
         error(zxReport(zxMedia::msgContainerBadHeader, "cylinders: 200"))},
        {"AbsurdSectorSize", "big.dsk", withByte(edsk, 256 + 0x18 + 3, 9), false,
         error(zxReport(zxMedia::msgContainerBadHeader, "sector size code 9"))},
        {"AbsurdSectorCount", "count.td0", withByte(td0, 12, 200), false,
         error(zxReport(zxMedia::msgContainerBadHeader, "a track of sectors: 200"))},
        {"NoSignature", "plain.dsk", Bytes(1024, 0x41), false,
         error(zxReport(zxMedia::msgContainerUnknown, "no TeleDisk, IMD or CPC DSK signature"))},
        {"Squeezed", "squeezed.dsk", Bytes{0x76, 0xFF, 1, 2, 3}, false,
         error(zxReport(zxMedia::msgContainerUnknown, "a squeezed image"))},
        {"LargerThanAnyDisk", "huge.imd", Bytes(zxMedia::kMaxContainerBytes + 1, 0), false,
         error(zxReport(zxMedia::msgContainerTooLarge, "more than 4194304 bytes"))},
        {"NeitherTrdosNorPlus3", "other.imd",
         imagebuilders::imageDisk(RawDisk{40, 1, 10, 1024, Bytes(40u * 10 * 1024, 0xE5)}), false,
         error(zxReport(zxMedia::msgContainerNoSystem, "10 sectors of 1024 bytes a track"))},
    };
}

class DamagedContainer : public MediaTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedContainer, GivesItsReports)
{
    // Both results are checked with EXPECT, so a wrong return value does not hide the reports,
    // which usually explain it.
    EXPECT_EQ(load(GetParam().fileName, GetParam().bytes), GetParam().loads);
    EXPECT_EQ(reports(), GetParam().reports);
}

// The labels become test names, so each must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Containers, DamagedContainer, ::testing::ValuesIn(damageCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.label); });

// A catalogue sector that the dump lacks still lists the entries of the sectors before it.
TEST_F(MediaTest, CatalogueSectorMissingListsTheEntriesBeforeIt)
{
    Bytes edsk = imagebuilders::extendedDsk(imagebuilders::rawFromTrd(fullCatalogue().trd()));
    // The sector's data stays in the file and only its number in the track's sector list changes.
    // A search for sector 4 then finds nothing, and the damage report counts it as missing, not
    // bad.
    edsk[256 + 0x18 + 3 * 8 + 2] = 0x44; // track 0's fourth sector is numbered 0x44, not 4
    FileStreaming::FileStreamRef stream;
    ASSERT_TRUE(open(m_dir.write("lost.dsk", edsk), stream));
    zxMedia::LoadProgress progress;
    // The file is opened and loaded in two steps here because the progress record has to be passed
    // to LoadMedia.
    EXPECT_FALSE(zxMedia::LoadMedia(m_media, stream, &progress));
    EXPECT_EQ(reports(),
              (Expected{{DialogType::Warning, damage("1 sector missing, 0 bad")},
                        {DialogType::Error, zxReport(zxMedia::msgContainerSectorLost, "Trk: 000, Sec: 003")}}));
    EXPECT_TRUE(progress.walkBegun);
    // A sector of 256 bytes holds 16 entries of 16 bytes. Three sectors were read before the lost
    // one, which the report calls 003 because it counts from zero: 3 * 16 = 48.
    EXPECT_EQ(progress.recordsWhole, 48u);
}

TEST(ContainerBounds, AdvancedCompressionStopsAtItsLimit)
{
    Bytes image = imagebuilders::teleDiskAdvanced(imagebuilders::teleDisk(trdDisk()));
    Bytes out;
    // The 12-byte header is not compressed, so expansion starts after it. With a limit of 1000 the
    // call has to fail, and what it wrote by then must stay within the limit.
    EXPECT_FALSE(zxMedia::ExpandTeleDiskLzh(image.data() + 12, image.size() - 12, out, 1000));
    EXPECT_LE(out.size(), 1000u);
    // The partial output of the failed call is dropped, so the second run is checked on its own
    // bytes.
    out.clear();
    EXPECT_TRUE(zxMedia::ExpandTeleDiskLzh(image.data() + 12, image.size() - 12, out, zxMedia::kMaxContainerBytes));
    const Bytes plain = imagebuilders::teleDisk(trdDisk());
    // The output may run longer than the plain image, so its size is checked from below and the
    // comparison covers just the plain image's length. The size check must come first, or
    // std::equal could read past the output's end.
    ASSERT_GE(out.size(), plain.size() - 12);
    EXPECT_TRUE(std::equal(plain.begin() + 12, plain.end(), out.begin()));
}

// ---- +3 disks ----

Bytes basicProgram()
{
    // In the Spectrum's character set 0xF5 is the token for PRINT and 0xEC the one for GO TO.
    Bytes program = imagebuilders::basicLine(10, "\xF5\"HELLO\"");
    // The literal is split after the token because a hexadecimal escape takes in all the hex
    // digits that follow: written in one piece, the digits of "10" would become part of it.
    const Bytes line20 = imagebuilders::basicLine(20, "\xEC"
                                                      "10\x0E\x00\x00\x0A\x00\x00");
    program.insert(program.end(), line20.begin(), line20.end());
    return program;
}

// The tests address these files by position, 0 for DISK to 6 for NUMBERS, so a new file belongs at
// the end. The first argument is the user area; NOTES is alone in area 3. DISK, SCREEN and NUMBERS
// get a +3DOS header through plus3File, and the other four are bare bytes.
Plus3DiskBuilder plus3Files()
{
    Plus3DiskBuilder b;
    b.add(0, "DISK", "",
          imagebuilders::plus3File(0, basicProgram(), 10, static_cast<std::uint16_t>(basicProgram().size())));
    b.add(0, "SCREEN", "SCR", imagebuilders::plus3File(3, pattern(6912, 3), 16384, 32768));
    b.add(0, "RAW", "BIN", pattern(300, 4));
    b.add(3, "NOTES", "TXT", pattern(1000, 5));
    b.add(0, "BIG", "DAT", pattern(40000, 6));
    b.add(0, "GONE", "BIN", pattern(500, 7));
    b.add(0, "NUMBERS", "", imagebuilders::plus3File(1, pattern(50, 8), 0x8100 | 'a', 32768));
    // Index 5 is GONE. Erasing comes after the adding, and the entry keeps its place, so NUMBERS
    // stays at index 6.
    b.erase(5);
    return b;
}

TEST_F(MediaTest, Plus3DirectoryListsItsFiles)
{
    ASSERT_TRUE(load("plus3.dsk", imagebuilders::extendedDsk(plus3Files().disk())));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_EQ(info().FileSystem, zxMedia::DiskSystem::Plus3);
    ASSERT_EQ(m_media.Plus3Files.size(), 7u);
    ASSERT_EQ(catalogue().size(), 7u);
    struct Row {
        const char* name;
        const char* type;
        std::uint32_t size;
        std::uint16_t extents;
        bool erased;
    };
    // Files with a header show the length it gives. The others show whole 128-byte records: 300
    // bytes are 3 records or 384, 1000 are 8 or 1024, 500 are 4 or 512, and 40000 are 313 or
    // 40064.
    const Row rows[] = {
        {"DISK", "Program", static_cast<std::uint32_t>(basicProgram().size()), 1, false},
        {"SCREEN.SCR", "Bytes", 6912, 1, false},
        {"RAW.BIN", "Headerless", 384, 1, false},
        {"3:NOTES.TXT", "Headerless", 1024, 1, false},
        {"BIG.DAT", "Headerless", 40064, 3, false},
        {"GONE.BIN", "Headerless", 512, 1, true},
        {"NUMBERS", "Number array \"a\"", 50, 1, false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const zxMedia::TPlus3_File& file = m_media.Plus3Files[i];
        EXPECT_EQ(zxMedia::Plus3FileName(file), rows[i].name);
        EXPECT_EQ(zxMedia::DescribeNativeType(m_media, static_cast<std::uint16_t>(i)), rows[i].type);
        EXPECT_EQ(zxMedia::Plus3FileSize(file), rows[i].size);
        EXPECT_EQ(file.Extents, rows[i].extents);
        EXPECT_EQ(zxMedia::IsErasedFile(m_media, i), rows[i].erased);
    }
    const zxMedia::TPlus3_File& screen = m_media.Plus3Files[1];
    EXPECT_TRUE(screen.HasHeader);
    EXPECT_TRUE(screen.HeaderSumOk);
    EXPECT_EQ(screen.Param1, 16384);
    EXPECT_EQ(screen.Param2, 32768);
    // The length in the header counts the header's own 128 bytes, so it is 7040 for 6912 bytes of
    // picture.
    EXPECT_EQ(screen.TotalLength, 128u + 6912);
    EXPECT_EQ(zxMedia::DescribeNativeFile(m_media, 1).kind, zxMedia::NativeKind::Screen);
    // Track 0 is reserved, so the blocks start on track 1. A block is 1024 bytes or two sectors,
    // which puts block 2 at sector 4, counted from zero.
    EXPECT_EQ(m_media.Plus3Files[0].FirstTrack, 1);
    EXPECT_EQ(m_media.Plus3Files[0].FirstSector, 4); // block 2: after the directory's four sectors
    // Whole blocks are counted: 40064 bytes need 40 blocks of 1024 bytes, which is 80 sectors of
    // 512, although 79 would hold the data.
    EXPECT_EQ(m_media.Plus3Files[4].Sectors, 80u);
    // The total includes the erased file.
    EXPECT_EQ(info().FilesTotal, 7);
    EXPECT_EQ(info().FilesErased, 1);
    EXPECT_EQ(info().Autoboot, 1); // DISK, a program in user area 0
    EXPECT_TRUE(info().Plus3.HasSpec);
    // Two directory blocks of 1024 bytes hold 64 entries of 32 bytes.
    EXPECT_EQ(info().Plus3.DirectoryEntries, 64);
    // 39 tracks of 9 sectors of 512 bytes are 179712 bytes, or 175 whole blocks of 1024; the half
    // block left over is not counted.
    EXPECT_EQ(info().Plus3.Blocks, 175);
}

// The views read a file's bytes after its header, as many as the header says.
TEST_F(MediaTest, Plus3FilesReadWithoutTheirHeader)
{
    ASSERT_TRUE(load("plus3.td0", imagebuilders::teleDisk(plus3Files().disk())));
    ContentReader::Bytes bytes;
    ASSERT_TRUE(ContentReader::ReadDiskFile(m_media, 1, bytes));
    EXPECT_EQ(bytes, pattern(6912, 3));
    ASSERT_TRUE(ContentReader::ReadDiskFile(m_media, 4, bytes));
    // Without a header the exact length is unknown, so the 64 bytes that pad the last record are
    // read too. They hold the 0xE5 filler.
    Bytes big = pattern(40000, 6);
    big.resize(40064, 0xE5); // the CP/M length: whole records
    EXPECT_EQ(bytes, big);
    ASSERT_TRUE(ContentReader::ReadDiskFile(m_media, 0, bytes));
    EXPECT_EQ(bytes, basicProgram());
    EXPECT_EQ(reports(), Expected{});
}

TEST_F(MediaTest, Plus3DirectoryPastTheDiskAndWrongHeaderSums)
{
    Plus3DiskBuilder b = plus3Files();
    // The first block number of file 2, RAW.BIN, becomes 250, while the disk has 175 blocks.
    b.pokeBlock(2, 0, 250);
    RawDisk disk = b.disk();
    // The offset skips the reserved track of 9 * 512 bytes and three blocks, to the header's last
    // byte, where its checksum is stored. The flip is made on the finished disk, so the builder
    // cannot compute the sum anew.
    disk.bytes[9 * 512 + 1024 * 3 + 127] ^= 1; // SCREEN's header sum (its first block is block 3)
    ASSERT_TRUE(load("plus3.dsk", imagebuilders::extendedDsk(disk)));
    EXPECT_EQ(reports(), (Expected{{DialogType::Warning, zxReport(zxMedia::msgPlus3PastDisk, "RAW.BIN")},
                                   {DialogType::Warning, zxReport(zxMedia::msgPlus3HeaderSum, "SCREEN.SCR")}}));
    // The entry is still listed, with a mark, so the load succeeds and the failure is left to the
    // reading of the file's contents.
    EXPECT_TRUE(m_media.Plus3Files[2].PastDisk);
    m_sink.reports.clear();
    ContentReader::Bytes bytes;
    EXPECT_FALSE(ContentReader::ReadDiskFile(m_media, 2, bytes));
    ASSERT_EQ(m_sink.reports.size(), 1u);
    EXPECT_EQ(
        m_sink.reports[0].text,
        veltrane::formatUnitReport(ContentReader::Reporter, ContentReader::msgSectorPastEnd, "Trk: 000, Sec: 000"));
}

TEST_F(MediaTest, Plus3WithoutAFormatRecordIsOfThePlus3sOwnFormat)
{
    // With the format record gone, the reader has to fall back on default values. All seven files
    // still being found shows that those defaults match the layout the builder uses.
    ASSERT_TRUE(load("plus3.dsk", imagebuilders::cpcDsk(plus3Files().withoutSpec().disk())));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_FALSE(info().Plus3.HasSpec);
    EXPECT_EQ(m_media.Plus3Files.size(), 7u);
}

TEST_F(MediaTest, Plus3FormatRecordOutOfBoundsStops)
{
    RawDisk disk = plus3Files().disk();
    // Byte 2 of the format record is the number of tracks. It is checked with the container's
    // geometry, before any directory is looked for.
    disk.bytes[2] = 200; // tracks: libdsk takes its geometry from the format record too
    EXPECT_FALSE(load("plus3.dsk", imagebuilders::extendedDsk(disk)));
    EXPECT_EQ(reports(),
              error(zxReport(zxMedia::msgContainerGeometry, "200 cylinders, 1 heads, 9 sectors of 512 bytes")));
    // The track count is put back first, as otherwise the load would stop at the geometry again
    // and not reach the directory check.
    disk.bytes[2] = 40;
    disk.bytes[7] = 200; // directory blocks
    m_sink.reports.clear();
    EXPECT_FALSE(load("plus3.dsk", imagebuilders::extendedDsk(disk)));
    EXPECT_EQ(reports(), error(zxReport(zxMedia::msgPlus3BadSpec, "200 directory blocks")));
}

TEST_F(MediaTest, Plus3DirectorySectorMissingListsWhatWasRead)
{
    Bytes edsk = imagebuilders::extendedDsk(plus3Files().disk());
    // Track 1's second sector (the directory's entries 16 to 31) is numbered 0x42, not 2.
    const std::size_t track1 = 256 + 256 + 9 * 512;
    edsk[track1 + 0x18 + 8 + 2] = 0x42;
    FileStreaming::FileStreamRef stream;
    ASSERT_TRUE(open(m_dir.write("lost.dsk", edsk), stream));
    zxMedia::LoadProgress progress;
    EXPECT_FALSE(zxMedia::LoadMedia(m_media, stream, &progress));
    EXPECT_EQ(reports(),
              (Expected{{DialogType::Warning, damage("1 sector missing, 0 bad")},
                        {DialogType::Error, zxReport(zxMedia::msgContainerSectorLost, "Trk: 001, Sec: 001")}}));
    // The count is of files and not of directory entries. BIG.DAT takes three entries and the
    // other six files one each, nine in all, which fit in the 16 entries of a 512-byte sector.
    EXPECT_EQ(progress.recordsWhole, 7u); // all the files' entries are in the first sector
}

// ---- Hobeta ----

TEST_F(MediaTest, HobetaIsADiskOfItsFile)
{
    const Bytes data = pattern(6912, 9);
    // 27 sectors of 256 bytes are exactly 6912 bytes, so the data fills its last sector and the
    // content read back needs no trimming.
    ASSERT_TRUE(load("SCREEN.$C", imagebuilders::hobeta("screen", 'C', 16384, 6912, 27, data)));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_EQ(info().Format, zxMedia::MediaFormat::Hobeta);
    ASSERT_EQ(catalogue().size(), 1u);
    // A TR-DOS name has eight characters, so "screen" comes back with two spaces. It is taken from
    // the Hobeta header, as the path has the name in capitals.
    EXPECT_EQ(catalogue()[0].Name, "screen  ");
    EXPECT_EQ(catalogue()[0].SectorCount, 27);
    EXPECT_EQ(zxMedia::DescribeNativeType(m_media, 0), "Screen image");
    ContentReader::Bytes bytes;
    ASSERT_TRUE(ContentReader::ReadDiskFile(m_media, 0, bytes));
    EXPECT_EQ(bytes, data);
}

TEST_F(MediaTest, HobetaReports)
{
    // The last argument, 5, is the amount by which the stored checksum is wrong: 0x42A8 + 5 =
    // 0x42AD. The data is whole, so the file loads with a warning.
    EXPECT_TRUE(load("boot.!B", imagebuilders::hobeta("boot", 'B', 100, 100, 1, pattern(100, 1), 5)));
    EXPECT_EQ(reports(), warning(zxReport(zxMedia::msgHobetaWrongSum, "stored 0x42AD, the bytes give 0x42A8")));
    m_sink.reports.clear();
    Bytes shortOfSectors = imagebuilders::hobeta("code", 'C', 32768, 600, 3, pattern(600, 2));
    // Three sectors need 768 bytes after the 17-byte header and 700 are left. That would cover the
    // file's 600 bytes, but the sectors are not whole, so the load fails.
    shortOfSectors.resize(17 + 700);
    EXPECT_FALSE(load("code.$c", shortOfSectors));
    EXPECT_EQ(reports(), error(zxReport(zxMedia::msgHobetaSectorsPastEnd, "3")));
    m_sink.reports.clear();
    // One byte less than a Hobeta header, the longest file that is still too short to have one.
    EXPECT_FALSE(load("tiny.$b", Bytes(16, 0)));
    EXPECT_EQ(reports(), error(zxReport(zxMedia::msgHobetaCut)));
}

TEST(ContainerFormats, ExtensionsChooseTheFormats)
{
    struct Case {
        const char* path;
        zxMedia::MediaFormat format;
    };
    // The cases cover both letter cases and the Hobeta rule: a "$" or "!" followed by exactly one
    // character. "file.$" has none and "file.$bc" has two, so neither is taken.
    const Case cases[] = {
        {"GAME.TD0", zxMedia::MediaFormat::Td0},   {"game.imd", zxMedia::MediaFormat::Imd},
        {"plus3.DSK", zxMedia::MediaFormat::Dsk},  {"FILE.$C", zxMedia::MediaFormat::Hobeta},
        {"file.$b", zxMedia::MediaFormat::Hobeta}, {"file.!#", zxMedia::MediaFormat::Hobeta},
        {"file.$", zxMedia::MediaFormat::None},    {"file.$bc", zxMedia::MediaFormat::None},
    };
    for (const Case& c : cases) {
        const zxMedia::ImageName image = zxMedia::ResolveImageName(c.path);
        // A name that fits no format gives a null pointer, so it is tested before the format is
        // read and counts as None.
        EXPECT_EQ(image.format == nullptr ? zxMedia::MediaFormat::None : image.format->format, c.format) << c.path;
    }
}

} // namespace
