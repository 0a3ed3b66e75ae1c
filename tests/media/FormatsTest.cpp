// Formats, the open-dialog filter, the format choice, the host file and the message table.
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "MediaTestSupport.h"

using namespace mediatest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;

namespace {

TEST(Formats, FourDescriptorsInOrder)
{
    ASSERT_EQ(zxMedia::Formats.size(), 4u);
    const char* shortNames[] = {"FDI", "TRD", "TAP", "SPC"};
    const std::uint8_t kinds[] = {zxMedia::mtDisk, zxMedia::mtDisk, zxMedia::mtTape, zxMedia::mtTape};
    for (std::size_t i = 0; i < 4; ++i) {
        const zxMedia::FormatDescriptor& f = zxMedia::Formats[i];
        EXPECT_STREQ(f.shortName, shortNames[i]);
        EXPECT_EQ(std::string(f.description).substr(0, 3), shortNames[i]);
        EXPECT_EQ(f.mediaKind, kinds[i]);
    }
    EXPECT_STREQ(zxMedia::Formats[0].description, "FDI: Varnoth's Floppy Disk Image format");
    EXPECT_STREQ(zxMedia::Formats[1].description, "TRD: Technology Research's native format");
    EXPECT_STREQ(zxMedia::Formats[2].description, "TAP: Pelmar's virtual tape format");
    EXPECT_STREQ(zxMedia::Formats[3].description, "SPC: Tape format by Corvisk & Heddrin");
}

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

struct ChooseCase {
    const char* label;
    std::string path;
    bool ok;
    std::string openedPath;
    const char* formatName;
    std::uint8_t mediaType;
};

void PrintTo(const ChooseCase& c, std::ostream* os) { *os << c.label; }

class ChooseFormatTest : public MediaTest, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(ChooseFormatTest, ByLowerCasedExtension)
{
    const ChooseCase& c = GetParam();
    info().MediaType = 77;
    info().FormatName = "before";
    std::string path = c.path;
    EXPECT_EQ(zxMedia::ChooseFormat(path), c.ok);
    EXPECT_EQ(path, c.openedPath);
    EXPECT_EQ(info().FormatName, c.formatName);
    EXPECT_EQ(info().MediaType, c.mediaType);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, ChooseFormatTest, ::testing::Values(
    ChooseCase{"UpperCase",          "game.TRD", true, "game.TRD", zxMedia::TrdDescription, zxMedia::mtDisk},
    ChooseCase{"LowerCase",          "game.trd", true, "game.trd", zxMedia::TrdDescription, zxMedia::mtDisk},
    ChooseCase{"MixedCase",          "GAME.Trd", true, "GAME.Trd", zxMedia::TrdDescription, zxMedia::mtDisk},
    ChooseCase{"Fdi",                "x/a.fdi", true, "x/a.fdi", zxMedia::FdiDescription, zxMedia::mtDisk},
    ChooseCase{"Tap",                "a.Tap", true, "a.Tap", zxMedia::TapDescription, zxMedia::mtTape},
    ChooseCase{"Spc",                "a.tap.SPC", true, "a.tap.SPC", zxMedia::SpcDescription, zxMedia::mtTape},
    ChooseCase{"OnlyAnExtension",    ".tap", true, ".tap", zxMedia::TapDescription, zxMedia::mtTape},
    ChooseCase{"DriveColon",         "C:game.spc", true, "C:game.spc", zxMedia::SpcDescription, zxMedia::mtTape},
    ChooseCase{"NoExtensionIsFdi",   "game", true, "game.fdi", zxMedia::FdiDescription, zxMedia::mtDisk},
    ChooseCase{"DotInFolderOnly",    "dir.v2/game", true, "dir.v2/game.fdi", zxMedia::FdiDescription, zxMedia::mtDisk},
    ChooseCase{"UnknownExtension",   "game.dsk", false, "game.dsk", "before", 77},
    ChooseCase{"BareDot",            "game.", false, "game.", "before", 77},
    ChooseCase{"LongerExtension",    "game.trdx", false, "game.trdx", "before", 77},
    ChooseCase{"ShorterExtension",   "game.tr", false, "game.tr", "before", 77}),
    [](const ::testing::TestParamInfo<ChooseCase>& p) { return std::string(p.param.label); });
#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(WindowsPaths, ChooseFormatTest, ::testing::Values(
    ChooseCase{"DotInWindowsFolder", "c:\\a.trd\\game", true, "c:\\a.trd\\game.fdi", zxMedia::FdiDescription, zxMedia::mtDisk}),
    [](const ::testing::TestParamInfo<ChooseCase>& p) { return std::string(p.param.label); });
#else
// Regression: ":" and backslash were taken for folder ends, which they are not here.
INSTANTIATE_TEST_SUITE_P(PosixPaths, ChooseFormatTest, ::testing::Values(
    ChooseCase{"ColonInName",        "zx/12:30.TAP", true, "zx/12:30.TAP", zxMedia::TapDescription, zxMedia::mtTape},
    ChooseCase{"ColonAfterDot",      "zx/game.trd:v2", false, "zx/game.trd:v2", "before", 77},
    ChooseCase{"BackslashAfterDot",  "zx/a.trd\\game", false, "zx/a.trd\\game", "before", 77}),
    [](const ::testing::TestParamInfo<ChooseCase>& p) { return std::string(p.param.label); });
#endif
// clang-format on

TEST_F(MediaTest, MissingFileIsReportedByNameWithoutFolder)
{
    const std::string missing = m_dir.file("it's.trd");
    EXPECT_FALSE(zxMedia::OpenMediaFile(missing));
    const std::string text =
        "Unit 'zxMedia' reports exception. Message ID: #002\r\rCauson: File 'it''s.trd' not found.";
#ifdef _WIN32
    EXPECT_FALSE(zxMedia::OpenMediaFile("c:\\images\\it's.trd"));
    EXPECT_EQ(reports(), (Expected{{DialogType::Error, text}, {DialogType::Error, text}}));
#else
    EXPECT_EQ(reports(), (Expected{{DialogType::Error, text}}));
#endif
    EXPECT_FALSE(zxMedia::state().MediaStream);
}

#ifndef _WIN32
// Regression: a name holding ":" or "\" was cut there, so the report named a file that is not the one asked for.
TEST_F(MediaTest, MissingFileNameKeepsItsColonsAndBackslashes)
{
    EXPECT_FALSE(zxMedia::OpenMediaFile(m_dir.file("12:30 it's\\x.tap")));
    EXPECT_EQ(reports(),
              error("Unit 'zxMedia' reports exception. Message ID: #002\r\rCauson: File '12:30 it''s\\x.tap' "
                    "not found."));
    EXPECT_EQ(zxMedia::FileNamePart("/zx/C:GAME.TRD"), "C:GAME.TRD");
}
#endif

TEST_F(MediaTest, PathWithoutExtensionOpensAsFdi)
{
    std::string path = m_dir.file("game");
    ASSERT_TRUE(zxMedia::ChooseFormat(path));
    EXPECT_FALSE(zxMedia::OpenMediaFile(path));
    EXPECT_EQ(reports(),
              error("Unit 'zxMedia' reports exception. Message ID: #002\r\rCauson: File 'game.fdi' not found."));

    DiskImageBuilder b;
    m_dir.write("game.fdi", b.fdi());
    m_sink.reports.clear();
    ASSERT_TRUE(zxMedia::OpenMediaFile(path));
    ASSERT_TRUE(zxMedia::LoadMedia());
    EXPECT_EQ(reports(), Expected{});
}

TEST_F(MediaTest, FolderIsNoImageFile)
{
    std::filesystem::create_directory(m_dir.file("folder.trd"));
    EXPECT_FALSE(zxMedia::OpenMediaFile(m_dir.file("folder.trd")));
    EXPECT_EQ(reports(),
              error("Unit 'zxMedia' reports exception. Message ID: #002\r\rCauson: File 'folder.trd' not found."));
}

#ifndef _WIN32
// A FIFO or a device named as an image exists; it is the stream that cannot take it.
TEST_F(MediaTest, FifoOrDeviceIsAnOpenFailureNotAMissingFile)
{
    const std::string openFailed = "Unit 'FileStreaming' reports exception. Message ID: #001\r\r"
                                   "Causon: FileStream assign failed.\rHint: probably due to share access limitation.";
    const std::string fifo = m_dir.file("pipe.tap");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string device = m_dir.file("null.trd");
    std::filesystem::create_symlink("/dev/null", device);
    for (const std::string& path : {fifo, device}) {
        m_sink.reports.clear();
        EXPECT_FALSE(zxMedia::OpenMediaFile(path)) << path;
        EXPECT_EQ(reports(), error(openFailed)) << path;
        EXPECT_FALSE(zxMedia::state().MediaStream);
        EXPECT_TRUE(zxMedia::media().FileInfo.FileName.empty());
    }
}
#endif

TEST_F(MediaTest, OpenFillsFileInfoAndKeepsTheStreamForTheLoader)
{
    TapeBuilder b;
    b.file("a", 100);
    const std::string path = m_dir.write("tape.tap", b.tap());
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}}; // 2001-09-09 01:46:40 UTC
    ASSERT_EQ(::utimes(path.c_str(), times), 0);

    ASSERT_TRUE(zxMedia::OpenMediaFile(path));
    EXPECT_TRUE(zxMedia::state().MediaStream);
    const zxMedia::TFileInfo& fi = zxMedia::media().FileInfo;
    EXPECT_EQ(fi.FileName, path);
    EXPECT_EQ(fi.FileSize, static_cast<std::int32_t>(b.tap().size()));
    EXPECT_EQ(fi.Attributes & 0x01u, 0x01u);
    EXPECT_EQ(fi.LastWriteTime, 126444736000000000ull);
    EXPECT_EQ(fi.LastAccessTime, 126444736000000000ull);
    EXPECT_EQ(reports(), Expected{});
    zxMedia::state().reset();
}

TEST_F(MediaTest, FailedOpenKeepsThePreviousFileInfo)
{
    TapeBuilder b;
    b.file("a", 100);
    std::string path = m_dir.write("tape.tap", b.tap());
    ASSERT_TRUE(zxMedia::ChooseFormat(path));
    ASSERT_TRUE(zxMedia::OpenMediaFile(path) && zxMedia::LoadMedia());
    const zxMedia::TFileInfo before = zxMedia::media().FileInfo;

    EXPECT_FALSE(zxMedia::OpenMediaFile(m_dir.file("gone.tap")));
    const zxMedia::TFileInfo& after = zxMedia::media().FileInfo;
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
        std::ofstream create(path, std::ios::binary);
    }
    std::error_code ec;
    std::filesystem::resize_file(path, 0x80000000ull, ec);
    if (ec)
        GTEST_SKIP() << "no room for a sparse 2 GiB file: " << ec.message();
    m_sink.reports.clear();
    EXPECT_FALSE(zxMedia::OpenMediaFile(path));
    EXPECT_FALSE(zxMedia::state().MediaStream);
    ASSERT_EQ(m_sink.reports.size(), 1u);
    EXPECT_EQ(m_sink.reports[0].kind, DialogType::Error);
    EXPECT_EQ(m_sink.reports[0].text.rfind("Unit 'FileStreaming' reports exception. Message ID: #006\r\rCauson: ", 0),
              0u);
    EXPECT_EQ(zxMedia::media().FileInfo.FileName, small);
    EXPECT_EQ(zxMedia::media().FileInfo.FileSize, static_cast<std::int32_t>(b.tap().size()));
}

TEST_F(MediaTest, LoadMediaWithoutAKindLoadsNothing)
{
    EXPECT_FALSE(zxMedia::LoadMedia());
    EXPECT_EQ(reports(), Expected{});
}

// OpenMediaFile hands the stream to a loader; when no loader runs it must not stay open.
TEST_F(MediaTest, LoadMediaWithoutALoaderReleasesTheStream)
{
    DiskImageBuilder b;
    const std::string path = m_dir.write("disk.trd", b.trd());
    struct Case {
        std::uint8_t kind;
        const char* format;
    };
    for (const Case& c : {Case{0, zxMedia::TrdDescription}, Case{9, zxMedia::TrdDescription},
                          Case{zxMedia::mtDisk, zxMedia::TapDescription},
                          Case{zxMedia::mtDisk, "trd: Technology Research's native format"}}) {
        SCOPED_TRACE(c.format);
        ASSERT_TRUE(zxMedia::OpenMediaFile(path));
        info().MediaType = c.kind;
        info().FormatName = c.format;
        EXPECT_FALSE(zxMedia::LoadMedia());
        EXPECT_FALSE(zxMedia::state().MediaStream);
    }
    EXPECT_EQ(reports(), Expected{});
}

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

// Every way a load can fail gives its descriptor back.
TEST_F(MediaTest, FailingLoadsLeakNoDescriptor)
{
    DiskImageBuilder good;
    good.addFile("boot", 'B', 10, 300, 2);
    DiskImageBuilder badType;
    badType.diskType(30);
    DiskImageBuilder badSpt;
    badSpt.sectorsPerTrackByte(9);
    DiskImageBuilder::FdiOptions threeHeads;
    threeHeads.heads = 3;
    DiskImageBuilder::FdiOptions badSector;
    badSector.badSectorIndex = 8;
    Bytes badSignature = good.fdi();
    badSignature[0] = 'X';
    TapeBuilder tape;
    tape.file("a", 10);
    Bytes cutTape = tape.tap();
    cutTape.pop_back();
    Bytes strayTape = tape.tap();
    strayTape.push_back(1);

    const std::vector<std::pair<std::string, Bytes>> images = {
        {"size.trd", good.trd(4096)},
        {"type.trd", badType.trd()},
        {"spt.trd", badSpt.trd()},
        {"sig.fdi", badSignature},
        {"heads.fdi", good.fdi(threeHeads)},
        {"bad.fdi", good.fdi(badSector)},
        {"type.fdi", badType.fdi()},
        {"short.fdi", Bytes{'F', 'D'}},
        {"cut.tap", cutTape},
        {"cut.spc", cutTape},
        {"stray.tap", strayTape},
    };
    for (const auto& [name, bytes] : images)
        m_dir.write(name, bytes);

    const int before = testsupport::openDescriptorCount();
    ASSERT_GT(before, 0);
    for (const auto& [name, bytes] : images) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(loadPath(m_dir.file(name)));
        EXPECT_EQ(testsupport::openDescriptorCount(), before);
    }
    EXPECT_FALSE(zxMedia::OpenMediaFile(m_dir.file("missing.trd")));
    EXPECT_EQ(testsupport::openDescriptorCount(), before);
}

struct MessageCase {
    std::uint16_t id;
    std::string callerText;
    std::string cause;
};

class MessageTableTest : public MediaTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTableTest, ExactText)
{
    const MessageCase& c = GetParam();
    for (const DialogType kind : {DialogType::Warning, DialogType::Error}) {
        m_sink.reports.clear();
        zxMedia::ReportUnitError(c.id, c.callerText, kind);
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
    MessageCase{0, "abc", "abc"},
    MessageCase{1000, "big", "big"}));
// clang-format on

} // namespace
