// The TR-DOS catalogue cases, run for both disk layouts, then what only TRD or only FDI does.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "LoadContext.h"
#include "MediaInternal.h"
#include "MediaTestSupport.h"

using namespace mediatest;
using imagebuilders::DiskImageBuilder;

namespace {

using FdiOptions = DiskImageBuilder::FdiOptions;

// Takes the byte count so that a NUL inside the literal survives; building the string from the
// pointer alone would stop at it, and "AB\0CD\x90 G" would come out as two characters instead of
// eight.
std::string raw(const char* bytes, std::size_t count) { return std::string(bytes, count); }

// Compares one catalogue entry field by field. The checks are EXPECT and not ASSERT, so one wrong
// entry shows all its differing fields in a single run. The name must be given as stored, padded
// with spaces to eight characters, and the sector and track count from 0.
void expectEntry(const zxMedia::TDisk_FileHeader& e, const std::string& name, char type, std::uint16_t start,
                 std::uint16_t length, std::uint8_t sectors, std::uint8_t firstSector, std::uint8_t firstTrack)
{
    EXPECT_EQ(e.Name, name);
    EXPECT_EQ(e.FileType, static_cast<std::uint8_t>(type));
    EXPECT_EQ(e.Start, start);
    EXPECT_EQ(e.Length, length);
    EXPECT_EQ(e.SectorCount, sectors);
    EXPECT_EQ(e.FirstSector, firstSector);
    EXPECT_EQ(e.FirstTrack, firstTrack);
}

// ---- One suite, two layouts ----

struct DiskLayout {
    // Doubles as the suffix of the test's name, so it may hold only letters, digits and
    // underscores. ReadFailureAnywhereReleasesTheStream also compares it with "FDI" to pick its
    // offsets.
    const char* name;
    // The extension must fit what write produces, because the format of an image is resolved from
    // its file name.
    const char* fileName;
    Bytes (*write)(const DiskImageBuilder&);
    const char* formattedByMarkOne; // the formatting tool a mark of 1 names
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const DiskLayout& c, std::ostream* os) { *os << c.name; }

// MediaTest is already a fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second testing::Test base. Each TEST_P of this class runs once for
// every layout in the instantiation below, so a case written here must hold for both.
class DiskCatalogueTest : public MediaTest, public ::testing::WithParamInterface<DiskLayout> {
protected:
    bool loadDisk(const DiskImageBuilder& builder) { return load(GetParam().fileName, GetParam().write(builder)); }
};

// The expected places follow from the sizes. Track 0 is the system track, so files start at track
// 1, sector 0. "boot" takes 2 sectors, so "game" starts at sector 2; its 27 sectors end before
// sector 29, which is track 2, sector 13, where "data" goes.
TEST_P(DiskCatalogueTest, LoadsSystemSectorAndEveryEntryInOrder)
{
    DiskImageBuilder b;
    b.label(raw("AB\0CD\x90 G", 8))
        .addFile("boot", 'B', 10, 300, 2)
        .addFile("game", 'C', 32768, 6912, 27)
        .addFile("data", 'D', 0, 100, 1);
    ASSERT_TRUE(loadDisk(b));
    EXPECT_EQ(reports(), Expected{});

    const zxMedia::TVMediaInfo& mi = info();
    EXPECT_EQ(mi.DiskName, raw("AB\0CD\x90 G", 8));
    EXPECT_EQ(mi.DiskType, 22);
    EXPECT_EQ(mi.TrackCount, 160);
    EXPECT_EQ(mi.SectorsPerTrack, 16);
    EXPECT_EQ(mi.BytesPerSector, 256);
    EXPECT_EQ(mi.FilesTotal, 3);
    EXPECT_EQ(mi.FilesErased, 0);
    // All 160 tracks of 16 sectors make 2560; track 0 takes 16 of them and the three files 2 + 27
    // + 1 = 30.
    EXPECT_EQ(mi.FreeSectors, 2560 - 16 - 30);
    // The 30 file sectors, counted from the start of track 1, fill that track and 14 sectors of
    // the next, so the first free one is track 2, sector 14.
    EXPECT_EQ(mi.FirstFreeTrack, 2);
    EXPECT_EQ(mi.FirstFreeSector, 14);
    EXPECT_EQ(mi.DcuSectors, 0);
    EXPECT_EQ(mi.FormattedBy, "TR-DOS service");
    EXPECT_EQ(mi.FilesScanned, 3);
    EXPECT_EQ(mi.ErasedScanned, 0);
    // Set because the catalogue holds "boot" with type 'B'; the position of the entry plays no
    // part, as the AutobootTest cases show.
    EXPECT_EQ(mi.Autoboot, 1);
    EXPECT_EQ(mi.Comment, "");

    ASSERT_EQ(catalogue().size(), 3u);
    expectEntry(catalogue()[0], "boot    ", 'B', 10, 300, 2, 0, 1);
    expectEntry(catalogue()[1], "game    ", 'C', 32768, 6912, 27, 2, 1);
    expectEntry(catalogue()[2], "data    ", 'D', 0, 100, 1, 13, 2);
}

TEST_P(DiskCatalogueTest, FilesTotalZeroSkipsTheCatalogue)
{
    // Leftovers of an earlier load. They must be gone afterwards although this load never walks
    // the catalogue, so the clearing cannot depend on the walk.
    catalogue().push_back({"old     ", 'B', 0, 0, 0, 0, 0});
    info().Autoboot = 1;
    info().FilesScanned = 9;
    DiskImageBuilder b;
    // The count in the system sector is forced to 0 while both entries stay in the catalogue
    // sectors. One of them is a valid autoboot entry, so Autoboot would become 1 if the catalogue
    // were read after all.
    b.addFile("boot", 'B', 10, 300, 2).addFile("x", 'C', 1, 1, 1).filesTotal(0);
    ASSERT_TRUE(loadDisk(b));
    EXPECT_EQ(reports(), Expected{}); // no warning 12, although two entries sit there
    EXPECT_TRUE(catalogue().empty());
    EXPECT_EQ(info().FilesTotal, 0);
    EXPECT_EQ(info().FilesScanned, 0);
    EXPECT_EQ(info().ErasedScanned, 0);
    EXPECT_EQ(info().Autoboot, 0);
}

// An erased file keeps its entry, so it counts in FilesScanned and again in ErasedScanned: three
// entries give 3 and 1, not 2 and 1. FilesErased is a separate figure, which must agree here.
TEST_P(DiskCatalogueTest, ErasedEntryIsStoredAndCountedTwice)
{
    DiskImageBuilder b;
    b.addFile("one", 'C', 32768, 100, 1).addFile("GAME", 'B', 10, 100, 1).addFile("three", 'C', 32768, 100, 1);
    // The index is zero-based, so this erases "GAME", the middle entry; the one after it must
    // still be listed.
    b.eraseFile(1);
    ASSERT_TRUE(loadDisk(b));
    EXPECT_EQ(reports(), Expected{});
    ASSERT_EQ(catalogue().size(), 3u);
    // Erasing overwrites the first character with the byte 1. The literal is in two pieces because
    // 'A' is a hexadecimal digit: written together, "\x01AME" would read as the escape \x01A.
    EXPECT_EQ(catalogue()[1].Name, "\x01"
                                   "AME    ");
    EXPECT_EQ(info().FilesScanned, 3);
    EXPECT_EQ(info().ErasedScanned, 1);
    EXPECT_EQ(info().FilesErased, 1);
}

// The eight catalogue sectors hold 8 x 256 / 16 = 128 entries. With no end marker among them only
// the count can stop the walk; one step further would take the system sector, index 8, for entry
// 129.
TEST_P(DiskCatalogueTest, FullCatalogueEndsAfterEntry128)
{
    DiskImageBuilder b;
    b.noEndMarker(true);
    ASSERT_TRUE(loadDisk(b));
    EXPECT_EQ(reports(), Expected{});
    ASSERT_EQ(catalogue().size(), 128u);
    // The filler names carry their index, so this also shows that the last entry is the one from
    // the last slot and not a repeat of an earlier one.
    EXPECT_EQ(catalogue()[127].Name, "FILL127 ");
    EXPECT_EQ(info().FilesScanned, 128);
}

TEST_P(DiskCatalogueTest, AcceptedDiskTypes)
{
    for (const int type : {22, 23, 24, 25}) {
        SCOPED_TRACE(type);
        // Calling SetUp by hand starts each pass from the fixture's fresh state; a loop inside one
        // test would otherwise carry the previous type's results into the next check.
        SetUp();
        m_sink.reports.clear();
        DiskImageBuilder b;
        b.diskType(static_cast<std::uint8_t>(type));
        // The TRD image takes the size its type implies, the FDI one always holds 160 tracks.
        EXPECT_TRUE(loadDisk(b));
        EXPECT_EQ(reports(), Expected{});
        EXPECT_EQ(info().DiskType, static_cast<std::uint8_t>(type));
    }
}

// The mark selects the tool's name, and a mark of 1 is read differently by the two layouts, so its
// expected name comes from the parameter. The other two marks give the same name in both.
TEST_P(DiskCatalogueTest, FormattingMarkNamesTheTool)
{
    struct Case {
        std::uint16_t mark;
        const char* formattedBy;
    };
    const std::vector<Case> cases = {
        {0xF009, "Disk Control Utility"},
        {1, GetParam().formattedByMarkOne},
        {0, "TR-DOS service"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        SetUp();
        DiskImageBuilder b;
        b.formatMark(c.mark);
        ASSERT_TRUE(loadDisk(b));
        EXPECT_EQ(info().FormattedBy, c.formattedBy);
        // DcuSectors keeps the mark as stored, whatever tool it names. For 0xF009 that is 61449,
        // so this field needs its full 16 bits.
        EXPECT_EQ(info().DcuSectors, c.mark);
    }
}

// Disk and tape results share one MediaInfo, and a disk load may only write its own part. This is
// checked after a load that succeeds and one that fails, since a failure path that cleared
// everything would pass the first half alone.
TEST_P(DiskCatalogueTest, DiskLoadLeavesTapeFieldsAlone)
{
    blocks().push_back(zxMedia::TTape_BlockDescriptor{});
    blocks().back().Offset = 1234;
    info().TapeBlockCount = 5;
    info().TapeFileCount = 2;
    DiskImageBuilder good;
    good.addFile("one", 'C', 32768, 100, 1);
    ASSERT_TRUE(loadDisk(good));
    DiskImageBuilder bad;
    // 30 is outside the accepted types 22 to 25, so the load is refused after it has begun.
    bad.diskType(30);
    ASSERT_FALSE(loadDisk(bad));
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(blocks()[0].Offset, 1234);
    EXPECT_EQ(info().TapeBlockCount, 5);
    EXPECT_EQ(info().TapeFileCount, 2);
}

// A read that fails anywhere in what the loader reads must end the load with one report,
// the stream released and no descriptor left open.
TEST_P(DiskCatalogueTest, ReadFailureAnywhereReleasesTheStream)
{
    DiskImageBuilder b;
    b.label("FAILTEST").addFile("boot", 'B', 10, 300, 2).addFile("game", 'C', 32768, 6912, 27);
    const Bytes image = GetParam().write(b);
    // The image is written once and loaded again for each offset; only the place where reading
    // fails changes.
    const std::string path = m_dir.write(GetParam().fileName, image);

    // These defaults have to be the options the FDI image was written with, because the offsets
    // below are computed from them and not read back from the image.
    const FdiOptions fdi;
    const bool isFdi = std::string(GetParam().name) == "FDI";
    // A TRD image is the bare sectors, so its data starts at byte 0. In an FDI image the headers
    // come first.
    const std::size_t dataStart = isFdi ? DiskImageBuilder::fdiDataOffset(fdi) : 0;
    std::vector<std::int64_t> offsets;
    // 2304 bytes are nine sectors of 256: the eight of the catalogue and the system sector. Trying
    // every byte catches a failure between two reads as well as one in the middle of an entry.
    for (std::size_t i = 0; i < 2304; ++i)
        offsets.push_back(static_cast<std::int64_t>(dataStart + i));
    if (isFdi) {
        // For FDI, also every byte from the start of the file to the end of the first track's
        // headers: one track header of 7 bytes and 16 sector headers of 7, so 119 bytes past the
        // header offset.
        for (std::size_t i = 0; i < DiskImageBuilder::fdiTrackHeadersOffset(fdi) + 7 + 7 * 16; ++i)
            offsets.push_back(static_cast<std::int64_t>(i));
        offsets.push_back(static_cast<std::int64_t>(DiskImageBuilder::fdiCommentOffset(fdi)));
    }

    // The baseline is taken before the first load, so a single leaked descriptor shows at the
    // offset that leaked it.
    const int descriptors = testsupport::openDescriptorCount();
    int failures = 0;
    for (const std::int64_t offset : offsets) {
        SCOPED_TRACE(offset);
        // The medium and the reports are cleared for each offset, so that the comparison with
        // exactly one report does not see those of earlier passes.
        m_media.reset();
        m_sink.reports.clear();
        const bool ok = loadFailingFrom(path, image, offset);
        if (ok) {
            // Not every offset in the list has to be read by the loader. If the load gets by
            // without the failing bytes, it must succeed in silence.
            EXPECT_EQ(reports(), Expected{});
        } else {
            ++failures;
            // One report and no more: a caller further up that reported the same failure again
            // would show here as a second entry.
            EXPECT_EQ(reports(), error(kStreamReadingError));
        }
        EXPECT_EQ(testsupport::openDescriptorCount(), descriptors);
    }
    // Guards the test itself. If the injected failure stopped taking effect, every load would
    // succeed and the loop would check nothing.
    EXPECT_GT(failures, 40);
}

// Adding a layout here runs the whole suite for it. The last argument turns the name into the
// test's suffix, so names must also differ from each other.
INSTANTIATE_TEST_SUITE_P(Layouts, DiskCatalogueTest,
                         ::testing::Values(DiskLayout{"TRD", "disk.trd", &asTrd, "TR-DOS service"},
                                           DiskLayout{"FDI", "disk.fdi", &asFdi, "Disk Control Utility"}),
                         [](const ::testing::TestParamInfo<DiskLayout>& p) { return std::string(p.param.name); });

// ---- DetectAutoboot ----

struct AutobootCase {
    const char* label;
    // A std::string and not a pointer, because one of the cases pads the name with NULs.
    std::string name;
    std::uint8_t type;
    std::uint8_t expected;
};

void PrintTo(const AutobootCase& c, std::ostream* os) { *os << c.label; }

class AutobootTest : public MediaTest, public ::testing::WithParamInterface<AutobootCase> {};

// The entry under test comes second, behind one that cannot match, so a search that looked at the
// first entry alone would fail the positive cases.
TEST_P(AutobootTest, NamedBootBasicOnly)
{
    catalogue().push_back({"other   ", 'C', 0, 0, 0, 0, 0});
    catalogue().push_back({GetParam().name, GetParam().type, 0, 0, 0, 0, 0});
    // Neither 0 nor 1, so the check proves that DetectAutoboot writes the field in both outcomes
    // and does not just leave it when nothing is found.
    info().Autoboot = 7;
    zxMedia::DetectAutoboot(m_media);
    EXPECT_EQ(info().Autoboot, GetParam().expected);
}

// After "boot" the bytes 0x00, 0x01, 0x0D, 0x1F and 0x20 count as padding, while a letter or 0x80
// makes it another name. The 0x80 case matters where char is signed: there the byte is -128 and
// would pass a plain "not above space" comparison. Name and type are both case-sensitive.
INSTANTIATE_TEST_SUITE_P(Names, AutobootTest,
                         ::testing::Values(AutobootCase{"BootAndSpaces", "boot    ", 'B', 1},
                                           AutobootCase{"BootAndNuls", std::string("boot\0\0\0\0", 8), 'B', 1},
                                           AutobootCase{"BootAndControlBytes", "boot\x01\x1f\x20\x0d", 'B', 1},
                                           AutobootCase{"Capitals", "BOOT    ", 'B', 0},
                                           AutobootCase{"LeadingSpace", " boot   ", 'B', 0},
                                           AutobootCase{"LowerCaseType", "boot    ", 'b', 0},
                                           AutobootCase{"CodeType", "boot    ", 'C', 0},
                                           AutobootCase{"Longer", "booter  ", 'B', 0},
                                           AutobootCase{"TrailingGraphic", "boot\x80   ", 'B', 0}),
                         [](const ::testing::TestParamInfo<AutobootCase>& p) { return std::string(p.param.label); });

// With no entries the search has nothing to visit, and the 1 left from before must still be
// replaced.
TEST_F(MediaTest, AutobootOfAnEmptyCatalogueIsZero)
{
    info().Autoboot = 1;
    zxMedia::DetectAutoboot(m_media);
    EXPECT_EQ(info().Autoboot, 0);
}

// ---- FileOccupiedSize ----

struct OccupiedCase {
    std::uint16_t length;
    std::uint8_t sectors;
    std::uint16_t expected;
};

class FileOccupiedSizeTest : public MediaTest, public ::testing::WithParamInterface<OccupiedCase> {};

// The slack, sectors x 256 - length, decides. Below 255 the length is believed: 512 - 258 = 254
// gives 258. From 255 on the length is ignored and the sectors count: 512 - 257 = 255 gives 512.
TEST_P(FileOccupiedSizeTest, LengthWhenItFillsItsSectors)
{
    // No image is loaded here, so the sector size that a loader would have set must be filled in
    // by hand.
    info().BytesPerSector = 256;
    catalogue().push_back({"f       ", 'C', 0, GetParam().length, GetParam().sectors, 0, 0});
    EXPECT_EQ(zxMedia::FileOccupiedSize(m_media, 0), GetParam().expected);
}

// The last two cases test the limits of 16 bits. 255 sectors make 65280, which still fits the
// result. A length of 65535 over them gives a slack of -255; in unsigned arithmetic that would be
// a huge slack and the answer would wrongly be 65280.
INSTANTIATE_TEST_SUITE_P(Sizes, FileOccupiedSizeTest,
                         ::testing::Values(OccupiedCase{258, 2, 258}, // slack 254
                                           OccupiedCase{257, 2, 512}, // slack 255
                                           OccupiedCase{0, 1, 256},   // no length: all its sectors
                                           OccupiedCase{300, 1, 300}, // longer than its sectors
                                           OccupiedCase{512, 2, 512}, // exactly full
                                           OccupiedCase{0, 0, 0},     // no sectors at all
                                           OccupiedCase{100, 255, 65280}, OccupiedCase{65535, 255, 65535}));

// The catalogue is empty, so index 0 is already outside it. 65535 is the largest 16-bit index, and
// neither may touch the vector.
TEST_F(MediaTest, FileOccupiedSizeOutsideTheCatalogueIsZero)
{
    info().BytesPerSector = 256;
    EXPECT_EQ(zxMedia::FileOccupiedSize(m_media, 0), 0);
    EXPECT_EQ(zxMedia::FileOccupiedSize(m_media, 65535), 0);
}

// ---- TRD only ----

TEST_F(MediaTest, TrdWriteProtectionFollowsTheReadOnlyAttribute)
{
    DiskImageBuilder b;
    const std::string path = m_dir.write("ro.trd", b.trd());
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_TRUE(loadPath(path));
    EXPECT_EQ(info().WriteProtected, 1);
    // The same file is made writable and loaded again into the same medium, so the flag has to go
    // back to 0 and not only be set.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(loadPath(path));
    EXPECT_EQ(info().WriteProtected, 0);
}

struct SeekCase {
    const char* label;
    // All three count from 0: sector 8 here is the one numbered 9 on the disk.
    std::uint16_t track, sector, offset;
    std::uint16_t bytesPerSector, sectorsPerTrack;
    std::uint8_t trackCount;
    std::string report; // empty: the seek succeeds
    // Compared only when report is empty; the failing cases carry a 0 that is never looked at.
    std::int32_t position;
};

void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.label; }

class TrdSeekTest : public MediaTest, public ::testing::WithParamInterface<SeekCase> {};

// TrdSeek checks the offset, then the sector, then the track, and reports only the first that is
// out of range. A position that passes is (track x sectorsPerTrack + sector) x bytesPerSector +
// offset. A failure of either sort also releases the stream.
TEST_P(TrdSeekTest, RangeChecksInOrderThenPosition)
{
    const SeekCase& c = GetParam();
    DiskImageBuilder b;
    const std::string path = m_dir.write("disk.trd", b.trd());
    FileStreaming::FileStreamRef stream;
    ASSERT_TRUE(open(path, stream));
    zxMedia::LoadContext load(m_media, stream);
    // The geometry is set directly, in place of a load, so that cases can use values no accepted
    // disk has, such as zero or 65535 sectors.
    info().BytesPerSector = c.bytesPerSector;
    info().SectorsPerTrack = c.sectorsPerTrack;
    info().TrackCount = c.trackCount;
    const bool ok = zxMedia::TrdSeek(load, c.track, c.sector, c.offset);
    if (c.report.empty()) {
        ASSERT_TRUE(ok);
        EXPECT_EQ(FileStreaming::FileStreamPosition(stream), c.position);
        EXPECT_EQ(reports(), Expected{});
    } else {
        EXPECT_FALSE(ok);
        EXPECT_FALSE(stream);
        EXPECT_EQ(reports(), error(c.report));
    }
}

// "LastByte" is (159 x 16 + 15) x 256 + 255 = 655359, the end of a 160-track image. For
// "PastTheFileIsTheStreamsError" the geometry allows 255 tracks, so track 200 passes the range
// checks; its position, 819200, is past the file, and the stream reports that instead.
INSTANTIATE_TEST_SUITE_P(Cases, TrdSeekTest,
                         ::testing::Values(SeekCase{"SystemSector", 0, 8, 227, 256, 16, 160, "", 8 * 256 + 227},
                                           SeekCase{"LastByte", 159, 15, 255, 256, 16, 160, "", 655359},
                                           SeekCase{"OffsetPastSector", 0, 0, 256, 256, 16, 160, kMsg018, 0},
                                           SeekCase{"SectorPastTrack", 0, 16, 0, 256, 16, 160, kMsg017, 0},
                                           SeekCase{"TrackPastDisk", 160, 0, 0, 256, 16, 160, kMsg016, 0},
                                           SeekCase{"OffsetCheckedFirst", 999, 99, 999, 256, 16, 160, kMsg018, 0},
                                           SeekCase{"SectorCheckedBeforeTrack", 999, 99, 0, 256, 16, 160, kMsg017, 0},
                                           SeekCase{"ZeroBytesPerSectorRejectsAll", 0, 0, 0, 0, 16, 160, kMsg018, 0},
                                           SeekCase{"ZeroSectorsRejectsAll", 0, 0, 0, 256, 0, 160, kMsg017, 0},
                                           SeekCase{"ZeroTracksRejectsAll", 0, 0, 0, 256, 16, 0, kMsg016, 0},
                                           SeekCase{"PastTheFileIsTheStreamsError", 200, 0, 0, 256, 16, 255,
                                                    kStreamInvalidOffset, 0},
                                           // 65535 x 65535 x 65535 would wrap 32 bits onto some byte of the file.
                                           SeekCase{"HugeGeometryDoesNotWrap", 254, 65534, 65534, 65535, 65535, 255,
                                                    kStreamInvalidOffset, 0}),
                         [](const ::testing::TestParamInfo<SeekCase>& p) { return std::string(p.param.label); });

// ---- FDI only ----

class FdiLoaderTest : public MediaTest {
protected:
    // The one-entry disk used where the FDI headers are under test and the catalogue only has to
    // be valid.
    static DiskImageBuilder oneFile()
    {
        DiskImageBuilder b;
        b.addFile("game", 'C', 32768, 6912, 27);
        return b;
    }
    bool loadFdi(const Bytes& bytes) { return load("disk.fdi", bytes); }
};

// ---- Sectors found by their number ----

// Track orders as dumps keep them: the physical order of the sectors that passed the head.
struct SectorOrderCase {
    const char* label;
    std::vector<std::uint8_t> order; // empty: 1 to 16
    bool unnumbered;
};

void PrintTo(const SectorOrderCase& c, std::ostream* os) { *os << c.label; }

// Sector number 9, the system sector, sits at index 10 here, at 1 in the next order and at 7 in
// the reversed one. A loader that went by position would therefore read the wrong sector in all
// three.
const std::vector<std::uint8_t> kDumpOrder = {15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
const std::vector<std::uint8_t> kInterleave2 = {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16};
const std::vector<std::uint8_t> kReversed = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

class FdiSectorOrderTest : public MediaTest, public ::testing::WithParamInterface<SectorOrderCase> {
protected:
    // Every catalogue sector holds entries (the walk crosses all eight of them), and the two
    // tracks after track 0 hold sectors that name themselves in their first two bytes.
    static DiskImageBuilder disk()
    {
        DiskImageBuilder b;
        b.diskType(23).label("ORDERED!");
        // 32 sectors of 256 bytes, exactly the 16 of track 1 and the 16 of track 2. It must be the
        // first file added, because its contents name the tracks it lands on.
        Bytes data(32 * 256);
        // Byte 0 of each sector is its track, byte 1 its zero-based sector, the rest a running
        // count. For i = 4864, byte 0 of the twentieth sector, 1 + 4864 / 4096 = 2; for i = 4865,
        // (4865 / 256) % 16 = 3: track 2, sector 3.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i % 256 == 0 ? 1 + i / 4096 : i % 256 == 1 ? (i / 256) % 16 : i);
        b.addFileData("sectors", 'C', 32768, static_cast<std::uint16_t>(data.size() - 1), data);
        b.noEndMarker(true);
        return b;
    }
    FdiOptions options() const
    {
        FdiOptions o;
        o.cylinders = 80;
        // With a single head the track number equals the cylinder number, which keeps the seeks
        // below easy to follow.
        o.heads = 1;
        o.sectorOrder = GetParam().order;
        o.unnumbered = GetParam().unnumbered;
        return o;
    }
};

TEST_P(FdiSectorOrderTest, ListsTheSameFilesAsTheTrdDump)
{
    ASSERT_TRUE(load("disk.trd", disk().trd()));
    ASSERT_EQ(reports(), Expected{});
    // A copy and not a reference: info() refers to the medium that the FDI load is about to
    // overwrite. The same holds for the catalogue on the next line.
    const zxMedia::TVMediaInfo trd = info();
    const std::vector<zxMedia::TDisk_FileHeader> files = catalogue();
    ASSERT_EQ(files.size(), 128u);

    // Emptied between the loads so that nothing the TRD load left behind can pass for a result of
    // the FDI load.
    m_media.reset();
    ASSERT_TRUE(load("disk.fdi", disk().fdi(options())));
    EXPECT_EQ(reports(), Expected{});
    const zxMedia::TVMediaInfo& fdi = info();
    EXPECT_EQ(fdi.DiskName, trd.DiskName);
    EXPECT_EQ(fdi.DiskType, trd.DiskType);
    EXPECT_EQ(fdi.SectorsPerTrack, 16);
    EXPECT_EQ(fdi.FilesTotal, trd.FilesTotal);
    EXPECT_EQ(fdi.FilesErased, trd.FilesErased);
    EXPECT_EQ(fdi.FreeSectors, trd.FreeSectors);
    EXPECT_EQ(fdi.FirstFreeSector, trd.FirstFreeSector);
    EXPECT_EQ(fdi.FirstFreeTrack, trd.FirstFreeTrack);
    EXPECT_EQ(fdi.FilesScanned, trd.FilesScanned);
    ASSERT_EQ(catalogue().size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        expectSameEntry(catalogue()[i], files[i]);
    }
}

// A sector sought by its TR-DOS index gives that sector's own bytes, wherever the track lists it.
TEST_P(FdiSectorOrderTest, SeekLandsOnTheSectorItNames)
{
    FileStreaming::FileStreamRef stream;
    ASSERT_TRUE(open(m_dir.write("disk.fdi", disk().fdi(options())), stream));
    zxMedia::LoadContext load(m_media, stream);
    // FdiSeek takes the geometry and the start of the data from the header in the context, so
    // these three fields must be set before the first seek when no loader has read them.
    load.FdiHeader.Cylinders = 80;
    load.FdiHeader.Heads = 1;
    load.FdiHeader.DataOffset = static_cast<std::uint16_t>(DiskImageBuilder::fdiDataOffset(options()));
    // Only tracks 1 and 2 hold the sectors that name themselves; track 0 has the catalogue.
    for (std::uint16_t track = 1; track <= 2; ++track) {
        for (std::uint16_t sector = 0; sector < 16; ++sector) {
            SCOPED_TRACE(testing::Message() << track << "/" << sector);
            ASSERT_TRUE(zxMedia::FdiSeek(load, track, sector, 0));
            std::uint8_t bytes[2] = {};
            ASSERT_TRUE(FileStreaming::ReadFileStream(stream, bytes, 2));
            EXPECT_EQ(bytes[0], track);
            EXPECT_EQ(bytes[1], sector);
        }
    }
    EXPECT_EQ(reports(), Expected{});
}

// "InOrder" is the control, where position and number agree. "Unnumbered" has no numbers to search
// for, so there the position has to serve.
INSTANTIATE_TEST_SUITE_P(Orders, FdiSectorOrderTest,
                         ::testing::Values(SectorOrderCase{"InOrder", {}, false},
                                           SectorOrderCase{"DumpOrder", kDumpOrder, false},
                                           SectorOrderCase{"Interleave2", kInterleave2, false},
                                           SectorOrderCase{"Reversed", kReversed, false},
                                           SectorOrderCase{"Unnumbered", {}, true}),
                         [](const ::testing::TestParamInfo<SectorOrderCase>& p) { return std::string(p.param.label); });

// The number looked for is sector + 1. The header at the sector's own index is tried first, then
// the first match among the headers in the file; failing both, the index itself is returned if it
// is below the declared count, else -1.
TEST(FdiSectorHeaderIndexTest, NumberFirstThenIndex)
{
    struct Case {
        const char* label;
        std::vector<std::uint8_t> numbers; // the numbers of the headers inside the file
        int count;                         // the headers the track declares
        std::uint16_t sector;
        int index;
    };
    // In "dump order" number 9 is found at 10. With {15, 16, 1} there is no 9, but 16 headers are
    // declared, so index 8 is given though only three are in the file. In the last case the wanted
    // number is 256; cut to a byte it would be 0 and match the header there.
    const std::vector<Case> cases = {
        {"in order", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, 8, 8},
        {"dump order", {15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 16, 8, 10},
        {"own index wins over an earlier duplicate", {9, 2, 3, 4, 5, 6, 7, 8, 9}, 9, 8, 8},
        {"first of duplicates elsewhere", {3, 9, 9, 1}, 4, 8, 1},
        {"unnumbered: the index", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 8, 8},
        {"number beyond the headers in the file", {15, 16, 1}, 16, 8, 8},
        {"no number and no such index", {1, 2, 3, 4}, 4, 8, -1},
        {"number found past the declared count", {9}, 1, 8, 0},
        {"no number byte is 256", {0}, 255, 255, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(
            zxMedia::FdiSectorHeaderIndex(c.numbers.data(), static_cast<int>(c.numbers.size()), c.count, c.sector),
            c.index);
    }
}

// The byte is passed on unchanged and not turned into 0 or 1, so code that uses WriteProtected
// must test for non-zero. For TRD the value comes from the file's attribute instead.
TEST_F(FdiLoaderTest, WriteProtectByteIsKeptAsStored)
{
    FdiOptions o;
    o.writeProtect = 5;
    ASSERT_TRUE(loadFdi(oneFile().fdi(o)));
    EXPECT_EQ(info().WriteProtected, 5);
}

TEST_F(FdiLoaderTest, CommentIsReadUpToItsNul)
{
    // The list holds character pointers, so each pass builds its own string. The last one has
    // bytes from 0x7F up, which must come through unaltered.
    for (const std::string comment : {"Made by hand, side A", "", "\x7f\x80\xff"}) {
        SCOPED_TRACE(comment);
        SetUp();
        FdiOptions o;
        o.comment = comment;
        ASSERT_TRUE(loadFdi(oneFile().fdi(o)));
        EXPECT_EQ(info().Comment, comment);
    }
}

// A 1.5 GB comment was read whole, shown whole and written as one JSON line: the first
// kMaxFdiComment bytes are kept, with a warning that says so, and the disk loads.
TEST_F(FdiLoaderTest, ACommentLongerThanTheMostThatIsKeptIsCutWithAWarning)
{
    const std::string cut = zxReport(zxMedia::msgFdiCommentCut, std::to_string(zxMedia::kMaxFdiComment));
    // The limit itself, one byte more, and 3 MiB. The first must pass without a warning, which
    // fixes the limit as inclusive.
    for (const std::size_t length : {zxMedia::kMaxFdiComment, zxMedia::kMaxFdiComment + 1, std::size_t{3} << 20}) {
        SCOPED_TRACE(length);
        SetUp();
        m_sink.reports.clear();
        // The comment after everything else of a small disk, where the 16-bit comment offset
        // can still point.
        FdiOptions o;
        // One side of 40 cylinders without track data keeps the image short, so that its end,
        // where the comment goes, is below 65536.
        o.cylinders = 40;
        o.heads = 1;
        o.omitTrackData = true;
        Bytes image = oneFile().fdi(o);
        const std::size_t at = image.size();
        ASSERT_LT(at, 65536u);
        image.resize(at + length, 'c');
        image.push_back(0);
        // Bytes 8 and 9 of the header hold the comment's offset, low byte first: an image of
        // 0x1234 bytes gets 0x34 and 0x12. They are redirected to the text just appended. The
        // assertion above matters because a larger offset would lose its upper bits here.
        image[8] = static_cast<std::uint8_t>(at & 0xFF);
        image[9] = static_cast<std::uint8_t>(at >> 8);
        ASSERT_TRUE(loadFdi(image));
        EXPECT_EQ(info().Comment.size(), std::min(length, zxMedia::kMaxFdiComment));
        // All that was kept must be the appended text; a read from the wrong offset would bring in
        // other bytes.
        EXPECT_EQ(info().Comment.find_first_not_of('c'), std::string::npos);
        EXPECT_EQ(reports(), length > zxMedia::kMaxFdiComment ? warning(cut) : Expected{});
        ASSERT_EQ(catalogue().size(), 1u);
    }
}

class FdiSeekTest : public FdiLoaderTest {
protected:
    // The stream open on the image and the header as the loader would have read it.
    void openFdi(const FdiOptions& o)
    {
        const std::string path = m_dir.write("disk.fdi", oneFile().fdi(o));
        ASSERT_TRUE(open(path, m_stream));
        // RangeChecks calls this once per case on the same context, so the header starts from
        // scratch each time.
        m_load.FdiHeader = zxMedia::TFdiHeader{};
        zxMedia::TFdiHeader& h = m_load.FdiHeader;
        h.Cylinders = o.cylinders;
        h.Heads = o.heads;
        h.ExtraHeaderLength = o.extraHeaderLength;
        h.DataOffset = static_cast<std::uint16_t>(DiskImageBuilder::fdiDataOffset(o));
    }
    bool seek(std::uint16_t track, std::uint16_t sector, std::uint16_t offset)
    {
        return zxMedia::FdiSeek(m_load, track, sector, offset);
    }
    std::int32_t position() const { return FileStreaming::FileStreamPosition(m_stream); }

    FileStreaming::FileStreamRef m_stream;
    // Must stay below m_stream: members are initialised in the order of their declaration, and
    // this one is built from the stream.
    zxMedia::LoadContext m_load{m_media, m_stream};
};

// With 2 heads, track 159 is cylinder 79, head 1, since 79 x 2 + 1 = 159. The data of a full track
// takes 16 x 256 = 4096 bytes, hence the expected positions. The track and sector headers left in
// the context must be those of the last seek.
TEST_F(FdiSeekTest, WalksTheTrackHeadersToAnyTrack)
{
    const FdiOptions o;
    openFdi(o);
    const auto data = static_cast<std::int32_t>(DiskImageBuilder::fdiDataOffset(o));
    ASSERT_TRUE(seek(0, 8, 227));
    EXPECT_EQ(position(), data + 8 * 256 + 227);
    ASSERT_TRUE(seek(1, 0, 0));
    EXPECT_EQ(position(), data + 4096);
    ASSERT_TRUE(seek(159, 15, 255));
    EXPECT_EQ(position(), data + 159 * 4096 + 15 * 256 + 255);
    EXPECT_EQ(m_load.FdiSectorHeader.Cylinder, 79);
    EXPECT_EQ(m_load.FdiSectorHeader.Head, 1);
    EXPECT_EQ(m_load.FdiSectorHeader.SectorNumber, 16);
    // Counted from the start of the data area and not from the start of the file, which is why the
    // positions above add data to it.
    EXPECT_EQ(m_load.FdiTrackHeader.TrackDataOffset, 159u * 4096u);
    EXPECT_EQ(m_load.FdiTrackHeader.SectorsInTrack, 16);
    EXPECT_EQ(reports(), Expected{});
}

TEST_F(FdiSeekTest, RangeChecks)
{
    struct Case {
        std::uint16_t track, sector, offset;
        std::string report;
    };
    // Each value is the first one out of range on a disk of 160 tracks, with 65535 as the extreme.
    // The last case puts a bad offset on the last track, so the check has to work there as well as
    // on track 0.
    const std::vector<Case> cases = {
        {160, 0, 0, kMsg016}, {65535, 0, 0, kMsg016}, {0, 16, 0, kMsg017}, {0, 0, 256, kMsg018}, {159, 0, 256, kMsg018},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.track << "/" << c.sector << "/" << c.offset);
        m_media.reset();
        m_sink.reports.clear();
        // Opened anew for each case, because the failed seek before it has released the stream.
        openFdi(FdiOptions{});
        EXPECT_FALSE(seek(c.track, c.sector, c.offset));
        EXPECT_FALSE(m_stream);
        EXPECT_EQ(reports(), error(c.report));
    }
}

// A header that claims 65535 tracks over a file that holds a few ends at the file's end.
TEST_F(FdiSeekTest, WalkPastTheStoredHeadersEndsAtTheFileEnd)
{
    FdiOptions o;
    o.cylinders = 2;
    o.heads = 1;
    openFdi(o);
    // Raised only after the file has been written with two tracks, so track 65534 passes the range
    // check and the walk itself has to find the end.
    m_load.FdiHeader.Cylinders = 65535;
    EXPECT_FALSE(seek(65534, 0, 0));
    EXPECT_FALSE(m_stream);
    ASSERT_EQ(m_sink.reports.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix:
    // the report must come from the stream and not from the range checks.
    EXPECT_EQ(m_sink.reports[0].text.rfind("Unit 'FileStreaming'", 0), 0u);
}

} // namespace
