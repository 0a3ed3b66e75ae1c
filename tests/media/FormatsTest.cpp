// Formats, the open-dialog filter, the format choice, the host file and the message table.
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "MediaTestSupport.h"
#include "ModuleMedium.h"

using namespace mediatest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;

namespace {

// The order is part of the contract: the open-dialog filter lists the four in this order, and
// another test here finds each format's descriptor by its index.
TEST(Formats, FourDescriptorsInOrder)
{
    ASSERT_EQ(zxMedia::Formats.size(), 4u);
    const char* shortNames[] = {"FDI", "TRD", "TAP", "SPC"};
    const std::uint8_t kinds[] = {zxMedia::mtDisk, zxMedia::mtDisk, zxMedia::mtTape, zxMedia::mtTape};
    for (std::size_t i = 0; i < 4; ++i) {
        const zxMedia::FormatDescriptor& f = zxMedia::Formats[i];
        EXPECT_STREQ(f.shortName, shortNames[i]);
        // Every description begins with the three-letter short name, so a user sees the same name
        // in the dialog and in the media information.
        EXPECT_EQ(std::string(f.description).substr(0, 3), shortNames[i]);
        EXPECT_EQ(f.mediaKind, kinds[i]);
    }
    EXPECT_STREQ(zxMedia::Formats[0].description, "FDI: Varnoth's Floppy Disk Image format");
    EXPECT_STREQ(zxMedia::Formats[1].description, "TRD: Technology Research's native format");
    EXPECT_STREQ(zxMedia::Formats[2].description, "TAP: Pelmar's virtual tape format");
    EXPECT_STREQ(zxMedia::Formats[3].description, "SPC: Tape format by Corvisk & Heddrin");
}

// These formats are recognised by name like the first four but stay out of the open-dialog filter,
// which OpenDialogFilter checks. The first two have descriptions with constants of their own; for
// the four containers only the prefix of the description is fixed.
TEST(Formats, MoreAfterTheFour)
{
    ASSERT_EQ(zxMedia::MoreFormats.size(), 6u);
    EXPECT_STREQ(zxMedia::MoreFormats[0].shortName, "SCL");
    EXPECT_STREQ(zxMedia::MoreFormats[0].description, zxMedia::SclDescription);
    EXPECT_STREQ(zxMedia::MoreFormats[0].mask, "*.scl");
    EXPECT_EQ(zxMedia::MoreFormats[0].mediaKind, zxMedia::mtDisk);
    EXPECT_STREQ(zxMedia::MoreFormats[1].shortName, "TZX");
    EXPECT_STREQ(zxMedia::MoreFormats[1].description, zxMedia::TzxDescription);
    EXPECT_STREQ(zxMedia::MoreFormats[1].mask, "*.tzx");
    EXPECT_EQ(zxMedia::MoreFormats[1].mediaKind, zxMedia::mtTape);
    // The last mask holds two patterns separated by a semicolon. The "?" stands for one character,
    // so a name ending in ".$C" or ".!C" matches.
    const char* const containers[][2] = {{"TD0", "*.td0"}, {"IMD", "*.imd"}, {"DSK", "*.dsk"}, {"HOB", "*.$?;*.!?"}};
    for (std::size_t i = 0; i < std::size(containers); ++i) {
        // The containers start at index 2, behind SCL and TZX.
        EXPECT_STREQ(zxMedia::MoreFormats[2 + i].shortName, containers[i][0]);
        EXPECT_STREQ(zxMedia::MoreFormats[2 + i].mask, containers[i][1]);
        EXPECT_EQ(zxMedia::MoreFormats[2 + i].mediaKind, zxMedia::mtDisk);
    }
    for (const zxMedia::FormatDescriptor& f : zxMedia::MoreFormats)
        EXPECT_EQ(std::string(f.description).substr(0, 3), f.shortName);
}

// A format's value is what loaders and views decide by; its texts come from the descriptor, so a
// value and its description can never disagree.
TEST(Formats, EachValueHasItsOwnDescriptorAndSetsTheThreeFields)
{
    std::vector<zxMedia::FormatDescriptor> all(zxMedia::Formats.begin(), zxMedia::Formats.end());
    all.insert(all.end(), zxMedia::MoreFormats.begin(), zxMedia::MoreFormats.end());
    // Must follow the order of the two tables put together, the four of Formats and then the six
    // of MoreFormats, because the loop pairs value and descriptor by index.
    const zxMedia::MediaFormat values[] = {
        zxMedia::MediaFormat::Fdi, zxMedia::MediaFormat::Trd,   zxMedia::MediaFormat::Tap, zxMedia::MediaFormat::Spc,
        zxMedia::MediaFormat::Scl, zxMedia::MediaFormat::Tzx,   zxMedia::MediaFormat::Td0, zxMedia::MediaFormat::Imd,
        zxMedia::MediaFormat::Dsk, zxMedia::MediaFormat::Hobeta};
    ASSERT_EQ(all.size(), std::size(values));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].shortName);
        EXPECT_EQ(all[i].format, values[i]);
        // Compares addresses, so Descriptor has to return the table's own entry and not a copy.
        // Index 4 of the joined list is MoreFormats[0].
        EXPECT_EQ(&zxMedia::Descriptor(values[i]), i < 4 ? &zxMedia::Formats[i] : &zxMedia::MoreFormats[i - 4]);
        zxMedia::TVMediaInfo info;
        zxMedia::SetMediaFormat(info, values[i]);
        EXPECT_EQ(info.Format, values[i]);
        EXPECT_EQ(info.MediaType, all[i].mediaKind);
        EXPECT_EQ(info.FormatName, all[i].description);
    }
    zxMedia::TVMediaInfo none;
    // A format is set first so that None has something to clear; on a fresh object the two checks
    // below would pass even if None did nothing.
    zxMedia::SetMediaFormat(none, zxMedia::MediaFormat::Tap);
    zxMedia::SetMediaFormat(none, zxMedia::MediaFormat::None);
    EXPECT_EQ(none.MediaType, 0);
    EXPECT_EQ(none.FormatName, "");
}

// The filter is a row of text and mask pairs joined by "|", without one at the end. Six pairs make
// 12 texts and so 11 separators; one missing or extra would shift each later text into the place
// of a mask.
TEST(Formats, OpenDialogFilter)
{
    const std::string filter = zxMedia::OpenDialogFilter();
    EXPECT_EQ(filter, "Any supported formats|*.fdi;*.trd;*.tap;*.spc|"
                      "FDI: Varnoth's Floppy Disk Image format|*.fdi|"
                      "TRD: Technology Research's native format|*.trd|"
                      "TAP: Pelmar's virtual tape format|*.tap|"
                      "SPC: Tape format by Corvisk & Heddrin|*.spc|"
                      "Any files (*.*)|*.*");
    int separators = 0;
    for (const char c : filter)
        separators += c == '|';
    EXPECT_EQ(separators, 11); // 12 texts
}

struct NameCase {
    const char* label;
    // Compared by full text, so a case also shows that the letters of a given name are never
    // changed, even where the extension is matched without regard to case.
    std::string path;
    // The name that would be opened. It differs from path only where there is no extension and
    // ".fdi" is added.
    std::string openedPath;
    const char* formatName; // nullptr: no format
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

// Resolving a name touches neither the medium nor the disk, so this needs no MediaTest fixture,
// and the paths in the cases need not exist.
class ImageNameTest : public ::testing::TestWithParam<NameCase> {};

// Three outcomes are told apart: a known extension gives its format, no extension at all gives FDI
// with ".fdi" added, and an unknown or empty one gives a null format with the name unchanged. So
// "game" becomes "game.fdi", while "game." is refused.
TEST_P(ImageNameTest, ByLowerCasedExtension)
{
    const NameCase& c = GetParam();
    const zxMedia::ImageName image = zxMedia::ResolveImageName(c.path);
    EXPECT_EQ(image.path, c.openedPath);
    if (c.formatName == nullptr) {
        EXPECT_EQ(image.format, nullptr);
    } else {
        // An assertion, because the next line follows the pointer.
        ASSERT_NE(image.format, nullptr);
        EXPECT_STREQ(image.format->description, c.formatName);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, ImageNameTest, ::testing::Values(
    NameCase{"UpperCase",          "game.TRD", "game.TRD", zxMedia::TrdDescription},
    NameCase{"LowerCase",          "game.trd", "game.trd", zxMedia::TrdDescription},
    NameCase{"MixedCase",          "GAME.Trd", "GAME.Trd", zxMedia::TrdDescription},
    NameCase{"Fdi",                "x/a.fdi", "x/a.fdi", zxMedia::FdiDescription},
    NameCase{"Tap",                "a.Tap", "a.Tap", zxMedia::TapDescription},
    NameCase{"Spc",                "a.tap.SPC", "a.tap.SPC", zxMedia::SpcDescription},
    NameCase{"OnlyAnExtension",    ".tap", ".tap", zxMedia::TapDescription},
    NameCase{"DriveColon",         "C:game.spc", "C:game.spc", zxMedia::SpcDescription},
    NameCase{"NoExtensionIsFdi",   "game", "game.fdi", zxMedia::FdiDescription},
    NameCase{"DotInFolderOnly",    "dir.v2/game", "dir.v2/game.fdi", zxMedia::FdiDescription},
    NameCase{"Empty",              "", ".fdi", zxMedia::FdiDescription},
    NameCase{"Scl",                "game.scl", "game.scl", zxMedia::SclDescription},
    NameCase{"SclUpperCase",       "GAME.SCL", "GAME.SCL", zxMedia::SclDescription},
    NameCase{"Tzx",                "side-a.Tzx", "side-a.Tzx", zxMedia::TzxDescription},
    NameCase{"TzxAfterTap",        "game.tap.tzx", "game.tap.tzx", zxMedia::TzxDescription},
    NameCase{"SclLonger",          "game.scl2", "game.scl2", nullptr},
    NameCase{"TzxShorter",         "game.tz", "game.tz", nullptr},
    NameCase{"UnknownExtension",   "game.img", "game.img", nullptr},
    NameCase{"BareDot",            "game.", "game.", nullptr},
    NameCase{"LongerExtension",    "game.trdx", "game.trdx", nullptr},
    NameCase{"ShorterExtension",   "game.tr", "game.tr", nullptr}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return std::string(p.param.label); });
#ifdef _WIN32
// Here a backslash ends a folder, so the dot belongs to the folder "a.trd" and "game" has no
// extension. In the POSIX cases below the same shape is one file name with an unknown extension.
INSTANTIATE_TEST_SUITE_P(WindowsPaths, ImageNameTest, ::testing::Values(
    NameCase{"DotInWindowsFolder", "c:\\a.trd\\game", "c:\\a.trd\\game.fdi", zxMedia::FdiDescription}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return std::string(p.param.label); });
#else
// Regression: ":" and backslash were taken for folder ends, which they are not here.
INSTANTIATE_TEST_SUITE_P(PosixPaths, ImageNameTest, ::testing::Values(
    NameCase{"ColonInName",        "zx/12:30.TAP", "zx/12:30.TAP", zxMedia::TapDescription},
    NameCase{"ColonAfterDot",      "zx/game.trd:v2", "zx/game.trd:v2", nullptr},
    NameCase{"BackslashAfterDot",  "zx/a.trd\\game", "zx/a.trd\\game", nullptr}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return std::string(p.param.label); });
#endif
// clang-format on

// ---- LoadImageFile ----

TEST_F(MediaTest, UnsupportedNameChangesAndReportsNothing)
{
    // A value that no format sets, so even a harmless-looking rewrite of the field would be
    // noticed.
    info().MediaType = 77;
    info().FormatName = "before";
    info().Format = zxMedia::MediaFormat::Tzx;
    m_media.FileInfo.FileName = "kept";
    bool ran = false;
    for (const char* name : {"game.img", "game.", "image.bak"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(zxMedia::LoadImageFile(m_dir.write(name, Bytes(10, 0)), m_media, [&] { ran = true; }),
                  zxMedia::LoadResult::UnsupportedFormat);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(info().MediaType, 77);
    EXPECT_EQ(info().FormatName, "before");
    EXPECT_EQ(info().Format, zxMedia::MediaFormat::Tzx);
    EXPECT_EQ(m_media.FileInfo.FileName, "kept");
    EXPECT_EQ(reports(), Expected{});
}

// The caller's step runs once the format is set and before the host file is touched, so that a
// view cleared there is cleared also when the open then fails.
TEST_F(MediaTest, BeforeOpenRunsBetweenTheFormatAndTheHostFile)
{
    TapeBuilder b;
    b.file("a", 10);
    const std::string path = m_dir.write("tape.tap", b.tap());
    m_media.FileInfo.FileName = "previous";
    int runs = 0;
    // The checks sit inside the step because the order can be seen only from there: the format is
    // already the new one, while the file's facts are still the old ones and nothing has been
    // reported.
    auto step = [&] {
        ++runs;
        EXPECT_EQ(info().MediaType, zxMedia::mtTape);
        EXPECT_EQ(info().FormatName, zxMedia::TapDescription);
        EXPECT_EQ(m_media.FileInfo.FileName, "previous");
        EXPECT_EQ(reports(), Expected{});
    };
    EXPECT_EQ(zxMedia::LoadImageFile(path, m_media, step), zxMedia::LoadResult::Loaded);
    EXPECT_EQ(m_media.FileInfo.FileName, path);
    // Put back by hand, because the successful load has just replaced it and the step checks for
    // it again.
    m_media.FileInfo.FileName = "previous";
    // The file does not exist, so the open fails; the count below shows that the step ran all the
    // same.
    EXPECT_EQ(zxMedia::LoadImageFile(m_dir.file("gone.tap"), m_media, step), zxMedia::LoadResult::OpenFailed);
    EXPECT_EQ(runs, 2);
}

// OpenFailed and LoadFailed leave different things behind. A failed open keeps the facts of the
// file before it, although the format has already changed; a failed load has the new file's facts,
// since the open had succeeded.
TEST_F(MediaTest, ResultsTellTheOpenFromTheLoad)
{
    TapeBuilder good;
    good.file("a", 10);
    Bytes cut = good.tap();
    // One byte short, so the last block promises more than the file holds. The open cannot notice
    // this; only the loader does.
    cut.pop_back();
    EXPECT_EQ(zxMedia::LoadImageFile(m_dir.write("good.tap", good.tap()), m_media), zxMedia::LoadResult::Loaded);
    // A tape file is stored as a header block and a data block, so one file counts as two.
    EXPECT_EQ(info().TapeBlockCount, 2);

    EXPECT_EQ(zxMedia::LoadImageFile(m_dir.file("missing.trd"), m_media), zxMedia::LoadResult::OpenFailed);
    EXPECT_EQ(m_media.FileInfo.FileName, m_dir.file("good.tap")); // the facts of the last file opened
    EXPECT_EQ(info().FormatName, zxMedia::TrdDescription);        // the failed file's format

    const std::string cutPath = m_dir.write("cut.tap", cut);
    EXPECT_EQ(zxMedia::LoadImageFile(cutPath, m_media), zxMedia::LoadResult::LoadFailed);
    EXPECT_EQ(m_media.FileInfo.FileName, cutPath);
    // The extra parentheses are needed: the preprocessor takes commas inside braces for separators
    // between macro arguments.
    EXPECT_EQ(reports(), (Expected{{DialogType::Error, zxReport(zxMedia::msgFileNotFound, "missing.trd")},
                                   {DialogType::Error, kMsg019}}));
}

#ifndef _WIN32
// The host file is opened, and kept in FileInfo, under its absolute name, however it was given.
TEST_F(MediaTest, RelativeNameIsOpenedAgainstTheCurrentFolder)
{
    TapeBuilder b;
    b.file("a", 10);
    m_dir.write("tape.tap", b.tap());
    DiskImageBuilder disk;
    m_dir.write("game.fdi", disk.fdi());
    // The folder has to exist for "sub/../game" to be a path that can be followed. The expected
    // name shows that the detour is removed and the extension added.
    std::filesystem::create_directory(m_dir.file("sub"));
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder belongs to the whole process. Nothing between here and the restoring call
    // may leave the test early, so the results are only stored, and the checks come after it.
    std::filesystem::current_path(m_dir.path());
    const zxMedia::LoadResult tape = zxMedia::LoadImageFile("tape.tap", m_media);
    // Saved now, because the next load replaces FileInfo.
    const std::string tapeName = m_media.FileInfo.FileName;
    const zxMedia::LoadResult game = zxMedia::LoadImageFile("sub/../game", m_media);
    const std::string gameName = m_media.FileInfo.FileName;
    std::filesystem::current_path(before);

    EXPECT_EQ(tape, zxMedia::LoadResult::Loaded);
    EXPECT_EQ(tapeName, m_dir.file("tape.tap"));
    EXPECT_EQ(game, zxMedia::LoadResult::Loaded);
    EXPECT_EQ(gameName, m_dir.file("game.fdi"));
    EXPECT_EQ(reports(), Expected{});
}
#endif

// ---- the host file ----

TEST_F(MediaTest, MissingFileIsReportedByNameWithoutFolder)
{
    const std::string missing = m_dir.file("it's.trd");
    FileStreaming::FileStreamRef stream;
    EXPECT_FALSE(zxMedia::OpenMediaFile(missing, m_media, stream));
    const std::string text =
        "Unit 'zxMedia' reports exception. Message ID: #002\r\rCauson: File 'it''s.trd' not found.";
#ifdef _WIN32
    EXPECT_FALSE(zxMedia::OpenMediaFile("c:\\images\\it's.trd", m_media, stream));
    EXPECT_EQ(reports(), (Expected{{DialogType::Error, text}, {DialogType::Error, text}}));
#else
    EXPECT_EQ(reports(), (Expected{{DialogType::Error, text}}));
#endif
    EXPECT_FALSE(stream);
}

#ifndef _WIN32
// Regression: a name holding ":" or "\" was cut there, so the report named a file that is not the one asked for.
TEST_F(MediaTest, MissingFileNameKeepsItsColonsAndBackslashes)
{
    FileStreaming::FileStreamRef stream;
    EXPECT_FALSE(zxMedia::OpenMediaFile(m_dir.file("12:30 it's\\x.tap"), m_media, stream));
    EXPECT_EQ(reports(),
              error("Unit 'zxMedia' reports exception. Message ID: #002\r\rCauson: File '12:30 it''s\\x.tap' "
                    "not found."));
}
#endif

// The added extension has to show everywhere: in the report about the missing file, in the name
// that is opened, and in FileInfo. The format is set to FDI even when the open fails.
TEST_F(MediaTest, PathWithoutExtensionOpensAsFdi)
{
    const std::string path = m_dir.file("game");
    EXPECT_EQ(zxMedia::LoadImageFile(path, m_media), zxMedia::LoadResult::OpenFailed);
    EXPECT_EQ(reports(),
              error("Unit 'zxMedia' reports exception. Message ID: #002\r\rCauson: File 'game.fdi' not found."));
    EXPECT_EQ(info().FormatName, zxMedia::FdiDescription);

    DiskImageBuilder b;
    m_dir.write("game.fdi", b.fdi());
    // Drops the report of the failed attempt, so that the last check speaks of the second load
    // alone.
    m_sink.reports.clear();
    ASSERT_EQ(zxMedia::LoadImageFile(path, m_media), zxMedia::LoadResult::Loaded);
    EXPECT_EQ(m_media.FileInfo.FileName, path + ".fdi");
    EXPECT_EQ(reports(), Expected{});
}

// The name exists and its extension is known, but it is a folder. It gets the same report as a
// missing file, so the check must ask for a file and not merely for something with that name.
TEST_F(MediaTest, FolderIsNoImageFile)
{
    std::filesystem::create_directory(m_dir.file("folder.trd"));
    EXPECT_EQ(zxMedia::LoadImageFile(m_dir.file("folder.trd"), m_media), zxMedia::LoadResult::OpenFailed);
    EXPECT_EQ(reports(),
              error("Unit 'zxMedia' reports exception. Message ID: #002\r\rCauson: File 'folder.trd' not found."));
}

#ifndef _WIN32
// A FIFO or a device named as an image exists; it is the stream that cannot take it.
TEST_F(MediaTest, FifoOrDeviceIsAnOpenFailureNotAMissingFile)
{
    const std::string openFailed = streamReport(FileStreaming::msgAssignFailed);
    const std::string fifo = m_dir.file("pipe.tap");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string device = m_dir.file("null.trd");
    // The link gives the device a name with a known extension; otherwise the format check in
    // LoadImageFile would turn it away before the open.
    std::filesystem::create_symlink("/dev/null", device);
    for (const std::string& path : {fifo, device}) {
        m_sink.reports.clear();
        FileStreaming::FileStreamRef stream;
        EXPECT_FALSE(zxMedia::OpenMediaFile(path, m_media, stream)) << path;
        EXPECT_EQ(reports(), error(openFailed)) << path;
        EXPECT_FALSE(stream);
        // A refused open must not fill in any of the facts, not even the name.
        EXPECT_TRUE(m_media.FileInfo.FileName.empty());
        EXPECT_EQ(zxMedia::LoadImageFile(path, m_media), zxMedia::LoadResult::OpenFailed) << path;
    }
}
#endif

TEST_F(MediaTest, OpenFillsFileInfoAndKeepsTheStreamForTheLoader)
{
    TapeBuilder b;
    b.file("a", 100);
    const std::string path = m_dir.write("tape.tap", b.tap());
    // Takes away all write permission, which has to appear below as bit 0x01, the read-only
    // attribute.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}}; // 2001-09-09 01:46:40 UTC
    ASSERT_EQ(::utimes(path.c_str(), times), 0);

    FileStreaming::FileStreamRef stream;
    ASSERT_TRUE(zxMedia::OpenMediaFile(path, m_media, stream));
    EXPECT_TRUE(stream);
    // The open may look at the file but must hand over the stream at its start, because the loader
    // reads on from there.
    EXPECT_EQ(FileStreaming::FileStreamPosition(stream), 0);
    const zxMedia::TFileInfo& fi = m_media.FileInfo;
    EXPECT_EQ(fi.FileName, path);
    EXPECT_EQ(fi.FileSize, static_cast<std::int32_t>(b.tap().size()));
    EXPECT_EQ(fi.Attributes & 0x01u, 0x01u);
    // Times are kept in units of 100 ns since 1601. There are 11644473600 seconds from then to
    // 1970, so 1000000000 becomes (1000000000 + 11644473600) x 10000000.
    EXPECT_EQ(fi.LastWriteTime, 126444736000000000ull);
    EXPECT_EQ(fi.LastAccessTime, 126444736000000000ull);
    EXPECT_EQ(reports(), Expected{});
}

TEST_F(MediaTest, FailedOpenKeepsThePreviousFileInfo)
{
    TapeBuilder b;
    b.file("a", 100);
    const std::string path = m_dir.write("tape.tap", b.tap());
    ASSERT_TRUE(loadPath(path));
    // A copy, since comparing the medium's own FileInfo with itself would prove nothing.
    const zxMedia::TFileInfo before = m_media.FileInfo;

    FileStreaming::FileStreamRef stream;
    EXPECT_FALSE(zxMedia::OpenMediaFile(m_dir.file("gone.tap"), m_media, stream));
    const zxMedia::TFileInfo& after = m_media.FileInfo;
    EXPECT_EQ(after.FileName, before.FileName);
    EXPECT_EQ(after.FileSize, before.FileSize);
    EXPECT_EQ(after.LastWriteTime, before.LastWriteTime);
}

// A file of 2 GiB or more does not fit the 32-bit sizes and offsets: the open must fail
// and leave FileInfo as it was, instead of loading a truncated size.
TEST_F(MediaTest, TwoGibFileIsRefusedAndFileInfoKept)
{
    TapeBuilder b;
    b.file("a", 10);
    std::string small = m_dir.write("small.tap", b.tap());
    ASSERT_TRUE(loadPath(small));

    const std::string path = m_dir.file("huge.tap");
    {
        // In a scope of its own so that the file exists and is closed before its size is changed;
        // resize_file does not create a file.
        std::ofstream create(path, std::ios::binary);
    }
    std::error_code ec;
    // 0x80000000 is 2147483648, one more than a signed 32-bit number can hold, so this is the
    // smallest size that must be refused. Extending the file this way normally takes no real
    // space.
    std::filesystem::resize_file(path, 0x80000000ull, ec);
    // A file system that cannot hold such a file says nothing about the code under test, so the
    // case is skipped and not failed.
    if (ec)
        GTEST_SKIP() << "no room for a sparse 2 GiB file: " << ec.message();
    m_sink.reports.clear();
    FileStreaming::FileStreamRef stream;
    EXPECT_FALSE(zxMedia::OpenMediaFile(path, m_media, stream));
    EXPECT_FALSE(stream);
    ASSERT_EQ(m_sink.reports.size(), 1u);
    EXPECT_EQ(m_sink.reports[0].kind, DialogType::Error);
    // Only the beginning is compared: the unit, the number and the lead-in. The wording of the
    // cause itself is left open here.
    EXPECT_EQ(m_sink.reports[0].text.rfind("Unit 'FileStreaming' reports exception. Message ID: #006\r\rCauson: ", 0),
              0u);
    EXPECT_EQ(m_media.FileInfo.FileName, small);
    EXPECT_EQ(m_media.FileInfo.FileSize, static_cast<std::int32_t>(b.tap().size()));
}

// A fresh medium has no kind, and there is no stream to release either. The call must return false
// without a report or a read.
TEST_F(MediaTest, LoadMediaWithoutAKindLoadsNothing)
{
    FileStreaming::FileStreamRef none;
    EXPECT_FALSE(zxMedia::LoadMedia(m_media, none));
    EXPECT_EQ(reports(), Expected{});
}

// OpenMediaFile hands the stream to a loader; when no loader runs it must not stay open.
TEST_F(MediaTest, LoadMediaWithoutALoaderReleasesTheStream)
{
    DiskImageBuilder b;
    const std::string path = m_dir.write("disk.trd", b.trd());
    struct Case {
        std::uint8_t kind;
        zxMedia::MediaFormat format;
    };
    // Two kinds that have no loader with a valid format, then the disk kind with a tape format and
    // with none. Kind and format must both fit before a loader runs, and a mismatch is not
    // reported.
    for (const Case& c :
         {Case{0, zxMedia::MediaFormat::Trd}, Case{9, zxMedia::MediaFormat::Trd},
          Case{zxMedia::mtDisk, zxMedia::MediaFormat::Tap}, Case{zxMedia::mtDisk, zxMedia::MediaFormat::None}}) {
        SCOPED_TRACE(static_cast<int>(c.format));
        FileStreaming::FileStreamRef stream;
        ASSERT_TRUE(zxMedia::OpenMediaFile(path, m_media, stream));
        // Set after the open, so the stream is a valid one and the missing loader is the only
        // reason for failing.
        info().MediaType = c.kind;
        info().Format = c.format;
        EXPECT_FALSE(zxMedia::LoadMedia(m_media, stream));
        EXPECT_FALSE(stream);
    }
    EXPECT_EQ(reports(), Expected{});
}

// The counterpart to the disk case that leaves the tape fields alone. After this load both sets of
// results are present, so a reader has to look at MediaType to know which one belongs to the
// current file.
TEST_F(MediaTest, TapeAfterDiskKeepsTheOlderCatalogue)
{
    DiskImageBuilder disk;
    disk.addFile("boot", 'B', 10, 300, 2);
    ASSERT_TRUE(load("disk.trd", disk.trd()));
    TapeBuilder tape;
    tape.file("a", 10);
    ASSERT_TRUE(load("tape.tap", tape.tap()));
    EXPECT_EQ(info().MediaType, zxMedia::mtTape);
    ASSERT_EQ(catalogue().size(), 1u);
    EXPECT_EQ(catalogue()[0].Name, "boot    ");
    EXPECT_EQ(info().TapeBlockCount, 2);
}

// The forms without a MediaState argument load into, and read, the module's one
// medium, and keep the load in progress there between OpenMediaFile and the loader.
TEST_F(MediaTest, FormsWithoutAMediumWorkOnTheModulesMedium)
{
    DiskImageBuilder b;
    b.addFile("GAME", 'B', 10, 300, 2).addFile("boot", 'B', 10, 100, 1).eraseFile(0);
    const std::string path = m_dir.write("disk.fdi", b.fdi());
    // The same image goes into the test's own medium first and gives the values to compare with.
    ASSERT_EQ(zxMedia::LoadImageFile(path, m_media), zxMedia::LoadResult::Loaded);

    zxMedia::MediaState& module = zxMedia::state();
    // The module's medium lives as long as the process, so another test may have left something in
    // it.
    module.reset();
    // Must come before the two calls below: LoadMedia picks its loader by the kind and format
    // found in the medium, and without them it loads nothing.
    zxMedia::SetMediaFormat(module.MediaInfo, zxMedia::MediaFormat::Fdi);
    ASSERT_TRUE(zxMedia::OpenMediaFile(path));
    ASSERT_TRUE(zxMedia::LoadMedia());
    EXPECT_EQ(module.FileInfo.FileName, path);
    EXPECT_EQ(module.MediaInfo.DiskName, info().DiskName);
    ASSERT_EQ(module.DiskCatalogue.size(), 2u);
    // "boot" is the second entry; the erased one before it must not hide it.
    EXPECT_EQ(module.MediaInfo.Autoboot, 1);
    // The byte 1 that marks an erased file is shown as 0x86. The literal is split because the 'A'
    // after it would otherwise be read as part of the hexadecimal escape.
    EXPECT_EQ(zxMedia::ZxToDisplayText(module.DiskCatalogue[0].Name), "\x86"
                                                                      "AME    ");
    EXPECT_EQ(zxMedia::DescribeNativeType(0), "Basic: Program");
    // The entry has 300 bytes in 2 sectors. The slack of 512 - 300 = 212 is below 255, so the
    // length is the answer.
    EXPECT_EQ(zxMedia::FileOccupiedSize(0), 300);
    // Removes "boot". The erased entry that remains has type 'B' but another name, so the
    // detection must now give 0.
    module.DiskCatalogue.pop_back();
    zxMedia::DetectAutoboot();
    EXPECT_EQ(module.MediaInfo.Autoboot, 0);

    // The FDI headers of that load stay in the module: a seek finds the system sector through them.
    ASSERT_TRUE(zxMedia::OpenMediaFile(path));
    // Opening the file again gives a new stream but reads no headers, so this works only if those
    // of the earlier load are still there. Track 0, sector 8 is the system sector.
    EXPECT_TRUE(zxMedia::FdiSeek(0, 8, 227));
    EXPECT_FALSE(zxMedia::FdiSeek(0, 16, 0)); // reported, and the module's stream released
    EXPECT_EQ(reports(), error(kMsg017));
    // Leaves the shared medium empty for the tests that run after this one in the same process.
    module.reset();
}

struct MessageCase {
    std::uint16_t id;
    // Used only by some messages: as the whole cause, as a part of it, or not at all, as the "x"
    // in cases 1 and 3 shows by not appearing.
    std::string callerText;
    // Without the closing full stop, which the test adds itself. Message 8 has no cause, so its
    // text ends in "Causon: .".
    std::string cause;
};

class MessageTableTest : public MediaTest, public ::testing::WithParamInterface<MessageCase> {};

// The text must be the same for a warning and an error; the kind travels next to it and does not
// change the wording. Message 2 also doubles the quotes in the caller's text.
TEST_P(MessageTableTest, ExactText)
{
    const MessageCase& c = GetParam();
    for (const DialogType kind : {DialogType::Warning, DialogType::Error}) {
        m_sink.reports.clear();
        zxMedia::ReportUnitError(c.id, c.callerText, kind);
        // Room enough for any 16-bit number, at most five digits and the NUL. "%03u" pads to three
        // digits but does not cut, so 2 is written "002" and 1000 stays "1000".
        char number[16];
        std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(c.id));
        EXPECT_EQ(reports(), (Expected{{kind, std::string("Unit 'zxMedia' reports exception. Message ID: #") + number +
                                                  "\r\rCauson: " + c.cause + "."}}));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Messages, MessageTableTest, ::testing::Values(
    MessageCase{1, "x", "Invalid file's format"},
    MessageCase{2, "it's.trd", "File 'it''s.trd' not found"},
    MessageCase{3, "x", "Invalid file format"},
    MessageCase{4, "no entry", "no entry"},
    MessageCase{5, "", "Invalid SPT value.\rTRD format supports only standard TR-DOS diskettes"},
    MessageCase{6, "", "Unrecognized TR-DOS diskette type"},
    MessageCase{7, "", "Image file size not correspond to the TR-DOS disk type"},
    MessageCase{8, "", ""},
    MessageCase{11, "Trk: 001, Sec: 012", "Diskette maintain bad block: Trk: 001, Sec: 012"},
    MessageCase{12, "", "Declared file amount and total are not equal"},
    MessageCase{13, "", "Probably unsupported FDI format modification"},
    MessageCase{14, "83", "Non-typical disk: maintain 83 cylinders"},
    MessageCase{15, "3", "Critical event: FDI header reports about3 disk sides"},
    MessageCase{16, "", "Incorrect track number"},
    MessageCase{17, "", "Incorrect sector number"},
    MessageCase{18, "", "Incorrect data offset in sector"},
    MessageCase{19, "", "Corrupted tape image file"},
    MessageCase{20, "caller", "caller"},
    MessageCase{21, "", "This program not supports nonstandard diskettes for FDI yet"},
    MessageCase{22, "", "Out of memory during image loading"},
    MessageCase{31, "", "Invalid SCL archive: it does not begin with SINCLAIR"},
    MessageCase{32, "", "SCL archive header is cut short"},
    MessageCase{33, "5", "SCL archive declares 5 files: their headers run past its end"},
    MessageCase{34, "", "SCL archive is cut short: the files' sectors run past its end"},
    MessageCase{35, "stored 0x00000001, the bytes add up to 0x00000002",
                "SCL archive checksum is wrong: stored 0x00000001, the bytes add up to 0x00000002"},
    MessageCase{36, "", "SCL archive has no checksum after its files"},
    MessageCase{37, "130", "SCL archive holds 130 files, more than a TR-DOS disk: the first 128 are listed"},
    MessageCase{38, "", "SCL files take more sectors than a TR-DOS disk holds"},
    MessageCase{41, "", "Invalid TZX tape: it does not begin with ZXTape!"},
    MessageCase{42, "", "TZX header is cut short"},
    MessageCase{43, "ID 0x10 at offset 10", "TZX block runs past the end of the file: ID 0x10 at offset 10"},
    MessageCase{44, "ID 0x05 at offset 10", "Unknown TZX block without a length: ID 0x05 at offset 10"},
    MessageCase{0, "abc", "abc"},
    MessageCase{1000, "big", "big"}));
// clang-format on

} // namespace
