// What each loader makes of an image: whether it loads, every report it gives in order, and what
// it leaves of the records. One table per loader; the cases of the TR-DOS catalogue, which both
// disk loaders read, stand in both disk tables.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "MediaTestSupport.h"

using namespace mediatest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;

namespace {

using FdiOptions = DiskImageBuilder::FdiOptions;
using Records = zxMedia::MediaState;

// One row of a table. The last two members default to empty functions, so a row that needs no
// earlier records or no look at the result just leaves them out. The image is a function, not
// bytes, so it is built only when its test runs. The functions outlive the table function that
// made them and must therefore capture by value.
struct LoadCase {
    // Becomes the test's name through caseName, so it may hold letters, digits and underscores
    // only and must be unique within its suite. The looped tables build it from the value under
    // test, as in "DiskType21Stops".
    std::string label;
    std::string fileName; // its extension chooses the loader
    std::function<Bytes()> image;
    bool loaded;
    // The full list in order, compared as a whole: an empty list means the load must report
    // nothing, and one report too many fails the case.
    Expected reports;
    std::function<void(Records&)> before = {};      // the records the load starts from
    std::function<void(const Records&)> after = {}; // what it must leave of them
};

// GoogleTest finds this overload by the argument's type and prints the label in its messages,
// instead of a dump of the struct's bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }

// Writes low byte first, the order of the 16-bit fields patched here: 0xFFF0 is stored as F0 FF.
// The bounds-checked at() throws when an offset does not fit the image, so a wrong offset cannot
// write outside the buffer.
void put16(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes.at(at) = static_cast<std::uint8_t>(value & 0xFF);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

// The plain disk most FDI cases start from. 6912 bytes are exactly 27 sectors of 256. It is
// returned by value, so a case can chain further changes onto its own copy without touching
// another case.
DiskImageBuilder oneFile()
{
    DiskImageBuilder b;
    b.addFile("game", 'C', 32768, 6912, 27);
    return b;
}

// ---- what both disk loaders share: the system sector's disk type and the catalogue walk ----

std::vector<LoadCase> catalogueCases(const std::string& fileName, Bytes (*write)(const DiskImageBuilder&))
{
    // The writer comes in as a plain function pointer, which the lambdas below copy. The same
    // builder calls are thus turned into a TRD or an FDI image, and both loaders have to meet
    // identical expectations.
    std::vector<LoadCase> cases;
    // The types accepted elsewhere in these tables are 22 to 25, so 21 and 26 are the nearest
    // values on either side, and 0 and 255 the ends of the byte.
    for (const int type : {0, 21, 26, 255}) {
        cases.push_back({"DiskType" + std::to_string(type) + "Stops", fileName,
                         [=] {
                             DiskImageBuilder b;
                             b.diskType(static_cast<std::uint8_t>(type)).addFile("one", 'C', 32768, 100, 1);
                             return write(b);
                         },
                         false, error(kMsg006),
                         [](Records& r) {
                             // Values no image here holds. If the loader went on reading the
                             // system sector after refusing the type, at least one of them would
                             // be overwritten.
                             r.MediaInfo.FilesTotal = 99;
                             r.MediaInfo.DiskName = "OLDLABEL";
                             r.MediaInfo.FormattedBy = "before";
                         },
                         [=](const Records& r) {
                             // The refused type is still stored, so the records show what the disk
                             // declared even though the load failed.
                             EXPECT_EQ(r.MediaInfo.DiskType, static_cast<std::uint8_t>(type));
                             // read after the type, so left as they were
                             EXPECT_EQ(r.MediaInfo.FilesTotal, 99);
                             EXPECT_EQ(r.MediaInfo.DiskName, "OLDLABEL");
                             EXPECT_EQ(r.MediaInfo.FormattedBy, "before");
                         }});
    }
    cases.push_back({"DeclaredCountOtherThanFoundWarns",
                     fileName,
                     [=] {
                         DiskImageBuilder b;
                         // Overrides the declared count after two files were added: 3 declared, 2
                         // found. The difference costs a warning, not the load, and both numbers
                         // are kept side by side in the records.
                         b.addFile("one", 'C', 32768, 100, 1).addFile("two", 'C', 32768, 100, 1).filesTotal(3);
                         return write(b);
                     },
                     true,
                     warning(kMsg012),
                     {},
                     [](const Records& r) {
                         EXPECT_EQ(r.DiskCatalogue.size(), 2u);
                         EXPECT_EQ(r.MediaInfo.FilesTotal, 3);
                         EXPECT_EQ(r.MediaInfo.FilesScanned, 2);
                     }});
    cases.push_back({"DeclaredMoreThanTheCatalogueHoldsWarns",
                     fileName,
                     [=] {
                         DiskImageBuilder b;
                         // 200 is more than the 128 entries a catalogue has. The end marker after
                         // the first file still ends the walk, so the result is one entry and the
                         // same warning as for a small difference.
                         b.addFile("one", 'C', 32768, 100, 1).filesTotal(200);
                         return write(b);
                     },
                     true,
                     warning(kMsg012),
                     {},
                     [](const Records& r) { EXPECT_EQ(r.DiskCatalogue.size(), 1u); }});
    // Without an end marker the walk must not run on into the system sector.
    cases.push_back({"FillerWithoutEndMarkerStopsAt128Entries",
                     fileName,
                     [=] {
                         DiskImageBuilder b;
                         // 128 entries of 16 bytes fill 2048 bytes, which is sectors 0 to 7. Entry
                         // 129 would start at offset 2048, the first byte of system sector 8, so
                         // the entry limit is the only thing that ends this walk.
                         b.addFile("one", 'C', 32768, 100, 1).addFile("two", 'C', 32768, 100, 1).noEndMarker(false);
                         return write(b);
                     },
                     true,
                     warning(kMsg012),
                     {},
                     [](const Records& r) {
                         // An ASSERT here leaves just this lambda, which is enough to keep the
                         // index 127 below from reaching past a shorter catalogue.
                         ASSERT_EQ(r.DiskCatalogue.size(), 128u);
                         // The filler bytes are taken as an ordinary entry and keep their raw
                         // value as the name. That is why 128 entries are scanned although two
                         // files were added.
                         EXPECT_EQ(r.DiskCatalogue[127].Name, std::string(8, '\xE5'));
                         EXPECT_EQ(r.MediaInfo.FilesScanned, 128);
                     }});
    return cases;
}

// ---- TRD ----

std::vector<LoadCase> trdCases()
{
    // A file size paired with a disk type byte. The size alone settles the track count and whether
    // the image is a disk at all; the type is then compared with it.
    struct SizeCase {
        const char* label;
        std::size_t size;
        std::uint8_t type;
        Expected reports;
        std::uint8_t trackCount; // 77: left as it was
    };
    // A track is 16 sectors of 256 bytes, or 4096 bytes: 163840 is 40 tracks, 327680 is 80 and
    // 655360 is 160. A type that belongs to another track count only warns, and the count from the
    // size stands. Sizes a byte off, and whole-track sizes such as 1 or 200 tracks, are refused.
    const std::vector<SizeCase> sizes = {
        {"Type25In40Tracks", 163840, 25, {}, 40},
        {"Type23In80Tracks", 327680, 23, {}, 80},
        {"Type24In80Tracks", 327680, 24, {}, 80},
        {"Type22In160Tracks", 655360, 22, {}, 160},
        {"Type22In80TracksWarns", 327680, 22, warning(kMsg007), 80},
        {"Type22In40TracksWarns", 163840, 22, warning(kMsg007), 40},
        {"Type25In160TracksWarns", 655360, 25, warning(kMsg007), 160},
        {"OneByteTooMany", 163841, 25, error(kMsg001), 77},
        {"OneByteShort", 163839, 25, error(kMsg001), 77},
        {"OneByte", 1, 22, error(kMsg001), 77},
        {"OneTrack", 4096, 22, error(kMsg001), 77},
        {"TwoHundredTracks", 819200, 22, error(kMsg001), 77},
        {"EmptyFile", 0, 22, error(kMsg001), 77},
    };
    std::vector<LoadCase> cases;
    for (const SizeCase& c : sizes) {
        // The marker 77 doubles as the expected result: no accepted size has 77 tracks, so a row
        // that leaves the count as it was is a row that must fail.
        const bool ok = c.trackCount != 77;
        // The row is captured by value in both lambdas, because the size table is gone by the time
        // the tests run.
        cases.push_back({c.label, "disk.trd",
                         [c] {
                             DiskImageBuilder b;
                             b.diskType(c.type);
                             return c.size == 0 ? Bytes{} : b.trd(c.size);
                         },
                         ok, c.reports,
                         [](Records& r) {
                             r.MediaInfo.TrackCount = 77;
                             r.MediaInfo.DiskType = 77;
                         },
                         [c, ok](const Records& r) {
                             EXPECT_EQ(r.MediaInfo.TrackCount, c.trackCount);
                             // The sector size and sectors per track are expected in refused rows
                             // too, so they do not depend on the image being accepted.
                             EXPECT_EQ(r.MediaInfo.BytesPerSector, 256);
                             EXPECT_EQ(r.MediaInfo.SectorsPerTrack, 16);
                             // a size that is no disk's is refused before anything of the image is read
                             EXPECT_EQ(r.MediaInfo.DiskType, ok ? c.type : 77);
                         }});
    }
    // 16 is the value a TRD image must hold. 17 is its neighbour and 9 a plausible other format,
    // which the FDI loader accepts with a warning, while here it stops the load.
    for (const int spt : {17, 0, 9, 255}) {
        cases.push_back({"Spt" + std::to_string(spt) + "Stops", "disk.trd",
                         [spt] {
                             DiskImageBuilder b;
                             b.sectorsPerTrackByte(static_cast<std::uint8_t>(spt));
                             return b.trd();
                         },
                         false, error(kMsg005), [](Records& r) { r.MediaInfo.DiskType = 99; },
                         [](const Records& r) {
                             // The records keep 16, not the refused byte. The type keeps its
                             // earlier 99, which shows that the sectors-per-track byte is judged
                             // before the type is stored.
                             EXPECT_EQ(r.MediaInfo.SectorsPerTrack, 16);
                             EXPECT_EQ(r.MediaInfo.DiskType, 99);
                         }});
    }
    // The size is that of 40 tracks, so the file passes the size check and fails on its contents.
    // Type 255 would be wrong as well, but the sectors-per-track byte is checked first and gives
    // the single report.
    cases.push_back({"AllBytesFF", "disk.trd", [] { return Bytes(163840, 0xFF); }, false, error(kMsg005)});
    cases.push_back({"SystemSectorAllFF", "disk.trd",
                     [] {
                         Bytes b = oneFile().diskType(25).trd();
                         // Sector 8 of track 0 is bytes 2048 to 2303. The catalogue before it
                         // stays intact, so the failure comes from the system sector alone.
                         for (std::size_t i = 8 * 256; i < 9 * 256; ++i)
                             b[i] = 0xFF;
                         return b;
                     },
                     false, error(kMsg005)});
    // The shared cases come as a temporary vector that lives until the loop ends, so each one can
    // be moved out of it instead of copied.
    for (LoadCase& c : catalogueCases("disk.trd", &asTrd))
        cases.push_back(std::move(c));
    return cases;
}

// ---- FDI ----

LoadCase fdiCase(std::string label, const FdiOptions& o, bool ok, Expected reports,
                 std::function<void(const Records&)> after = {})
{
    // The empty braces stand for the records before the load. A case that needs some must set that
    // member on the returned value, as the geometry loop does. The options are copied into the
    // lambda, so the caller may change or drop its own.
    return {std::move(label), "disk.fdi", [o] { return oneFile().fdi(o); }, ok, std::move(reports), {},
            std::move(after)};
}

LoadCase fdiBytes(std::string label, std::function<Bytes()> image, Expected reports)
{
    // For images built or patched byte by byte that must fail. The two record functions are left
    // at their empty defaults, so such a case checks the result and the reports only.
    return {std::move(label), "disk.fdi", std::move(image), false, std::move(reports)};
}

std::vector<LoadCase> fdiCases()
{
    std::vector<LoadCase> cases;
    cases.push_back({"LowerCaseSignature", "disk.fdi",
                     [] {
                         // The signature is compared letter by letter with upper case. The
                         // write-protect flag keeps its earlier 9, so nothing of the header
                         // reaches the records before the signature has matched.
                         Bytes image = oneFile().fdi();
                         image[0] = 'f';
                         image[1] = 'd';
                         image[2] = 'i';
                         return image;
                     },
                     false, error(kMsg003), [](Records& r) { r.MediaInfo.WriteProtected = 9; },
                     [](const Records& r) { EXPECT_EQ(r.MediaInfo.WriteProtected, 9); }});
    // A file too short for the three signature bytes is a reading error, not a wrong signature.
    // The SCL loader differs: it calls two bytes that do not match a wrong signature.
    cases.push_back(fdiBytes(
        "TwoBytes",
        [] {
            return Bytes{'F', 'D'};
        },
        error(kStreamReadingError)));
    cases.push_back(fdiBytes(
        "ShorterThanItsHeader",
        [] {
            return Bytes{'F', 'D', 'I', 0, 80};
        },
        error(kStreamReadingError)));
    // The fixed header is 14 bytes long. Ten bytes hold the geometry and the comment offset at 8
    // but end just before the data offset at 10, so the cut falls between two fields.
    cases.push_back(fdiBytes(
        "HeaderOfTenBytes", [] { return Bytes{'F', 'D', 'I', 0, 40, 0, 1, 0, 0, 0}; }, error(kStreamReadingError)));

    // The fixed header of 14 bytes and the 4 extra bytes make the 18. The file name in the
    // catalogue is checked because it comes out right only if track 0 was found through the moved
    // headers.
    FdiOptions extra;
    extra.extraHeaderLength = 4; // the track headers are then found 18 bytes into the file
    cases.push_back(
        fdiCase("ExtraHeaderWarnsAndMovesTheTrackHeaders", extra, true, warning(kMsg013), [](const Records& r) {
            ASSERT_EQ(r.DiskCatalogue.size(), 1u);
            EXPECT_EQ(r.DiskCatalogue[0].Name, "game    ");
        }));

    // The header stores both numbers in 16 bits while the records keep the track count in 8, which
    // is why the products below are worth testing.
    struct Geometry {
        const char* label;
        std::uint16_t cylinders, heads;
        bool ok;
        Expected reports;
        std::uint8_t trackCount;
    };
    // Cylinders other than 40 or 80 only warn: 83 x 2 gives 166 tracks. Heads other than 1 or 2
    // stop the load before a count is stored, so 77 remains. Zero cylinders pass the first check
    // with a warning, store the product 0, and then stop for having no track, hence two reports in
    // that order.
    const std::vector<Geometry> geometries = {
        {"Standard80x2", 80, 2, true, {}, 160},
        {"Standard40x1", 40, 1, true, {}, 40},
        {"Standard80x1", 80, 1, true, {}, 80},
        {"Standard40x2", 40, 2, true, {}, 80},
        {"EightyThreeCylinders", 83, 2, true, warning(msg014("83")), 166},
        {"NoHeads", 80, 0, false, error(msg015("0")), 77},
        {"ThreeHeads", 80, 3, false, error(msg015("3")), 77},
        // More tracks than the 8-bit count holds show as 255, not as the low byte 4.
        {"TrackCountAbove255ShowsAs255", 130, 2, true, warning(msg014("130")), 255},
        {"NoCylinders", 0, 2, false, {{DialogType::Warning, msg014("0")}, {DialogType::Error, kMsg016}}, 0},
    };
    for (const Geometry& g : geometries) {
        FdiOptions o;
        o.cylinders = g.cylinders;
        o.heads = g.heads;
        LoadCase c = fdiCase(g.label, o, g.ok, g.reports,
                             [g](const Records& r) { EXPECT_EQ(r.MediaInfo.TrackCount, g.trackCount); });
        // Set before each geometry, so that a count left alone can be told from a count of 0 that
        // was stored.
        c.before = [](Records& r) { r.MediaInfo.TrackCount = 77; };
        cases.push_back(std::move(c));
    }

    // The same byte stops a TRD image. In an FDI image each track lists its own sectors, so the
    // value is not needed to find them and the catalogue is still read.
    cases.push_back({"NonstandardSptWarnsAndIsKept",
                     "disk.fdi",
                     [] { return oneFile().sectorsPerTrackByte(9).fdi(); },
                     true,
                     warning(kMsg021),
                     {},
                     [](const Records& r) {
                         EXPECT_EQ(r.MediaInfo.SectorsPerTrack, 9);
                         EXPECT_EQ(r.MediaInfo.BytesPerSector, 256);
                         EXPECT_EQ(r.DiskCatalogue.size(), 1u);
                     }});

    // The flags byte of a sector header: bits 0 to 5 each stand for a size from 128 to 4096 bytes,
    // and a sector with none of them set counts as bad.
    struct Flags {
        const char* label;
        std::uint8_t flags;
        bool ok;
        Expected reports;
    };
    // The lowest set size bit decides: 0x06 is read as 256 bytes, and 0x03 as 128, which is too
    // small. 0xC2 is 0x02 with bits 6 and 7 added and loads like it, while those two bits alone
    // give no size. The bad-sector reports name sector 8 because the system sector is the first
    // one asked for.
    const std::vector<Flags> flags = {
        {"Size256", 0x02, true, {}},
        {"LowestSizeBitWins", 0x06, true, {}},
        {"Size512", 0x04, true, {}},
        {"Size4096", 0x20, true, {}},
        {"Bits6And7Ignored", 0xC2, true, {}},
        {"Bit6AloneIsBad", 0x40, false, error(msg011("Trk: 000, Sec: 008"))},
        {"Bit7AloneIsBad", 0x80, false, error(msg011("Trk: 000, Sec: 008"))},
        {"NoSizeBitIsBad", 0x00, false, error(msg011("Trk: 000, Sec: 008"))},
        // A 128-byte sector has no byte 231.
        {"Size128TooSmall", 0x01, false, error(kMsg018)},
        {"Size128Among", 0x03, false, error(kMsg018)},
    };
    for (const Flags& f : flags) {
        FdiOptions o;
        o.sectorFlags = f.flags;
        cases.push_back(fdiCase(f.label, o, f.ok, f.reports));
    }

    // The index counts sectors of track 0 from zero: 8 is the system sector, and 0 the first
    // sector of the catalogue. Since the system sector is read first, a bad sector 0 leaves its
    // facts in the records although the load fails.
    FdiOptions badSystem;
    badSystem.badSectorIndex = 8;
    cases.push_back(fdiCase("BadSystemSectorStops", badSystem, false, error(msg011("Trk: 000, Sec: 008"))));
    FdiOptions badCatalogue;
    badCatalogue.badSectorIndex = 0;
    cases.push_back(
        fdiCase("BadCatalogueSectorStopsTheWalk", badCatalogue, false, error(msg011("Trk: 000, Sec: 000")),
                [](const Records& r) { EXPECT_EQ(r.MediaInfo.FilesTotal, 1); })); // the system sector was read
    // With a declared count of 0 the walk does not start, so the bad sector 0 is not asked for and
    // causes no report. The same image with one declared file fails in the case above.
    cases.push_back({"BadCatalogueSectorIsNotReadWhenNoFileIsDeclared",
                     "disk.fdi",
                     [badCatalogue] { return oneFile().filesTotal(0).fdi(badCatalogue); },
                     true,
                     {},
                     {},
                     [](const Records& r) { EXPECT_TRUE(r.DiskCatalogue.empty()); }});

    cases.push_back({"Track0ListsEightSectors", "disk.fdi",
                     [] {
                         Bytes b = oneFile().fdi();
                         // Byte 6 of a track header is its number of sectors. With 8 listed,
                         // numbers 0 to 7 exist and the system sector, number 8, is missing from
                         // the list, which has an error of its own.
                         b.at(DiskImageBuilder::fdiTrackHeadersOffset(FdiOptions{}) + 6) = 8;
                         return b;
                     },
                     false, error(kMsg017)});
    FdiOptions unfinished;
    unfinished.comment = "unfinished";
    cases.push_back({"CommentRunningIntoTheEndOfTheFileStops", "disk.fdi",
                     [unfinished] {
                         Bytes image = oneFile().fdi(unfinished);
                         // Leaves "unfi" and one more letter, five characters without the zero
                         // that ends the comment. The loader must notice the end of the file, and
                         // the earlier comment stays because only a complete one is stored.
                         image.resize(DiskImageBuilder::fdiCommentOffset(unfinished) + 5);
                         return image;
                     },
                     false, error(kStreamReadingError), [](Records& r) { r.MediaInfo.Comment = "older"; },
                     [](const Records& r) { EXPECT_EQ(r.MediaInfo.Comment, "older"); }});
    // Offsets of 16 bits past the end of an image that stores track 0 only.
    FdiOptions trackZero;
    // Leaving the other tracks out keeps the file short. At 4096 bytes a track, an image with 16
    // or more tracks of data would contain offset 65535, and the two cases below would then point
    // inside the file.
    trackZero.omitTrackData = true;
    cases.push_back(fdiBytes(
        "CommentOffsetPastTheEnd",
        [trackZero] {
            Bytes b = oneFile().fdi(trackZero);
            // Bytes 8 and 9 of the header hold the offset of the comment; the data offset patched
            // in the next case follows at 10 and 11.
            put16(b, 8, 0xFFFF);
            return b;
        },
        error(kStreamInvalidOffset)));
    cases.push_back(fdiBytes(
        "DataOffsetPastTheEnd",
        [trackZero] {
            Bytes b = oneFile().fdi(trackZero);
            put16(b, 10, 0xFFFF);
            return b;
        },
        error(kStreamInvalidOffset)));
    // Shows that the missing tracks are no fault in themselves: the catalogue and system sector
    // both lie on track 0. The two cases above therefore fail because of their patched offsets
    // alone.
    cases.push_back(fdiCase("OnlyTrackZeroStoredIsEnough", trackZero, true, {},
                            [](const Records& r) { EXPECT_EQ(r.DiskCatalogue.size(), 1u); }));
    // A track data offset near 4 GiB must not wrap round to a byte inside the file.
    cases.push_back(fdiBytes(
        "HugeTrackDataOffsetDoesNotWrap",
        [] {
            const FdiOptions o;
            Bytes image = oneFile().fdi(o);
            const std::size_t at = DiskImageBuilder::fdiTrackHeadersOffset(o);
            // Chosen so that data offset plus track offset is exactly 4 GiB. In 32 bits that sum
            // becomes 0, the start of the file; with a data offset of 0x100, for example, the
            // value would be 0xFFFFFF00. The sum has to be formed in a wider type to be seen as
            // past the end.
            const auto hostile = static_cast<std::uint32_t>(0x100000000ull - DiskImageBuilder::fdiDataOffset(o));
            // The track's offset is the first field of its header, four bytes with the lowest
            // first, so byte i takes bits 8i to 8i + 7.
            for (int i = 0; i < 4; ++i)
                image[at + i] = static_cast<std::uint8_t>(hostile >> (8 * i));
            return image;
        },
        error(kStreamInvalidOffset)));
    for (LoadCase& c : catalogueCases("disk.fdi", &asFdi))
        cases.push_back(std::move(c));
    return cases;
}

// ---- TAP and SPC ----

std::vector<LoadCase> tapeCases()
{
    std::vector<LoadCase> cases;
    // Both layouts carry the same blocks and differ in the stored length: SPC stores 2 less than
    // the block has. The same expectations are therefore run over both.
    for (const bool spc : {false, true}) {
        const std::string layout = spc ? "Spc" : "Tap";
        const std::string fileName = spc ? "tape.spc" : "tape.tap";
        // Captured by value in the lambdas below, and itself holding a copy of the flag, since the
        // loop variable is gone when they run.
        auto write = [spc](const TapeBuilder& b) { return spc ? b.spc() : b.tap(); };
        // One byte takes away just the checksum, two also the last data byte, and 100 about half
        // of the data. The length field of the cut block survives in each case, so the loader can
        // tell that the block is too long for the file.
        for (const std::size_t cut : {1u, 2u, 100u}) {
            cases.push_back({layout + "BlockCut" + std::to_string(cut) + "BytesShortIsCorrupted",
                             fileName,
                             [=] {
                                 Bytes image = write(TapeBuilder().file("game", 200));
                                 image.resize(image.size() - cut);
                                 return image;
                             },
                             false,
                             error(kMsg019),
                             {},
                             [](const Records& r) {
                                 // The header block stays; nothing was appended for the cut block; the
                                 // counts stay 0.
                                 ASSERT_EQ(r.TapeBlocks.size(), 1u);
                                 EXPECT_EQ(r.TapeBlocks[0].Header.DataLength, 200);
                                 EXPECT_EQ(r.MediaInfo.TapeBlockCount, 0);
                                 EXPECT_EQ(r.MediaInfo.TapeFileCount, 0);
                             }});
        }
        // A single byte is half of a length field, so there is no block to call corrupted and the
        // result is a reading error. The two whole blocks read before it stay in the list, but the
        // counts are filled in only once the walk has reached its end.
        cases.push_back({layout + "StrayByteAfterTheLastBlockIsAReadingError",
                         fileName,
                         [=] {
                             Bytes image = write(TapeBuilder().file("game", 20));
                             image.push_back(0x13);
                             return image;
                         },
                         false,
                         error(kStreamReadingError),
                         {},
                         [](const Records& r) {
                             EXPECT_EQ(r.TapeBlocks.size(), 2u);
                             EXPECT_EQ(r.MediaInfo.TapeBlockCount, 0);
                             EXPECT_EQ(r.MediaInfo.TapeFileCount, 0);
                         }});
        cases.push_back({layout + "FirstLengthPastTheEnd",
                         fileName,
                         [=] {
                             Bytes image = write(TapeBuilder().file("game", 20));
                             // 65520 is far more than the file holds. It also stays below 65534,
                             // so adding 2 for SPC gives 65522 and does not overflow 16 bits; the
                             // case tests the length check in both layouts and not the wrap shown
                             // further down.
                             put16(image, 0, 0xFFF0);
                             return image;
                         },
                         false,
                         error(kMsg019),
                         {},
                         [](const Records& r) { EXPECT_TRUE(r.TapeBlocks.empty()); }});
    }
    // Blocks of stored length 0 step on two bytes at a time; the last one's flag lies past the end.
    cases.push_back({"TapZeroLengthBlocks", "tape.tap", [] { return Bytes{0, 0, 0, 0, 0, 0, 0}; }, false,
                     error(kStreamReadingError)});
    // The even size lets the walk read a whole length at offset 62, whose flag would lie at 64,
    // just past the end. It also shows that blocks of length 0 do not hold the walk in place.
    cases.push_back({"TapAllLengthsZero", "tape.tap", [] { return Bytes(64, 0); }, false, error(kStreamReadingError)});
    // The stored SPC length gets its 2 in 16 bits: 65535 makes a block of 1, flag and no checksum of
    // its own, and the walk still moves on.
    cases.push_back({"SpcStoredLength65535",
                     "tape.spc",
                     [] { return Bytes{0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00}; },
                     true,
                     {},
                     {},
                     [](const Records& r) {
                         ASSERT_EQ(r.TapeBlocks.size(), 2u);
                         EXPECT_EQ(r.TapeBlocks[0].BlockLength, 1);
                         EXPECT_EQ(r.TapeBlocks[1].BlockLength, 1);
                     }});
    return cases;
}

// ---- SCL ----

DiskImageBuilder threeFiles()
{
    // The files take 1, 27 and 1 sectors, 29 in all. The SCL cases below rely on that number and
    // on the count of three when they cut the archive, so a change here has to be carried over to
    // them.
    DiskImageBuilder b;
    b.addFile("boot", 'B', 120, 100, 1).addFile("screen", 'C', 16384, 6912, 27).addFile("data", 'D', 0, 40, 1);
    return b;
}

// The text arrives as a C string, so it ends at the first zero byte. Signatures that need a zero
// inside must be built another way.
Bytes text(const std::string& bytes) { return Bytes(bytes.begin(), bytes.end()); }

Bytes cutBy(Bytes image, std::size_t bytes)
{
    // The cut must not be longer than the image, because the unsigned subtraction would wrap to a
    // huge size. The image is a copy, so the caller's bytes are unchanged.
    image.resize(image.size() - bytes);
    return image;
}

std::vector<LoadCase> sclCases()
{
    std::vector<LoadCase> cases;
    // An 8-byte signature and the file count make 9 bytes, followed by 14 for each of the three
    // files: 51 bytes up to the first sector.
    const std::size_t headers = 9 + 3 * 14;
    auto noCatalogue = [](const Records& r) { EXPECT_TRUE(r.DiskCatalogue.empty()); };
    // The next three cases hold none, some or all of the signature but no file count. As long as
    // the bytes present agree with the signature, the file counts as a cut SCL header.
    cases.push_back({"SclEmpty", "a.scl", [] { return Bytes{}; }, false, error(kSclHeaderCut), {}, noCatalogue});
    cases.push_back({"SclPartOfTheSignature", "a.scl", [] { return text("SINC"); }, false, error(kSclHeaderCut)});
    cases.push_back({"SclNoFileCount", "a.scl", [] { return text("SINCLAIR"); }, false, error(kSclHeaderCut)});
    cases.push_back(
        {"SclOtherSignature", "a.scl", [] { return text("SINCLAIX\x01"); }, false, error(kSclBadSignature)});
    // Shorter than the signature too, but its first bytes already differ, so it is reported as
    // another kind of file and not as a cut one.
    cases.push_back({"SclShortOtherBytes", "a.scl", [] { return text("TR"); }, false, error(kSclBadSignature)});
    cases.push_back({"SclTrdRenamed", "a.scl", [] { return threeFiles().trd(); }, false, error(kSclBadSignature)});
    cases.push_back({"SclCountPastTheHeaders",
                     "a.scl",
                     [=] {
                         Bytes image = threeFiles().scl();
                         image.resize(headers);
                         // Four headers would need 9 + 4 x 14 = 65 bytes, and the file ends after
                         // 51. The report names the declared count, and no entry is listed
                         // although three whole headers are there.
                         image[8] = 4;
                         return image;
                     },
                     false,
                     error(sclCountPastEnd(4)),
                     {},
                     noCatalogue});
    cases.push_back({"SclHeaderCutShort", "a.scl",
                     [=] {
                         Bytes image = threeFiles().scl();
                         // 46 bytes: the third header lacks its last five, so the count of 3 is
                         // reported as reaching past the end.
                         image.resize(headers - 5);
                         return image;
                     },
                     false, error(sclCountPastEnd(3))});
    cases.push_back({"SclLastSectorCutShort",
                     "a.scl",
                     [] { return cutBy(threeFiles().scl(), 5); },
                     false,
                     error(kSclSectorsPastEnd),
                     {},
                     // the catalogue is read before the sectors are measured
                     [](const Records& r) { EXPECT_EQ(r.DiskCatalogue.size(), 3u); }});
    // Takes away the 29 sectors and the 4 bytes of the sum, which leaves exactly the 51 bytes of
    // headers.
    cases.push_back({"SclHeadersOnly", "a.scl", [=] { return cutBy(threeFiles().scl(), 29 * 256 + 4); }, false,
                     error(kSclSectorsPastEnd)});
    // The files are complete without the sum, so its absence only warns. The flag in the records
    // tells a missing sum from one that was read.
    cases.push_back({"SclWithoutItsSum",
                     "a.scl",
                     [] { return cutBy(threeFiles().scl(), 4); },
                     true,
                     warning(kSclNoSum),
                     {},
                     [](const Records& r) {
                         EXPECT_EQ(r.DiskCatalogue.size(), 3u);
                         EXPECT_FALSE(r.MediaInfo.SclHasSum);
                     }});
    // Three remaining bytes are treated like no sum at all rather than being read as a partial
    // value.
    cases.push_back({"SclSumCutShort", "a.scl", [] { return cutBy(threeFiles().scl(), 1); }, true, warning(kSclNoSum)});
    // Worked out here, independently of the loader: every byte of the archive before the sum,
    // signature and headers included, is added up in 32 bits.
    std::uint32_t sum = 0;
    for (const std::uint8_t b : cutBy(threeFiles().scl(), 4))
        sum += b;
    char sums[64];
    // The argument 0x100 in the case below makes the builder store a sum that much too high. The
    // report must show both values in eight hex digits, the stored one first.
    std::snprintf(sums, sizeof sums, "stored 0x%08X, the bytes add up to 0x%08X", sum + 0x100, sum);
    cases.push_back({"SclWrongSumWarns",
                     "a.scl",
                     [] { return threeFiles().scl(0x100); },
                     true,
                     warning(sclWrongSum(sums)),
                     {},
                     [](const Records& r) {
                         EXPECT_TRUE(r.MediaInfo.SclHasSum);
                         EXPECT_EQ(r.MediaInfo.SclStoredSum, r.MediaInfo.SclComputedSum + 0x100);
                         EXPECT_EQ(r.DiskCatalogue.size(), 3u);
                     }});
    cases.push_back({"SclSumHighByteFirstIsRight",
                     "a.scl",
                     [] {
                         Bytes image = threeFiles().scl();
                         // Turns round the last four bytes, so the sum stands with its high byte
                         // first. Both byte orders are accepted without a warning, and the records
                         // hold the value as it was understood, equal to the computed one.
                         std::reverse(image.end() - 4, image.end());
                         return image;
                     },
                     true,
                     {},
                     {},
                     [](const Records& r) { EXPECT_EQ(r.MediaInfo.SclStoredSum, r.MediaInfo.SclComputedSum); }});
    cases.push_back({"SclBytesAfterTheSumIgnored",
                     "a.scl",
                     [] {
                         Bytes image = threeFiles().scl();
                         // The sum's place follows from the headers and the sectors they declare,
                         // not from the end of the file. Otherwise these five bytes would shift it
                         // and bring a warning.
                         image.insert(image.end(), {1, 2, 3, 4, 5});
                         return image;
                     },
                     true,
                     {},
                     {},
                     [](const Records& r) { EXPECT_EQ(r.DiskCatalogue.size(), 3u); }});
    // An archive with a count of 0 is valid. The four entries put into the records first show that
    // the loader clears the old catalogue even when it has nothing to add.
    cases.push_back({"SclWithoutFiles",
                     "a.scl",
                     [] { return DiskImageBuilder().scl(); },
                     true,
                     {},
                     [](Records& r) { r.DiskCatalogue.resize(4); },
                     [](const Records& r) {
                         EXPECT_TRUE(r.DiskCatalogue.empty());
                         EXPECT_EQ(r.MediaInfo.FilesTotal, 0);
                         EXPECT_EQ(r.MediaInfo.SclSectors, 0u);
                     }});
    // A TR-DOS catalogue has 128 entries: the rest of the files are not listed, but their sectors
    // are still measured and summed.
    cases.push_back({"SclOf130FilesListsTheFirst128",
                     "a.scl",
                     [] {
                         DiskImageBuilder b;
                         // Each file is one sector long, so the number of sectors equals the
                         // number of files, and 130 in the result proves that the two unlisted
                         // files were measured too.
                         for (int i = 0; i < 130; ++i)
                             b.addFile("f" + std::to_string(i), 'C', 32768, 256, 1);
                         return b.scl();
                     },
                     true,
                     warning(sclTooManyFiles(130)),
                     {},
                     [](const Records& r) {
                         ASSERT_EQ(r.DiskCatalogue.size(), 128u);
                         // Entries count from 0, so the last one kept is the 128th file. The
                         // archive's order is preserved and the files at its end are the ones left
                         // out.
                         EXPECT_EQ(r.DiskCatalogue[127].Name, "f127    ");
                         EXPECT_EQ(r.MediaInfo.FilesTotal, 130);
                         EXPECT_EQ(r.MediaInfo.FilesScanned, 128);
                         EXPECT_EQ(r.MediaInfo.SclSectors, 130u);
                     }});
    // Past the 160th track the places go on as a copier writes them, the track in a byte.
    cases.push_back({"SclPastTheLastTrackWarns",
                     "a.scl",
                     [] {
                         // Files are placed after the 16 sectors of track 0, so file n starts at
                         // sector 16 + 255n. File 10 starts at 2566, which is track 160, sector 6,
                         // the first start beyond tracks 0 to 159. File 16 starts at 4096, track
                         // 256, which is 0 in a byte.
                         DiskImageBuilder b;
                         for (int i = 0; i < 17; ++i)
                             b.addFile("f" + std::to_string(i), 'C', 0, 65280, 255);
                         return b.scl();
                     },
                     true,
                     warning(kSclPastLastTrack),
                     {},
                     [](const Records& r) {
                         ASSERT_EQ(r.DiskCatalogue.size(), 17u);
                         EXPECT_EQ(r.DiskCatalogue[10].FirstTrack, 160);
                         EXPECT_EQ(r.DiskCatalogue[10].FirstSector, 6);
                         EXPECT_EQ(r.DiskCatalogue[16].FirstTrack, 0); // sector 4096: track 256
                         EXPECT_EQ(r.DiskCatalogue[16].FirstSector, 0);
                     }});
    // Nothing of a system sector is left from a disk loaded before: an archive has none.
    cases.push_back({"SclKeepsNoDiskFactsOfTheDiskBefore",
                     "a.scl",
                     [] { return threeFiles().scl(); },
                     true,
                     {},
                     [](Records& r) {
                         // Each value differs from what the archive must give, so a field the
                         // loader forgot to reset shows up. Autoboot starts at 0 for the same
                         // reason: the expected 1 has to come from this load.
                         r.MediaInfo.DiskName = "OLDLABEL";
                         r.MediaInfo.DiskType = 22;
                         r.MediaInfo.FilesErased = 3;
                         r.MediaInfo.FreeSectors = 100;
                         r.MediaInfo.TrackCount = 160;
                         r.MediaInfo.FormattedBy = "TR-DOS service";
                         r.MediaInfo.Comment = "fdi";
                         r.MediaInfo.Autoboot = 0;
                     },
                     [](const Records& r) {
                         EXPECT_EQ(r.MediaInfo.DiskName, "");
                         EXPECT_EQ(r.MediaInfo.DiskType, 0);
                         EXPECT_EQ(r.MediaInfo.FilesErased, 0);
                         EXPECT_EQ(r.MediaInfo.FreeSectors, 0);
                         EXPECT_EQ(r.MediaInfo.TrackCount, 0);
                         EXPECT_EQ(r.MediaInfo.FormattedBy, "");
                         EXPECT_EQ(r.MediaInfo.Comment, "");
                         EXPECT_EQ(r.MediaInfo.Autoboot, 1); // from the archive's own "boot"
                         EXPECT_EQ(r.MediaInfo.BytesPerSector, 256);
                     }});
    return cases;
}

// ---- TZX ----

using imagebuilders::TzxBuilder;

// Where a block that follows a pause stands: after the header and the pause's ID and WORD.
std::string blockAt13(int id)
{
    char text[32];
    // The width of two keeps the leading zero: ID 5 gives "ID 0x05 at offset 13". The cast is
    // needed because the format expects an unsigned value.
    std::snprintf(text, sizeof text, "ID 0x%02X at offset 13", static_cast<unsigned>(id));
    return text;
}

std::vector<LoadCase> tzxCases()
{
    std::vector<LoadCase> cases;
    // Returns the image function rather than an image. The inner lambda copies the body although
    // it arrives by reference, so the braced list at the call may disappear before the test runs.
    // The pause in front moves the tested block to offset 13 and shows that earlier blocks are
    // kept.
    auto withBlock = [](std::uint8_t id, const Bytes& body) {
        return [=] { return TzxBuilder().pause(100).block(id, body).tzx(); };
    };
    cases.push_back({"TzxEmpty", "a.tzx", [] { return Bytes{}; }, false, error(kTzxHeaderCut)});
    // Nine bytes: the seven letters, the 0x1A and the major version. The header is ten long, so a
    // missing minor version alone makes it a cut header.
    cases.push_back(
        {"TzxSignatureWithoutVersion", "a.tzx", [] { return text("ZXTape!\x1A\x01"); }, false, error(kTzxHeaderCut)});
    // Ten bytes, so the length is right and the one changed letter is what makes it fail.
    cases.push_back(
        {"TzxOtherSignature", "a.tzx", [] { return text("ZXTape?\x1A\x01\x14"); }, false, error(kTzxBadSignature)});
    cases.push_back({"TzxTapRenamed", "a.tzx", [] { return TapeBuilder().file("game", 20).tap(); }, false,
                     error(kTzxBadSignature)});
    // A header without blocks is a valid, empty tape. The two blocks put into the records
    // beforehand must be gone afterwards.
    cases.push_back({"TzxHeaderOnly",
                     "a.tzx",
                     [] { return TzxBuilder(1, 13).tzx(); },
                     true,
                     {},
                     [](Records& r) { r.TapeBlocks.resize(2); },
                     [](const Records& r) {
                         EXPECT_TRUE(r.TapeBlocks.empty());
                         EXPECT_EQ(r.MediaInfo.TapeBlockCount, 0);
                         EXPECT_EQ(r.MediaInfo.TzxMajorVersion, 1);
                         EXPECT_EQ(r.MediaInfo.TzxMinorVersion, 13);
                     }});
    // Real tapes declare versions that were never issued.
    for (const auto& [major, minor] : {std::pair<int, int>{10, 1}, {1, 0}, {2, 0}, {0, 0}})
        cases.push_back({"TzxVersion" + std::to_string(major) + "_" + std::to_string(minor) + "Read",
                         "a.tzx",
                         [major = major, minor = minor] {
                             // The tape behind the header is the same for each version, and the
                             // one file found in it shows that the version does not decide whether
                             // blocks are read. The version numbers are copied in under their own
                             // names because structured bindings cannot be captured directly
                             // before C++20.
                             return TzxBuilder(static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor))
                                 .tape(TapeBuilder().file("game", 20))
                                 .tzx();
                         },
                         true,
                         {},
                         {},
                         [](const Records& r) { EXPECT_EQ(r.MediaInfo.TapeFileCount, 1); }});
    // IDs below the first block ID have no length rule in any version: the walk cannot go on.
    for (const int id : {0x00, 0x05, 0x0F})
        cases.push_back({"TzxUnknownId" + std::to_string(id) + "Stops",
                         "a.tzx",
                         withBlock(static_cast<std::uint8_t>(id), {1, 2, 3, 4}),
                         false,
                         error(tzxUnknownBlock(blockAt13(id))),
                         {},
                         [](const Records& r) {
                             EXPECT_EQ(r.TapeBlocks.size(), 1u); // the pause before it
                             // As with TAP, blocks read before the stop remain in the list while
                             // the count stays 0.
                             EXPECT_EQ(r.MediaInfo.TapeBlockCount, 0);
                         }});
    // Any other unknown ID says its length in a DWORD, and the walk steps over it.
    for (const int id : {0x1A, 0x29, 0x4B, 0x7F, 0x80, 0xFF})
        cases.push_back({"TzxUnknownId" + std::to_string(id) + "SteppedOver",
                         "a.tzx",
                         [id] {
                             return TzxBuilder()
                                 .block(static_cast<std::uint8_t>(id), {3, 0, 0, 0, 0x10, 0x20, 0x30})
                                 .tape(TapeBuilder().data(4))
                                 .tzx();
                         },
                         true,
                         {},
                         {},
                         [id](const Records& r) {
                             ASSERT_EQ(r.TapeBlocks.size(), 2u);
                             // The block is listed with its ID although its contents are not
                             // understood, so it takes its place in the list instead of vanishing.
                             EXPECT_TRUE(r.TapeBlocks[0].TzxNamedBlock);
                             EXPECT_EQ(r.TapeBlocks[0].TzxBlockId, id);
                             // Four data bytes with the flag before them and the checksum after
                             // them.
                             EXPECT_EQ(r.TapeBlocks[1].BlockLength, 6);
                             // 10 bytes of file header, 8 of the unknown block, 5 for the next
                             // block's ID, pause and length, and 1 for the flag: the offset 24 is
                             // that of the first data byte.
                             EXPECT_EQ(r.TapeBlocks[1].Offset, 10 + 8 + 5 + 1);
                         }});
    // A block whose body ends too early, either inside its fixed fields (labels in "Cut") or
    // because its length or count promises more than follows (labels in "Longer"). The body leaves
    // out the ID byte.
    struct PastEnd {
        const char* label;
        std::uint8_t id;
        Bytes body;
    };
    // Each row follows the length rule of its ID. Standard data declares 5 bytes and has 4. Turbo
    // data has its length in three bytes after 15 others: 0, 0, 1 is 65536, with one byte present.
    // Three pulses need 6 bytes and have 5. Two hardware entries of 3 bytes need 6 and have 3. The
    // length 0xFFFFFFFF would wrap in a 32-bit sum and seem to fit, so it tests that the end is
    // compared without overflow.
    const std::vector<PastEnd> pastEnd = {
        {"StandardDataLonger", 0x10, {0xE8, 0x03, 0x05, 0x00, 0xFF, 1, 2, 3}},
        {"StandardFixedPartCut", 0x10, {0xE8, 0x03, 0x05}},
        {"TurboFixedPartCut", 0x11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"TurboDataLonger", 0x11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0, 1, 0xFF}},
        {"PureDataLonger", 0x14, {1, 2, 3, 4, 5, 6, 7, 2, 0, 0, 0xFF}},
        {"PureToneCut", 0x12, {1, 2, 3}},
        {"PulsesLonger", 0x13, {3, 1, 2, 3, 4, 5}},
        {"PauseCut", 0x20, {0xD0}},
        {"GroupNameLonger", 0x21, {10, 'L', 'o', 'a', 'd'}},
        {"JumpCut", 0x23, {1}},
        {"CallsLonger", 0x26, {3, 0, 1, 0}},
        {"SelectionsLonger", 0x28, {9, 0, 1}},
        {"TextLonger", 0x30, {7, 'S', 'i', 'd', 'e'}},
        {"MessageLonger", 0x31, {5, 9, 'P'}},
        {"ArchiveInfoLonger", 0x32, {0x20, 0, 1, 0, 2, 'A'}},
        {"HardwareLonger", 0x33, {2, 0, 0, 1}},
        {"EmulationInfoCut", 0x34, {0, 0, 0, 0, 0, 0, 0}},
        {"CustomInfoCut", 0x35, {'P', 'O', 'K', 'E', 's'}},
        {"SnapshotLonger", 0x40, {0, 9, 0, 0, 1}},
        {"GlueCut", 0x5A, {'X', 'T', 'a', 'p', 'e'}},
        {"CswLonger", 0x18, {9, 0, 0, 0, 1, 2}},
        {"DwordLengthNearFourGiB", 0x19, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}},
        {"UnknownDwordLonger", 0x4B, {0, 1, 0, 0, 1, 2}},
        {"UnknownDwordCut", 0x4B, {0, 1}},
    };
    // Whatever field runs out, the report names the block by its ID and the offset of that ID, so
    // the expected text depends on the ID alone.
    for (const PastEnd& c : pastEnd)
        cases.push_back({std::string("Tzx") + c.label + "Stops",
                         "a.tzx",
                         withBlock(c.id, c.body),
                         false,
                         error(tzxBlockPastEnd(blockAt13(c.id))),
                         {},
                         [](const Records& r) { EXPECT_EQ(r.MediaInfo.TapeBlockCount, 0); }});
    return cases;
}

// Joins the fixture, which supplies the records, the temporary directory and the collected
// reports, with a table row as parameter. GoogleTest makes a new object for each row, so no row
// sees the records of another.
class LoaderTable : public MediaTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoaderTable, LoadsOrStopsAsItsTableSays)
{
    const LoadCase& c = GetParam();
    // Calling an empty std::function throws, so both optional functions are tested first.
    if (c.before)
        c.before(m_media);
    const Bytes image = c.image();
    // The loader is given a path, so the bytes go into a real file whose extension picks the
    // loader.
    const std::string path = m_dir.write(c.fileName, image);
    // Counted after the image has been written and before the load, so that a difference
    // afterwards comes from the load itself.
    const int descriptors = testsupport::openDescriptorCount();
    // EXPECT rather than ASSERT: after a wrong result the reports, the descriptors and the records
    // are still checked, which shows more of what went wrong.
    EXPECT_EQ(loadPath(path), c.loaded);
    EXPECT_EQ(reports(), c.reports);
    // Holds for failed loads as well: wherever a loader stops, it must have closed the file.
    EXPECT_EQ(testsupport::openDescriptorCount(), descriptors);
    if (c.after)
        c.after(m_media);
}

// Replaces the default numbering, so a single row can be picked by name. The catalogue labels
// occur in both disk tables without a clash, because the suite prefix is part of the full name.
std::string caseName(const ::testing::TestParamInfo<LoadCase>& p) { return p.param.label; }

INSTANTIATE_TEST_SUITE_P(Trd, LoaderTable, ::testing::ValuesIn(trdCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Fdi, LoaderTable, ::testing::ValuesIn(fdiCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Tape, LoaderTable, ::testing::ValuesIn(tapeCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Scl, LoaderTable, ::testing::ValuesIn(sclCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Tzx, LoaderTable, ::testing::ValuesIn(tzxCases()), caseName);

} // namespace
