// The TR-DOS catalogue cases, run for both disk layouts, then what only TRD or only FDI does.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "MediaTestSupport.h"

using namespace mediatest;
using imagebuilders::DiskImageBuilder;

namespace {

using FdiOptions = DiskImageBuilder::FdiOptions;

std::string raw(const char* bytes, std::size_t count) { return std::string(bytes, count); }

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
    const char* name;
    const char* fileName;
    Bytes (*write)(const DiskImageBuilder&);
    const char* formattedByMarkOne; // the formatting tool a mark of 1 names
};

void PrintTo(const DiskLayout& c, std::ostream* os) { *os << c.name; }

Bytes asTrd(const DiskImageBuilder& b) { return b.trd(); }
Bytes asFdi(const DiskImageBuilder& b) { return b.fdi(); }

class DiskCatalogueTest : public MediaTest, public ::testing::WithParamInterface<DiskLayout> {
protected:
    bool loadDisk(const DiskImageBuilder& builder) { return load(GetParam().fileName, GetParam().write(builder)); }
};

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
    EXPECT_EQ(mi.FreeSectors, 2560 - 16 - 30);
    EXPECT_EQ(mi.FirstFreeTrack, 2);
    EXPECT_EQ(mi.FirstFreeSector, 14);
    EXPECT_EQ(mi.DcuSectors, 0);
    EXPECT_EQ(mi.FormattedBy, "TR-DOS service");
    EXPECT_EQ(mi.FilesScanned, 3);
    EXPECT_EQ(mi.ErasedScanned, 0);
    EXPECT_EQ(mi.Autoboot, 1);
    EXPECT_EQ(mi.Comment, "");

    ASSERT_EQ(catalogue().size(), 3u);
    expectEntry(catalogue()[0], "boot    ", 'B', 10, 300, 2, 0, 1);
    expectEntry(catalogue()[1], "game    ", 'C', 32768, 6912, 27, 2, 1);
    expectEntry(catalogue()[2], "data    ", 'D', 0, 100, 1, 13, 2);
}

TEST_P(DiskCatalogueTest, FilesTotalZeroSkipsTheCatalogue)
{
    catalogue().push_back({"old     ", 'B', 0, 0, 0, 0, 0});
    info().Autoboot = 1;
    info().FilesScanned = 9;
    DiskImageBuilder b;
    b.addFile("boot", 'B', 10, 300, 2).addFile("x", 'C', 1, 1, 1).filesTotal(0);
    ASSERT_TRUE(loadDisk(b));
    EXPECT_EQ(reports(), Expected{}); // no warning 12, although two entries sit there
    EXPECT_TRUE(catalogue().empty());
    EXPECT_EQ(info().FilesTotal, 0);
    EXPECT_EQ(info().FilesScanned, 0);
    EXPECT_EQ(info().ErasedScanned, 0);
    EXPECT_EQ(info().Autoboot, 0);
}

TEST_P(DiskCatalogueTest, DeclaredCountOtherThanFoundWarnsAndGoesOn)
{
    DiskImageBuilder b;
    b.addFile("one", 'C', 32768, 100, 1).addFile("two", 'C', 32768, 100, 1).filesTotal(3);
    ASSERT_TRUE(loadDisk(b));
    EXPECT_EQ(reports(), warning(kMsg012));
    EXPECT_EQ(catalogue().size(), 2u);
    EXPECT_EQ(info().FilesTotal, 3);
    EXPECT_EQ(info().FilesScanned, 2);
}

TEST_P(DiskCatalogueTest, ErasedEntryIsStoredAndCountedTwice)
{
    DiskImageBuilder b;
    b.addFile("one", 'C', 32768, 100, 1).addFile("GAME", 'B', 10, 100, 1).addFile("three", 'C', 32768, 100, 1);
    b.eraseFile(1);
    ASSERT_TRUE(loadDisk(b));
    EXPECT_EQ(reports(), Expected{});
    ASSERT_EQ(catalogue().size(), 3u);
    EXPECT_EQ(catalogue()[1].Name, "\x01"
                                   "AME    ");
    EXPECT_EQ(info().FilesScanned, 3);
    EXPECT_EQ(info().ErasedScanned, 1);
    EXPECT_EQ(info().FilesErased, 1);
}

TEST_P(DiskCatalogueTest, FullCatalogueEndsAfterEntry128)
{
    DiskImageBuilder b;
    b.noEndMarker(true);
    ASSERT_TRUE(loadDisk(b));
    EXPECT_EQ(reports(), Expected{});
    ASSERT_EQ(catalogue().size(), 128u);
    EXPECT_EQ(catalogue()[127].Name, "FILL127 ");
    EXPECT_EQ(info().FilesScanned, 128);
}

// Without an end marker the walk must not run on into the system sector.
TEST_P(DiskCatalogueTest, FillerWithoutEndMarkerStopsAt128Entries)
{
    DiskImageBuilder b;
    b.addFile("one", 'C', 32768, 100, 1).addFile("two", 'C', 32768, 100, 1).noEndMarker(false);
    ASSERT_TRUE(loadDisk(b));
    EXPECT_EQ(reports(), warning(kMsg012));
    ASSERT_EQ(catalogue().size(), 128u);
    EXPECT_EQ(catalogue()[127].Name, std::string(8, '\xE5'));
    EXPECT_EQ(info().FilesScanned, 128);
}

TEST_P(DiskCatalogueTest, DiskTypeOutside22To25Stops)
{
    for (const int type : {0, 21, 26, 255}) {
        SCOPED_TRACE(type);
        SetUp();
        m_sink.reports.clear();
        info().FilesTotal = 99;
        DiskImageBuilder b;
        b.diskType(static_cast<std::uint8_t>(type)).addFile("one", 'C', 32768, 100, 1);
        EXPECT_FALSE(loadDisk(b));
        EXPECT_EQ(reports(), error(kMsg006));
        EXPECT_EQ(info().DiskType, static_cast<std::uint8_t>(type));
        EXPECT_EQ(info().FilesTotal, 99); // read after the type, so left as it was
    }
}

TEST_P(DiskCatalogueTest, AcceptedDiskTypes)
{
    for (const int type : {22, 23, 24, 25}) {
        SCOPED_TRACE(type);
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
        EXPECT_EQ(info().DcuSectors, c.mark);
    }
}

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
    bad.diskType(30);
    ASSERT_FALSE(loadDisk(bad));
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(blocks()[0].Offset, 1234);
    EXPECT_EQ(info().TapeBlockCount, 5);
    EXPECT_EQ(info().TapeFileCount, 2);
}

TEST_P(DiskCatalogueTest, DiskTypeFailureKeepsTheOlderLabel)
{
    info().DiskName = "OLDLABEL";
    info().FormattedBy = "before";
    DiskImageBuilder b;
    b.diskType(26);
    ASSERT_FALSE(loadDisk(b));
    EXPECT_EQ(info().DiskName, "OLDLABEL");
    EXPECT_EQ(info().FormattedBy, "before");
}

// A read that fails anywhere in what the loader reads must end the load with one report,
// the stream released and no descriptor left open.
TEST_P(DiskCatalogueTest, ReadFailureAnywhereReleasesTheStream)
{
    DiskImageBuilder b;
    b.label("FAILTEST").addFile("boot", 'B', 10, 300, 2).addFile("game", 'C', 32768, 6912, 27);
    const Bytes image = GetParam().write(b);
    const std::string path = m_dir.write(GetParam().fileName, image);

    const FdiOptions fdi;
    const bool isFdi = std::string(GetParam().name) == "FDI";
    const std::size_t dataStart = isFdi ? DiskImageBuilder::fdiDataOffset(fdi) : 0;
    std::vector<std::int64_t> offsets;
    for (std::size_t i = 0; i < 2304; ++i)
        offsets.push_back(static_cast<std::int64_t>(dataStart + i));
    if (isFdi) {
        for (std::size_t i = 0; i < DiskImageBuilder::fdiTrackHeadersOffset(fdi) + 7 + 7 * 16; ++i)
            offsets.push_back(static_cast<std::int64_t>(i));
        offsets.push_back(static_cast<std::int64_t>(DiskImageBuilder::fdiCommentOffset(fdi)));
    }

    const int descriptors = testsupport::openDescriptorCount();
    int failures = 0;
    for (const std::int64_t offset : offsets) {
        SCOPED_TRACE(offset);
        zxMedia::state().reset();
        m_sink.reports.clear();
        FileStreaming::setReadFailureOffsetForTesting(offset);
        const bool ok = loadPath(path);
        FileStreaming::setReadFailureOffsetForTesting(-1);
        if (ok) {
            EXPECT_EQ(reports(), Expected{});
        } else {
            ++failures;
            EXPECT_EQ(reports(), error(kStreamReadingError));
        }
        EXPECT_EQ(testsupport::openDescriptorCount(), descriptors);
    }
    EXPECT_GT(failures, 40);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DiskCatalogueTest,
                         ::testing::Values(DiskLayout{"TRD", "disk.trd", &asTrd, "TR-DOS service"},
                                           DiskLayout{"FDI", "disk.fdi", &asFdi, "Disk Control Utility"}),
                         [](const ::testing::TestParamInfo<DiskLayout>& p) { return std::string(p.param.name); });

// ---- DetectAutoboot ----

struct AutobootCase {
    const char* label;
    std::string name;
    std::uint8_t type;
    std::uint8_t expected;
};

void PrintTo(const AutobootCase& c, std::ostream* os) { *os << c.label; }

class AutobootTest : public MediaTest, public ::testing::WithParamInterface<AutobootCase> {};

TEST_P(AutobootTest, NamedBootBasicOnly)
{
    catalogue().push_back({"other   ", 'C', 0, 0, 0, 0, 0});
    catalogue().push_back({GetParam().name, GetParam().type, 0, 0, 0, 0, 0});
    info().Autoboot = 7;
    zxMedia::DetectAutoboot();
    EXPECT_EQ(info().Autoboot, GetParam().expected);
}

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

TEST_F(MediaTest, AutobootOfAnEmptyCatalogueIsZero)
{
    info().Autoboot = 1;
    zxMedia::DetectAutoboot();
    EXPECT_EQ(info().Autoboot, 0);
}

// ---- FileOccupiedSize ----

struct OccupiedCase {
    std::uint16_t length;
    std::uint8_t sectors;
    std::uint16_t expected;
};

class FileOccupiedSizeTest : public MediaTest, public ::testing::WithParamInterface<OccupiedCase> {};

TEST_P(FileOccupiedSizeTest, LengthWhenItFillsItsSectors)
{
    info().BytesPerSector = 256;
    catalogue().push_back({"f       ", 'C', 0, GetParam().length, GetParam().sectors, 0, 0});
    EXPECT_EQ(zxMedia::FileOccupiedSize(0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileOccupiedSizeTest,
                         ::testing::Values(OccupiedCase{258, 2, 258}, // slack 254
                                           OccupiedCase{257, 2, 512}, // slack 255
                                           OccupiedCase{0, 1, 256},   // no length: all its sectors
                                           OccupiedCase{300, 1, 300}, // longer than its sectors
                                           OccupiedCase{512, 2, 512}, // exactly full
                                           OccupiedCase{0, 0, 0},     // no sectors at all
                                           OccupiedCase{100, 255, 65280}, OccupiedCase{65535, 255, 65535}));

TEST_F(MediaTest, FileOccupiedSizeOutsideTheCatalogueIsZero)
{
    info().BytesPerSector = 256;
    EXPECT_EQ(zxMedia::FileOccupiedSize(0), 0);
    EXPECT_EQ(zxMedia::FileOccupiedSize(65535), 0);
}

// ---- TRD only ----

struct TrdSizeCase {
    const char* label;
    std::size_t size;
    std::uint8_t type;
    bool ok;
    Expected reports;
    std::uint8_t trackCount; // 77: left as it was
};

void PrintTo(const TrdSizeCase& c, std::ostream* os) { *os << c.label; }

class TrdSizeTest : public MediaTest, public ::testing::WithParamInterface<TrdSizeCase> {};

TEST_P(TrdSizeTest, ImageSizeAndDiskType)
{
    const TrdSizeCase& c = GetParam();
    info().TrackCount = 77;
    info().DiskType = 77;
    DiskImageBuilder b;
    b.diskType(c.type);
    EXPECT_EQ(load("disk.trd", b.trd(c.size)), c.ok);
    EXPECT_EQ(reports(), c.reports);
    EXPECT_EQ(info().TrackCount, c.trackCount);
    EXPECT_EQ(info().BytesPerSector, 256);
    EXPECT_EQ(info().SectorsPerTrack, 16);
    if (!c.ok) {
        EXPECT_EQ(info().DiskType, 77); // nothing of the image is read
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TrdSizeTest,
                         ::testing::Values(TrdSizeCase{"Type25In40Tracks", 163840, 25, true, {}, 40},
                                           TrdSizeCase{"Type23In80Tracks", 327680, 23, true, {}, 80},
                                           TrdSizeCase{"Type24In80Tracks", 327680, 24, true, {}, 80},
                                           TrdSizeCase{"Type22In160Tracks", 655360, 22, true, {}, 160},
                                           TrdSizeCase{"Type22In80TracksWarns", 327680, 22, true, warning(kMsg007), 80},
                                           TrdSizeCase{"Type25In160TracksWarns", 655360, 25, true, warning(kMsg007),
                                                       160},
                                           TrdSizeCase{"OneByteTooMany", 163841, 25, false, error(kMsg001), 77},
                                           TrdSizeCase{"OneByteShort", 163839, 25, false, error(kMsg001), 77},
                                           TrdSizeCase{"OneByte", 1, 22, false, error(kMsg001), 77},
                                           TrdSizeCase{"OneTrack", 4096, 22, false, error(kMsg001), 77},
                                           TrdSizeCase{"TwoHundredTracks", 819200, 22, false, error(kMsg001), 77}),
                         [](const ::testing::TestParamInfo<TrdSizeCase>& p) { return std::string(p.param.label); });

TEST_F(MediaTest, TrdEmptyFileIsNoImage)
{
    EXPECT_FALSE(load("empty.trd", Bytes{}));
    EXPECT_EQ(reports(), error(kMsg001));
}

TEST_F(MediaTest, TrdSptOtherThan16Stops)
{
    for (const int spt : {17, 0, 9, 255}) {
        SCOPED_TRACE(spt);
        SetUp();
        m_sink.reports.clear();
        info().DiskType = 99;
        DiskImageBuilder b;
        b.sectorsPerTrackByte(static_cast<std::uint8_t>(spt));
        EXPECT_FALSE(load("disk.trd", b.trd()));
        EXPECT_EQ(reports(), error(kMsg005));
        EXPECT_EQ(info().SectorsPerTrack, 16);
        EXPECT_EQ(info().DiskType, 99);
    }
}

TEST_F(MediaTest, TrdWriteProtectionFollowsTheReadOnlyAttribute)
{
    DiskImageBuilder b;
    const std::string path = m_dir.write("ro.trd", b.trd());
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_TRUE(loadPath(path));
    EXPECT_EQ(info().WriteProtected, 1);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(loadPath(path));
    EXPECT_EQ(info().WriteProtected, 0);
}

struct SeekCase {
    const char* label;
    std::uint16_t track, sector, offset;
    std::uint16_t bytesPerSector, sectorsPerTrack;
    std::uint8_t trackCount;
    std::string report; // empty: the seek succeeds
    std::int32_t position;
};

void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.label; }

class TrdSeekTest : public MediaTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(TrdSeekTest, RangeChecksInOrderThenPosition)
{
    const SeekCase& c = GetParam();
    DiskImageBuilder b;
    const std::string path = m_dir.write("disk.trd", b.trd());
    ASSERT_TRUE(zxMedia::OpenMediaFile(path));
    info().BytesPerSector = c.bytesPerSector;
    info().SectorsPerTrack = c.sectorsPerTrack;
    info().TrackCount = c.trackCount;
    const bool ok = zxMedia::TrdSeek(c.track, c.sector, c.offset);
    if (c.report.empty()) {
        ASSERT_TRUE(ok);
        EXPECT_EQ(FileStreaming::FileStreamPosition(zxMedia::state().MediaStream), c.position);
        EXPECT_EQ(reports(), Expected{});
    } else {
        EXPECT_FALSE(ok);
        EXPECT_FALSE(zxMedia::state().MediaStream);
        EXPECT_EQ(reports(), error(c.report));
    }
}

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
    static DiskImageBuilder oneFile()
    {
        DiskImageBuilder b;
        b.addFile("game", 'C', 32768, 6912, 27);
        return b;
    }
    bool loadFdi(const Bytes& bytes) { return load("disk.fdi", bytes); }
};

TEST_F(FdiLoaderTest, LowerCaseSignatureIsNoFdi)
{
    Bytes image = oneFile().fdi();
    image[0] = 'f';
    image[1] = 'd';
    image[2] = 'i';
    info().WriteProtected = 9;
    EXPECT_FALSE(loadFdi(image));
    EXPECT_EQ(reports(), error(kMsg003));
    EXPECT_EQ(info().WriteProtected, 9);
}

TEST_F(FdiLoaderTest, ShorterThanItsHeader)
{
    EXPECT_FALSE(loadFdi(Bytes{'F', 'D', 'I', 0, 80}));
    EXPECT_EQ(reports(), error(kStreamReadingError));
}

TEST_F(FdiLoaderTest, ExtraHeaderWarnsAndMovesTheTrackHeaders)
{
    FdiOptions o;
    o.extraHeaderLength = 4;
    ASSERT_EQ(DiskImageBuilder::fdiTrackHeadersOffset(o), 18u);
    ASSERT_TRUE(loadFdi(oneFile().fdi(o)));
    EXPECT_EQ(reports(), warning(kMsg013));
    ASSERT_EQ(catalogue().size(), 1u);
    EXPECT_EQ(catalogue()[0].Name, "game    ");
}

struct GeometryCase {
    const char* label;
    std::uint16_t cylinders, heads;
    bool ok;
    Expected reports;
    std::uint8_t trackCount; // 77: left as it was
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.label; }

class FdiGeometryTest : public FdiLoaderTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(FdiGeometryTest, CylindersWarnHeadsStop)
{
    const GeometryCase& c = GetParam();
    info().TrackCount = 77;
    FdiOptions o;
    o.cylinders = c.cylinders;
    o.heads = c.heads;
    EXPECT_EQ(loadFdi(oneFile().fdi(o)), c.ok);
    EXPECT_EQ(reports(), c.reports);
    EXPECT_EQ(info().TrackCount, c.trackCount);
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, FdiGeometryTest,
    ::testing::Values(
        GeometryCase{"Standard80x2", 80, 2, true, {}, 160}, GeometryCase{"Standard40x1", 40, 1, true, {}, 40},
        GeometryCase{"Standard80x1", 80, 1, true, {}, 80}, GeometryCase{"Standard40x2", 40, 2, true, {}, 80},
        GeometryCase{"EightyThreeCylinders", 83, 2, true, warning(msg014("83")), 166},
        GeometryCase{"NoHeads", 80, 0, false, error(msg015("0")), 77},
        GeometryCase{"ThreeHeads", 80, 3, false, error(msg015("3")), 77},
        // More tracks than the 8-bit count holds show as 255, not as the low byte 4.
        GeometryCase{"TrackCountAbove255ShowsAs255", 130, 2, true, warning(msg014("130")), 255},
        GeometryCase{
            "NoCylinders", 0, 2, false, {{DialogType::Warning, msg014("0")}, {DialogType::Error, kMsg016}}, 0}),
    [](const ::testing::TestParamInfo<GeometryCase>& p) { return std::string(p.param.label); });

TEST_F(FdiLoaderTest, NonstandardSptWarnsAndIsKept)
{
    DiskImageBuilder b = oneFile();
    b.sectorsPerTrackByte(9);
    ASSERT_TRUE(loadFdi(b.fdi()));
    EXPECT_EQ(reports(), warning(kMsg021));
    EXPECT_EQ(info().SectorsPerTrack, 9);
    EXPECT_EQ(info().BytesPerSector, 256);
    EXPECT_EQ(catalogue().size(), 1u);
}

struct FlagsCase {
    const char* label;
    std::uint8_t flags;
    bool ok;
    Expected reports;
};

void PrintTo(const FlagsCase& c, std::ostream* os) { *os << c.label; }

class FdiSectorFlagsTest : public FdiLoaderTest, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(FdiSectorFlagsTest, LowestSizeBitGivesTheSectorSize)
{
    FdiOptions o;
    o.sectorFlags = GetParam().flags;
    EXPECT_EQ(loadFdi(oneFile().fdi(o)), GetParam().ok);
    EXPECT_EQ(reports(), GetParam().reports);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FdiSectorFlagsTest,
    ::testing::Values(FlagsCase{"Size256", 0x02, true, {}}, FlagsCase{"LowestBitWins", 0x06, true, {}},
                      FlagsCase{"Size512", 0x04, true, {}}, FlagsCase{"Size4096", 0x20, true, {}},
                      FlagsCase{"Bits6And7Ignored", 0xC2, true, {}},
                      FlagsCase{"Bit6AloneIsBad", 0x40, false, error(msg011("Trk: 000, Sec: 008"))},
                      FlagsCase{"Bit7AloneIsBad", 0x80, false, error(msg011("Trk: 000, Sec: 008"))},
                      FlagsCase{"NoBitIsBad", 0x00, false, error(msg011("Trk: 000, Sec: 008"))},
                      // A 128-byte sector has no byte 231.
                      FlagsCase{"Size128TooSmall", 0x01, false, error(kMsg018)},
                      FlagsCase{"Size128Among", 0x03, false, error(kMsg018)}),
    [](const ::testing::TestParamInfo<FlagsCase>& p) { return std::string(p.param.label); });

TEST_F(FdiLoaderTest, BadSystemSectorStops)
{
    FdiOptions o;
    o.badSectorIndex = 8;
    EXPECT_FALSE(loadFdi(oneFile().fdi(o)));
    EXPECT_EQ(reports(), error(msg011("Trk: 000, Sec: 008")));
}

TEST_F(FdiLoaderTest, BadCatalogueSectorStopsTheWalk)
{
    FdiOptions o;
    o.badSectorIndex = 0;
    EXPECT_FALSE(loadFdi(oneFile().fdi(o)));
    EXPECT_EQ(reports(), error(msg011("Trk: 000, Sec: 000")));
    EXPECT_EQ(info().FilesTotal, 1); // the system sector was read
}

TEST_F(FdiLoaderTest, BadCatalogueSectorIsNotReadWhenNoFileIsDeclared)
{
    FdiOptions o;
    o.badSectorIndex = 0;
    DiskImageBuilder b = oneFile();
    b.filesTotal(0);
    ASSERT_TRUE(loadFdi(b.fdi(o)));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_TRUE(catalogue().empty());
}

TEST_F(FdiLoaderTest, SectorIndexNotSectorNumberFindsTheSystemSector)
{
    FdiOptions o;
    o.reverseTrack0Order = true; // the ninth header in the list carries sector number 8
    ASSERT_TRUE(loadFdi(oneFile().fdi(o)));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_EQ(info().DiskType, 22);
    EXPECT_EQ(zxMedia::state().FdiSectorHeader.SectorNumber, 16); // last sought: index 0
    ASSERT_EQ(catalogue().size(), 1u);
}

TEST_F(FdiLoaderTest, WriteProtectByteIsKeptAsStored)
{
    FdiOptions o;
    o.writeProtect = 5;
    ASSERT_TRUE(loadFdi(oneFile().fdi(o)));
    EXPECT_EQ(info().WriteProtected, 5);
}

TEST_F(FdiLoaderTest, CommentIsReadUpToItsNul)
{
    for (const std::string comment : {"Made by hand, side A", "", "\x7f\x80\xff"}) {
        SCOPED_TRACE(comment);
        SetUp();
        FdiOptions o;
        o.comment = comment;
        ASSERT_TRUE(loadFdi(oneFile().fdi(o)));
        EXPECT_EQ(info().Comment, comment);
    }
}

TEST_F(FdiLoaderTest, CommentRunningIntoTheEndOfTheFileStops)
{
    FdiOptions o;
    o.comment = "unfinished";
    Bytes image = oneFile().fdi(o);
    image.resize(DiskImageBuilder::fdiCommentOffset(o) + 5);
    info().Comment = "older";
    EXPECT_FALSE(loadFdi(image));
    EXPECT_EQ(reports(), error(kStreamReadingError));
    EXPECT_EQ(info().Comment, "older");
}

TEST_F(FdiLoaderTest, OnlyTrackZeroStoredIsEnough)
{
    FdiOptions o;
    o.omitTrackData = true;
    ASSERT_TRUE(loadFdi(oneFile().fdi(o)));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_EQ(catalogue().size(), 1u);
}

// A track data offset near 4 GiB must not wrap round to a byte inside the file.
TEST_F(FdiLoaderTest, HugeTrackDataOffsetDoesNotWrap)
{
    FdiOptions o;
    Bytes image = oneFile().fdi(o);
    const std::size_t at = DiskImageBuilder::fdiTrackHeadersOffset(o);
    const auto hostile = static_cast<std::uint32_t>(0x100000000ull - DiskImageBuilder::fdiDataOffset(o));
    for (int i = 0; i < 4; ++i)
        image[at + i] = static_cast<std::uint8_t>(hostile >> (8 * i));
    EXPECT_FALSE(loadFdi(image));
    EXPECT_EQ(reports(), error(kStreamInvalidOffset));
}

class FdiSeekTest : public FdiLoaderTest {
protected:
    void open(const FdiOptions& o)
    {
        const std::string path = m_dir.write("disk.fdi", oneFile().fdi(o));
        ASSERT_TRUE(zxMedia::OpenMediaFile(path));
        zxMedia::TFdiHeader& h = zxMedia::state().FdiHeader;
        h.Cylinders = o.cylinders;
        h.Heads = o.heads;
        h.ExtraHeaderLength = o.extraHeaderLength;
        h.DataOffset = static_cast<std::uint16_t>(DiskImageBuilder::fdiDataOffset(o));
    }
    std::int32_t position() const { return FileStreaming::FileStreamPosition(zxMedia::state().MediaStream); }
};

TEST_F(FdiSeekTest, WalksTheTrackHeadersToAnyTrack)
{
    const FdiOptions o;
    open(o);
    const auto data = static_cast<std::int32_t>(DiskImageBuilder::fdiDataOffset(o));
    ASSERT_TRUE(zxMedia::FdiSeek(0, 8, 227));
    EXPECT_EQ(position(), data + 8 * 256 + 227);
    ASSERT_TRUE(zxMedia::FdiSeek(1, 0, 0));
    EXPECT_EQ(position(), data + 4096);
    ASSERT_TRUE(zxMedia::FdiSeek(159, 15, 255));
    EXPECT_EQ(position(), data + 159 * 4096 + 15 * 256 + 255);
    EXPECT_EQ(zxMedia::state().FdiSectorHeader.Cylinder, 79);
    EXPECT_EQ(zxMedia::state().FdiSectorHeader.Head, 1);
    EXPECT_EQ(zxMedia::state().FdiSectorHeader.SectorNumber, 16);
    EXPECT_EQ(zxMedia::state().FdiTrackHeader.TrackDataOffset, 159u * 4096u);
    EXPECT_EQ(zxMedia::state().FdiTrackHeader.SectorsInTrack, 16);
    EXPECT_EQ(reports(), Expected{});
}

TEST_F(FdiSeekTest, RangeChecks)
{
    struct Case {
        std::uint16_t track, sector, offset;
        std::string report;
    };
    const std::vector<Case> cases = {
        {160, 0, 0, kMsg016}, {65535, 0, 0, kMsg016}, {0, 16, 0, kMsg017}, {0, 0, 256, kMsg018}, {159, 0, 256, kMsg018},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.track << "/" << c.sector << "/" << c.offset);
        zxMedia::state().reset();
        m_sink.reports.clear();
        open(FdiOptions{});
        EXPECT_FALSE(zxMedia::FdiSeek(c.track, c.sector, c.offset));
        EXPECT_FALSE(zxMedia::state().MediaStream);
        EXPECT_EQ(reports(), error(c.report));
    }
}

// A header that claims 65535 tracks over a file that holds a few ends at the file's end.
TEST_F(FdiSeekTest, WalkPastTheStoredHeadersEndsAtTheFileEnd)
{
    FdiOptions o;
    o.cylinders = 2;
    o.heads = 1;
    open(o);
    zxMedia::state().FdiHeader.Cylinders = 65535;
    EXPECT_FALSE(zxMedia::FdiSeek(65534, 0, 0));
    EXPECT_FALSE(zxMedia::state().MediaStream);
    ASSERT_EQ(m_sink.reports.size(), 1u);
    EXPECT_EQ(m_sink.reports[0].text.rfind("Unit 'FileStreaming'", 0), 0u);
}

} // namespace
