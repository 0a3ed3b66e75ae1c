// Which record is an image's loading screen, how a thumbnail is scaled, and the real
// veltrane-thumbnailer (and veltrane-ls --screen without an index, which takes the same screen)
// run on images written here: a thumbnail only of a screen read whole, nothing written without
// one, an output replaced whole and never the image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ArchiveWriter.h"
#include "ListerProcess.h"
#include "LoadingScreen.h"
#include "ReferenceScale.h"
#include "ReportUnitError.h"
#include "Thumbnail.h"

namespace {

namespace fs = std::filesystem;
using imagebuilders::Bytes;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;
using imagebuilders::TzxBuilder;
using testsupport::ArchiveFormat;
using testsupport::makeArchive;

// A screen of every colour, bright and flash, with pixels that differ from their neighbours.
Bytes screenBytes(unsigned seed)
{
    Bytes screen(6912);
    // The same seed gives the same screen on every run, so two tapes with different seeds can be
    // told apart by their pictures. The unsigned arithmetic wraps by definition.
    unsigned state = seed * 2654435761u + 1;
    for (std::uint8_t& byte : screen) {
        state = state * 1103515245u + 12345u;
        // The byte comes from the upper half of the state, because the low bits of such a
        // generator repeat after very few steps.
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return screen;
}

// BASIC "10 LOAD """, a loader as a tape's first file.
TapeBuilder& loader(TapeBuilder& tape)
{
    // The whole line is the program, so its size serves both as the file length and as the last
    // header parameter, which leaves no room for variables.
    const Bytes line = imagebuilders::basicLine(10, "\xEF\"\"");
    return tape
        .header(0, "loader", static_cast<std::uint16_t>(line.size()), 10, static_cast<std::uint16_t>(line.size()))
        .block(0xFF, line);
}

std::string write(TempDir& dir, const std::string& name, const Bytes& bytes) { return dir.write(name, bytes); }

// Loads the image in this process and asks for its screen's record. An image that does not load
// gives nullopt just as one without a screen does. The sink is declared before its guard, so it
// outlives the redirection of the reports.
std::optional<std::size_t> screenIndexOf(const std::string& path)
{
    zxMedia::MediaState media;
    veltrane::CapturingReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    if (zxMedia::LoadImageFile(path, media) != zxMedia::LoadResult::Loaded)
        return std::nullopt;
    return content::LoadingScreenIndex(media);
}

std::string thumbnailerPath()
{
    const char* binary = std::getenv("VELTRANE_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/bin/veltrane-thumbnailer";
}

// Runs the installed-style binary through the shell with every argument quoted, so names with
// spaces arrive whole. Output and errors go to two files in a folder of this call's own, and are
// read back before that folder's object goes out of scope.
clitest::Run thumbnailer(const std::vector<std::string>& args)
{
    TempDir capture;
    std::string command = clitest::shellQuoted(thumbnailerPath());
    for (const std::string& arg : args)
        command += " " + clitest::shellQuoted(arg);
    command += " >" + clitest::shellQuoted(capture.file("out")) + " 2>" + clitest::shellQuoted(capture.file("err"));
    clitest::Run run = clitest::exitOf(std::system(command.c_str()));
    run.out = clitest::slurp(capture.file("out"));
    run.err = clitest::slurp(capture.file("err"));
    return run;
}

// ---- which record is the loading screen ----

struct IndexCase {
    // Becomes part of the GoogleTest test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    std::string name;
    Bytes image;
    // The record's index counted from 0, or nullopt when no record may be taken.
    std::optional<std::size_t> expected;
};

// Builds one image for each rule of choice. On a tape, headers and data blocks are records of
// their own, and loader() fills records 0 and 1, so a file added after it has its header at 2 and
// its data at 3. On a disk each file is one record.
std::vector<IndexCase> indexCases()
{
    std::vector<IndexCase> cases;
    {
        TapeBuilder tape;
        loader(tape).header(3, "screen", 6912, 16384, 32768).block(0xFF, screenBytes(1));
        cases.push_back({"tape_bytes_file_of_a_screen", "t.tap", tape.tap(), 3});
    }
    {
        TapeBuilder tape;
        // The 100-byte file takes records 2 and 3, so the wanted data is record 5. Its start
        // address is 40000 rather than 16384, which shows that the length decides here.
        loader(tape).header(3, "code", 100, 32768, 32768).data(100).header(3, "pic", 6912, 40000, 32768).data(6912);
        cases.push_back({"tape_first_bytes_file_of_6912_bytes", "t.tap", tape.tap(), 5});
    }
    {
        TapeBuilder tape;
        // The headerless block right after the loader is record 2 and wins over the proper screen
        // file behind it, whose data is record 4.
        loader(tape).block(0xFF, screenBytes(2)).header(3, "screen", 6912, 16384, 32768).data(6912);
        cases.push_back({"tape_lone_block_after_the_loader", "t.tap", tape.tap(), 2});
    }
    {
        TapeBuilder tape;
        // The same kind of headerless block, but with no BASIC program before it; the 10-byte file
        // that follows does not qualify either.
        tape.block(0xFF, screenBytes(3)).header(3, "code", 10, 32768, 32768).data(10);
        cases.push_back({"tape_lone_block_without_a_loader_is_none", "t.tap", tape.tap(), std::nullopt});
    }
    {
        TapeBuilder tape;
        // Two near misses: a header that promises 6912 bytes before a block of 6000, and a block
        // of 6912 bytes that belongs to a BASIC program.
        loader(tape).header(3, "screen", 6912, 16384, 32768).data(6000).header(0, "prog", 6912, 0, 6912).data(6912);
        cases.push_back(
            {"tape_program_of_6912_bytes_and_a_header_that_lies_are_none", "t.tap", tape.tap(), std::nullopt});
    }
    {
        TapeBuilder screen;
        screen.header(3, "screen", 6912, 16384, 32768).block(0xFF, screenBytes(4));
        TzxBuilder tzx;
        // The text block counts as record 0, which moves the screen's header to 1 and its data to
        // 2.
        tzx.text("a tape").tape(screen);
        cases.push_back({"tzx_past_a_text_block", "t.tzx", tzx.tzx(), 2});
    }
    {
        DiskImageBuilder disk;
        disk.addFileData("boot", 'B', 10, 10, Bytes(14, 0))
            .addFileData("code", 'C', 32768, 6912, Bytes(6912, 1))
            .addFileData("pic", 'C', 16384, 6912, screenBytes(5));
        // "code" is a screen by its length (Codes: Screen image ?), and comes first.
        cases.push_back({"disk_first_file_whose_kind_is_a_screen", "d.trd", disk.trd(), 1});
    }
    {
        DiskImageBuilder disk;
        disk.addFileData("old", 'C', 16384, 6912, screenBytes(6))
            .addFileData("prog", 'B', 10, 10, Bytes(14, 0))
            .addFileData("tile.fnt", 'C', 40000, 6912, screenBytes(7))
            .addFileData("pic", 'C', 16384, 6912, screenBytes(8))
            .eraseFile(0);
        // The erased file keeps its place in the numbering, so "pic" is record 3. "tile.fnt" at 2
        // has the right length and comes earlier, but a file whose kind is a screen goes before
        // it.
        cases.push_back({"disk_erased_screen_passed_over", "d.trd", disk.trd(), 3});
    }
    {
        DiskImageBuilder disk;
        disk.addFileData("prog", 'B', 10, 10, Bytes(14, 0)).addFileData("tile.fnt", 'C', 40000, 6912, screenBytes(9));
        // The counterpart of the case above: with no file of the screen kind, the same "tile.fnt"
        // is accepted for its length.
        cases.push_back({"disk_else_the_first_code_file_of_6912_bytes", "d.trd", disk.trd(), 1});
    }
    {
        DiskImageBuilder disk;
        // Length alone is not enough: this file has 6912 bytes but is of type D, not C.
        disk.addFileData("prog", 'B', 10, 10, Bytes(14, 0)).addFileData("data", 'D', 0, 6912, Bytes(6912, 2));
        cases.push_back({"disk_without_one", "d.trd", disk.trd(), std::nullopt});
    }
    return cases;
}

class LoadingScreenIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(LoadingScreenIndex, IsTheRecordTheRulesName)
{
    TempDir dir;
    EXPECT_EQ(screenIndexOf(write(dir, GetParam().name, GetParam().image)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadingScreenIndex, ::testing::ValuesIn(indexCases()),
                         [](const ::testing::TestParamInfo<IndexCase>& p) { return std::string(p.param.label); });

// ---- the scaling ----

TEST(ThumbnailSize, FitsTheSquareKeepingFourToThree)
{
    struct Case {
        int size;
        thumbnail::Size expected;
    };
    // Below 256 the height is three quarters of the size, rounded: 3 gives 2.25 and so 2, 255
    // gives 191.25 and so 191. From 256 on only whole multiples of 256 x 192 are used, so 511
    // stays at one and 1000 gets three, 768 x 576.
    for (const Case& c :
         {Case{1, {1, 1}}, Case{2, {2, 2}}, Case{3, {3, 2}}, Case{16, {16, 12}}, Case{100, {100, 75}},
          Case{128, {128, 96}}, Case{255, {255, 191}}, Case{256, {256, 192}}, Case{511, {256, 192}},
          Case{512, {512, 384}}, Case{1000, {768, 576}}, Case{1024, {1024, 768}}, Case{4096, {4096, 3072}}}) {
        const thumbnail::Size got = thumbnail::ThumbnailSize(c.size);
        EXPECT_TRUE(got == c.expected) << c.size << ": " << got.width << " x " << got.height;
        EXPECT_LE(got.width, c.size);
        EXPECT_LE(got.height, c.size);
    }
}

// Scales one screen with the program's code and with the separate reference, then compares them
// pixel by pixel. The reference takes plain RGB bytes, so the picture is unpacked first.
TEST(ScalePicture, EqualsTheReferenceWhetherItGrowsOrShrinks)
{
    const content::Picture screen = content::DecodeScreen(screenBytes(10));
    thumbnailtest::Rgb rgb;
    rgb.width = screen.width;
    rgb.height = screen.height;
    for (const std::uint32_t pixel : screen.pixels) {
        // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The top byte
        // has no place in the reference and is checked on its own below.
        rgb.bytes.push_back(static_cast<std::uint8_t>(pixel >> 16));
        rgb.bytes.push_back(static_cast<std::uint8_t>(pixel >> 8));
        rgb.bytes.push_back(static_cast<std::uint8_t>(pixel));
    }
    // Sizes up to 255 shrink the screen, 256 and 300 leave it at 256 x 192, and 512 and 768
    // enlarge it two and three times.
    for (const int size : {1, 2, 3, 16, 100, 127, 128, 200, 255, 256, 300, 512, 768}) {
        const thumbnail::Size fitted = thumbnail::ThumbnailSize(size);
        const content::Picture scaled = thumbnail::ScalePicture(screen, fitted);
        ASSERT_EQ(scaled.width, fitted.width);
        ASSERT_EQ(scaled.height, fitted.height);
        const thumbnailtest::Rgb expected = thumbnailtest::referenceScale(rgb, fitted.width, fitted.height);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < scaled.pixels.size(); ++i) {
            const std::uint32_t pixel = scaled.pixels[i];
            // Counts each bad pixel once, whichever of its channels differs, so that a broken
            // scaler gives one message per size rather than thousands. The top byte must be 0xFF,
            // fully opaque.
            wrong += (pixel >> 24) != 0xFF || static_cast<std::uint8_t>(pixel >> 16) != expected.bytes[i * 3] ||
                     static_cast<std::uint8_t>(pixel >> 8) != expected.bytes[i * 3 + 1] ||
                     static_cast<std::uint8_t>(pixel) != expected.bytes[i * 3 + 2];
        }
        EXPECT_EQ(wrong, 0u) << "at size " << size;
    }
}

// ---- the programs ----

class Thumbnailer : public ::testing::Test {
protected:
    // Writes a tape of a loader and one screen file, so the screen's data is record 3, the index
    // that a test can name to the lister.
    std::string tape(const std::string& name, unsigned seed)
    {
        TapeBuilder tape;
        loader(tape).header(3, "screen", 6912, 16384, 32768).block(0xFF, screenBytes(seed));
        return write(m_dir, name, tape.tap());
    }
    // Returns what the lister prints for --screen, the PNG's bytes. A failed run is reported but
    // does not stop the test, so the caller then compares against whatever was printed.
    std::string screenOf(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"--screen"};
        all.insert(all.end(), args.begin(), args.end());
        const clitest::Run run = clitest::runLister(all);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
    TempDir m_dir;
};

// From 256 to 511 the thumbnail is the screen itself: the same PNG bytes as the lister's.
TEST_F(Thumbnailer, AtTheScreensOwnSizeWritesTheListersPicture)
{
    const std::string image = tape("game.tap", 11);
    const std::string output = m_dir.file("thumb.png");
    const clitest::Run run = thumbnailer({"-s", "300", image, output});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(clitest::slurp(output), screenOf({image}));
    // Naming record 3 outright must give the same picture as leaving the choice to the lister.
    EXPECT_EQ(screenOf({image}), screenOf({"3", image}));
}

TEST_F(Thumbnailer, ScalesTheListersPictureToTheSizeAsked)
{
    const std::string image = tape("game.tap", 12);
    const thumbnailtest::Rgb screen = thumbnailtest::decodePng(screenOf({image}));
    // Has to stop the test: a PNG that cannot be decoded has width 0 and no bytes, and
    // referenceScale would index into that empty vector.
    ASSERT_EQ(screen.width, 256);
    // The first two shrink the screen, to 48 x 36 and 128 x 96; 512 doubles it to 512 x 384.
    for (const char* size : {"48", "128", "512"}) {
        const std::string output = m_dir.file(std::string("t") + size + ".png");
        const clitest::Run run = thumbnailer({"--size", size, image, output});
        ASSERT_EQ(run.status, 0) << run.err;
        const thumbnailtest::Rgb got = thumbnailtest::decodePng(clitest::slurp(output));
        int width = 0;
        int height = 0;
        thumbnailtest::fittedSize(std::atoi(size), width, height);
        const thumbnailtest::Rgb expected = thumbnailtest::referenceScale(screen, width, height);
        EXPECT_EQ(got.width, width) << size;
        EXPECT_EQ(got.height, height) << size;
        // Compared inside EXPECT_TRUE so that a mismatch prints this short text instead of both
        // byte vectors.
        EXPECT_TRUE(got.bytes == expected.bytes) << "the pixels differ at size " << size;
    }
}

// A damaged screen never gives a picture: not one whose checksum is wrong, not one that the file
// cuts short, and no other screen is taken in its place.
TEST_F(Thumbnailer, WritesNothingForAnImageWithoutAWholeScreen)
{
    TapeBuilder noScreen;
    loader(noScreen).header(3, "code", 100, 32768, 32768).data(100);
    TapeBuilder good;
    loader(good).header(3, "screen", 6912, 16384, 32768).block(0xFF, screenBytes(13));
    Bytes wrongSum = good.tap();
    // The screen's block ends the tape, so 100 bytes from the end lies within its pixel data. One
    // flipped bit spoils the checksum and leaves the length right.
    wrongSum[wrongSum.size() - 100] ^= 0x40;
    Bytes cut = good.tap();
    // Takes away the end of the screen's block, which leaves fewer than 6912 bytes of it in the
    // file.
    cut.resize(cut.size() - 3000);
    struct Case {
        const char* name;
        Bytes image;
        const char* says;
    };
    // The two kinds of damage are told apart: with a wrong checksum the screen is still found and
    // named as block 3, while the shortened one no longer counts as a screen file.
    for (const Case& c : {Case{"none.tap", noScreen.tap(), "no loading screen: no screen file"},
                          Case{"sum.tap", wrongSum, "block 3, the loading screen, has a wrong checksum"},
                          Case{"cut.tap", cut, "no loading screen: no screen file"},
                          Case{"notes.txt", Bytes(10, 'x'), "no image of a format that this program reads"}}) {
        const std::string output = m_dir.file(std::string(c.name) + ".png");
        const clitest::Run run = thumbnailer({"-s", "128", write(m_dir, c.name, c.image), output});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_FALSE(fs::exists(output)) << c.name;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
        // The lister's --screen says the same, and prints no picture either.
        const clitest::Run listed = clitest::runLister({"--screen", m_dir.file(c.name)});
        // The image written for the thumbnailer is still in the folder under the same name, so
        // both programs are judged on the same bytes.
        EXPECT_EQ(listed.status, 1) << c.name;
        EXPECT_EQ(listed.out, "") << c.name;
    }
    // Only what is left in the folder: the images, no temporary file.
    for (const auto& entry : fs::directory_iterator(m_dir.path()))
        EXPECT_EQ(entry.path().extension() == ".png", false) << entry.path();
}

#if VELTRANE_WITH_ARCHIVES
TEST_F(Thumbnailer, TakesTheFirstImageOfAnArchiveThatHasAScreen)
{
    TapeBuilder noScreen;
    loader(noScreen).header(3, "code", 100, 32768, 32768).data(100);
    DiskImageBuilder disk;
    disk.addFileData("boot", 'B', 10, 10, Bytes(14, 0)).addFileData("pic", 'C', 16384, 6912, screenBytes(14));
    TapeBuilder later;
    later.header(3, "screen", 6912, 16384, 32768).block(0xFF, screenBytes(15));
    // The text file is no image and the first tape has no screen, so the disk is the first member
    // that qualifies. The last tape has a screen too, with another seed, so taking it by mistake
    // would show.
    const std::string zip = write(m_dir, "games.zip",
                                  makeArchive(ArchiveFormat::Zip, {{"readme.txt", Bytes(5, 'r'), false},
                                                                   {"a/first.tap", noScreen.tap(), false},
                                                                   {"b/second.trd", disk.trd(), false},
                                                                   {"c/third.tap", later.tap(), false}}));
    const std::string output = m_dir.file("zip.png");
    const clitest::Run run = thumbnailer({"-s", "256", zip, output});
    EXPECT_EQ(run.status, 0) << run.err;
    // On the disk "boot" is record 0 and "pic" is 1. The thumbnail must equal that record named
    // outright, and also what the lister picks when given only the archive.
    EXPECT_EQ(clitest::slurp(output), screenOf({"1", "--member", "b/second.trd", zip}));
    EXPECT_EQ(clitest::slurp(output), screenOf({zip}));
}
#endif

TEST_F(Thumbnailer, ReplacesAnOutputWholeButNeverTheImage)
{
    const std::string image = tape("game.tap", 16);
    const std::string expected = screenOf({image});
    // A file there is replaced; a symlink there is replaced, its target kept.
    const std::string existing = write(m_dir, "old.png", Bytes(5000, 'o'));
    EXPECT_EQ(thumbnailer({"-s", "256", image, existing}).status, 0);
    // The old file of 5000 bytes had other contents, so equality of the whole file shows that
    // nothing of it is left, at the end either.
    EXPECT_EQ(clitest::slurp(existing), expected);
    const std::string target = write(m_dir, "target.txt", Bytes(4, 't'));
    const std::string link = m_dir.file("link.png");
    fs::create_symlink(target, link);
    EXPECT_EQ(thumbnailer({"-s", "256", image, link}).status, 0);
    // The link itself must have become a regular file. Writing through it would have put the
    // picture into target.txt, whose four bytes are checked below.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(clitest::slurp(link), expected);
    EXPECT_EQ(clitest::slurp(target), "tttt");
    // The image as its own output, and a folder that is not there.
    const std::string before = clitest::slurp(image);
    const clitest::Run self = thumbnailer({"-s", "256", image, image});
    EXPECT_EQ(self.status, 1);
    EXPECT_NE(self.err.find("is the image being read"), std::string::npos) << self.err;
    // Refusing is not enough: the image must also be byte for byte what it was, so it may not have
    // been opened for truncation first.
    EXPECT_EQ(clitest::slurp(image), before);
    EXPECT_EQ(thumbnailer({"-s", "256", image, m_dir.file("missing/t.png")}).status, 1);
    // The missing folder is not created on the way to failing.
    EXPECT_FALSE(fs::exists(m_dir.file("missing")));
}

TEST_F(Thumbnailer, ReadsAFileUriAndRefusesAnotherHost)
{
    const std::string image = tape("a game.tap", 17);
    // The absolute path starts with a slash, so the URI gets three slashes and an empty host. The
    // space in the file's name is then percent-encoded, which the program must undo to find the
    // file.
    std::string uri = "file://" + fs::absolute(image).string();
    uri.replace(uri.find(' '), 1, "%20");
    const std::string output = m_dir.file("uri.png");
    const clitest::Run run = thumbnailer({"-s", "256", uri, output});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(clitest::slurp(output), screenOf({image}));
    // Here "elsewhere" stands in the host's place, so the URI names a file on another machine and
    // must fail without leaving an output.
    const clitest::Run remote = thumbnailer({"-s", "256", "file://elsewhere/x.tap", m_dir.file("r.png")});
    EXPECT_EQ(remote.status, 1);
    EXPECT_FALSE(fs::exists(m_dir.file("r.png")));
}

TEST(ThumbnailerUsage, ExitsTwoAndSaysWhy)
{
    // Arguments that cannot be used, each with the exact complaint. The status is 2, apart from
    // the 1 given for an image that yields no picture.
    struct Case {
        std::vector<std::string> args;
        const char* problem;
    };
    for (const Case& c :
         {Case{{"in.tap", "out.png"}, "no size given (-s SIZE)"},
          Case{{"-s", "0", "in.tap", "out.png"}, "the size is a number of pixels from 1 to 4096, not '0'"},
          Case{{"-s", "5000", "in.tap", "out.png"}, "the size is a number of pixels from 1 to 4096, not '5000'"},
          Case{{"-s", "128", "in.tap"}, "an INPUT image and an OUTPUT file are wanted, not 1 file"},
          Case{{"-s"}, "-s needs a size in pixels"},
          Case{{"--colour", "-s", "1", "a", "b"}, "unknown option '--colour'"}}) {
        const clitest::Run run = thumbnailer(c.args);
        EXPECT_EQ(run.status, 2) << c.problem;
        // The whole error text is compared, so any additional line, such as one about the input
        // file that does not exist, would fail the test.
        EXPECT_EQ(run.err, std::string("veltrane-thumbnailer: ") + c.problem + "; try 'veltrane-thumbnailer --help'\n");
    }
    EXPECT_EQ(thumbnailer({"--help"}).status, 0);
    // rfind from position 0 is a test for a prefix, so the version's number can change without
    // touching this line.
    EXPECT_EQ(thumbnailer({"--version"}).out.rfind("veltrane-thumbnailer ", 0), 0u);
}

} // namespace
