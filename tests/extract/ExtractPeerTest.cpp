// The forms against Debian's peers: raw tape files as tzxlist -d dumps them, disk BASIC files as
// TAPs that listbasic lists as this lister lists the disk file, every TAP made read by tzxlist with
// the header it should have, and a tape program through Hobeta and back to a tape listing the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>

#include "BasicListing.h"
#include "ContentReader.h"
#include "ExtractTestSupport.h"
#include "ListbasicNotation.h"
#include "PeerTools.h"
#include "Plus3PeerDisk.h"
#include "RecordContent.h"
#include "TestSupport.h"

using namespace extracttest;
using extraction::Form;
using extraction::Selection;
using imagebuilders::basicLine;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using testsupport::quoted;
using testsupport::readFile;
using testsupport::runTool;
namespace fs = std::filesystem;

namespace {

// The bundled samples and the shared ones, where present, that the predicate takes.
std::vector<std::string> sampleImages(bool (*takes)(const fs::path&))
{
    std::vector<std::string> paths;
    const char* binary = std::getenv("VELTRANE_BINARY_DIR");
    std::vector<std::string> folders{binary ? std::string(binary) + "/samples" : std::string()};
    folders.push_back(testsupport::samplesFolder());
    for (const std::string& folder : folders) {
        std::error_code error;
        if (folder.empty() || !fs::is_directory(folder, error))
            continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (takes(entry.path()))
                paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool isTape(const fs::path& path) { return path.extension() == ".tap" || path.extension() == ".tzx"; }
bool isDisk(const fs::path& path)
{
    return path.extension() == ".trd" || path.extension() == ".scl" || path.extension() == ".fdi";
}

// A tape with a BASIC program, a screen, a block without a header and a lone header, built here.
Bytes builtTape()
{
    const Bytes program = cat(basicLine(10, "\xF5\"built here\""), basicLine(20, "\xEC"
                                                                                 "10\x0E\x00\x00\x0A\x00\x00"));
    TapeBuilder tape;
    tape.header(0, "program", static_cast<std::uint16_t>(program.size()), 10,
                static_cast<std::uint16_t>(program.size()));
    tape.block(0xFF, program).header(3, "screen", 6912, 16384, 32768).data(6912).data(30, 0x42);
    return tape.tap();
}

// Every block that tzxlist -d dumps: for a header, its 17 bytes (.hdr) and its data's payload
// (.dat); for a data block, its payload. Each equals the raw form of the same block.
void expectRawAsTzxlistDumps(const std::string& tzxlist, const std::string& tapePath)
{
    SCOPED_TRACE(tapePath);
    LoadedImage image;
    ASSERT_TRUE(image.load(fs::path(tapePath).filename().string(), readFile(tapePath)));
    MemoryTarget raw;
    extraction::RunOptions options;
    std::vector<std::size_t> records;
    options.finished = [&](const extraction::Item& item, extraction::Outcome outcome) {
        if (outcome == extraction::Outcome::Written)
            records.push_back(item.record);
        return true;
    };
    image.run(Selection::everything(), Form::Raw, raw, options);
    ASSERT_EQ(records.size(), raw.files.size());
    std::map<std::size_t, Bytes> byBlock;
    for (std::size_t i = 0; i < records.size(); ++i)
        byBlock[records[i]] = raw.files[i].second;

    int compared = 0;
    for (std::size_t block = 0; block < image.media.TapeBlocks.size(); ++block) {
        if (image.media.TapeBlocks[block].TzxNamedBlock)
            continue;
        imagebuilders::TempDir dump;
        const std::string command = "cd " + quoted(dump.path()) + " && " + quoted(tzxlist) + " -d " +
                                    std::to_string(block) + " " + quoted(tapePath);
        ASSERT_TRUE(runTool(command, dump.file("listing")));
        char stem[16];
        std::snprintf(stem, sizeof stem, "%08zu", block);
        const std::string hdr = dump.file(std::string(stem) + ".hdr");
        const std::string dat = dump.file(std::string(stem) + ".dat");
        const bool header = fs::exists(hdr);
        if (header) {
            EXPECT_EQ(readFile(hdr), byBlock[block]) << "header " << block;
            const std::size_t next = content::NextTapeBlock(image.media, block);
            if (fs::exists(dat) && next < image.media.TapeBlocks.size()) {
                EXPECT_EQ(readFile(dat), byBlock[next]) << "data after header " << block;
            }
        } else if (fs::exists(dat)) {
            EXPECT_EQ(readFile(dat), byBlock[block]) << "data " << block;
        } else {
            continue;
        }
        ++compared;
    }
    EXPECT_GT(compared, 0) << "tzxlist dumped nothing";
}

TEST(PeerTzxlist, RawTapeBlocksEqualItsDumps)
{
    REQUIRE_TOOL(tzxlist, "tzxlist", "fuse-emulator-utils");
    imagebuilders::TempDir dir;
    expectRawAsTzxlistDumps(tzxlist, dir.write("built.tap", builtTape()));
    expectRawAsTzxlistDumps(tzxlist,
                            dir.write("built.tzx", imagebuilders::TzxBuilder()
                                                       .text("first")
                                                       .standard(TapeBuilder().file("inside", 40).blockBytes()[0])
                                                       .standard(TapeBuilder().file("inside", 40).blockBytes()[1])
                                                       .tzx()));
    for (const std::string& sample : sampleImages(isTape))
        expectRawAsTzxlistDumps(tzxlist, sample);
}

// What tzxlist says of a TAP's first block: "Program: "name" LINE n" or "Bytes: "name" CODE s,l"
// and whether every checksum passes.
struct TzxlistView {
    std::string header;
    int checksumsPassed = 0;
    int checksumsFailed = 0;
};

std::optional<TzxlistView> tzxlistView(const std::string& tzxlist, const std::string& tap,
                                       const imagebuilders::TempDir& dir)
{
    const std::optional<std::string> out = runTool(quoted(tzxlist) + " " + quoted(tap), dir.file("tzxlist.out"));
    if (!out)
        return std::nullopt;
    TzxlistView view;
    for (const std::string& line : testsupport::splitLines(*out)) {
        const std::size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos)
            continue;
        const std::string trimmed = line.substr(text);
        if (view.header.empty() &&
            (trimmed.rfind("Program: ", 0) == 0 || trimmed.rfind("Bytes: ", 0) == 0 ||
             trimmed.rfind("Number Array: ", 0) == 0 || trimmed.rfind("Character Array: ", 0) == 0))
            view.header = trimmed;
        if (trimmed.rfind("Checksum: ", 0) == 0)
            (trimmed.find("(PASS)") != std::string::npos ? view.checksumsPassed : view.checksumsFailed) += 1;
    }
    return view;
}

// listbasic lists the TAP as --basic lists disk file `index`, whose listing is left in `listing`.
void expectListbasicAgrees(const std::string& listbasic, const std::string& tap, const zxMedia::MediaState& media,
                           std::size_t index, const imagebuilders::TempDir& dir, content::BasicListing& listing)
{
    content::RecordContent record;
    ASSERT_TRUE(content::ReadRecordContent(media, index, record));
    listing = content::ListRecordBasic(record);
    std::vector<std::string> ours;
    for (const std::string& line : testsupport::splitLines(content::FormatBasicListing(listing)))
        ours.push_back(testsupport::toListbasicNotation(line));
    ASSERT_FALSE(ours.empty());
    const std::optional<std::string> theirs = runTool(quoted(listbasic) + " " + quoted(tap), dir.file("listbasic.out"));
    ASSERT_TRUE(theirs.has_value());
    EXPECT_EQ(testsupport::splitLines(*theirs), ours);
}

// Every file of every disk: BASIC as a TAP lists with listbasic as --basic lists the disk file, and
// tzxlist names its header; code as a TAP has its raw bytes as data, under a Bytes header.
void expectDiskTapsAgree(const std::string& tzxlist, const std::string& listbasic, const std::string& diskPath,
                         int& basicFiles)
{
    SCOPED_TRACE(diskPath);
    LoadedImage image;
    ASSERT_TRUE(image.load(fs::path(diskPath).filename().string(), readFile(diskPath)));
    MemoryTarget taps;
    MemoryTarget raws;
    image.run(Selection::everything(), Form::Tap, taps);
    image.run(Selection::everything(), Form::Raw, raws);
    ASSERT_EQ(taps.files.size(), image.media.DiskCatalogue.size());
    imagebuilders::TempDir dir;
    for (std::size_t i = 0; i < taps.files.size(); ++i) {
        const zxMedia::TDisk_FileHeader& entry = image.media.DiskCatalogue[i];
        SCOPED_TRACE(taps.files[i].first);
        const std::string tap = dir.write("file.tap", taps.files[i].second);
        const std::optional<TzxlistView> view = tzxlistView(tzxlist, tap, dir);
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(view->checksumsPassed, 2);
        EXPECT_EQ(view->checksumsFailed, 0);
        // tzxlist shows a byte outside printable ASCII as '?'.
        std::string shownName = entry.Name + "  ";
        for (char& c : shownName) {
            if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
                c = '?';
        }
        const std::string name = "\"" + shownName + "\"";
        if (entry.FileType == 'B') {
            ++basicFiles;
            content::BasicListing listing;
            expectListbasicAgrees(listbasic, tap, image.media, i, dir, listing);
            std::string expected = "Program: " + name;
            if (listing.autoStart)
                expected += " LINE " + std::to_string(*listing.autoStart);
            EXPECT_EQ(view->header, expected);
        } else {
            std::vector<Bytes> blocks;
            ASSERT_TRUE(readTap(taps.files[i].second, blocks));
            ASSERT_EQ(blocks.size(), 2u);
            EXPECT_EQ(Bytes(blocks[1].begin() + 1, blocks[1].end() - 1), raws.files[i].second);
            // A data file whose start names an array: "Number Array: "name      " DATA A() ".
            const unsigned kind = (entry.Start >> 8) & 0xE0;
            const unsigned letter = (entry.Start >> 8) & 0x1F;
            if (entry.FileType == 'D' && letter >= 1 && letter <= 26 && (kind == 0x80 || kind == 0xC0)) {
                const bool characters = kind == 0xC0;
                EXPECT_EQ(view->header, std::string(characters ? "Character Array: " : "Number Array: ") + name +
                                            " DATA " + static_cast<char>('A' + letter - 1) +
                                            (characters ? "$() " : "() "));
                continue;
            }
            // "Bytes: "name      " CODE  32768, 1000" (SCREEN$ for a screen's place and size).
            static const std::regex bytesLine(R"re(Bytes: "(.{10})" (CODE|SCREEN\$) +(\d+), (\d+))re");
            std::smatch match;
            ASSERT_TRUE(std::regex_match(view->header, match, bytesLine)) << view->header;
            EXPECT_EQ(match[1].str(), shownName);
            EXPECT_EQ(match[3].str(), std::to_string(entry.Start));
            EXPECT_EQ(match[4].str(), std::to_string(raws.files[i].second.size()));
        }
    }
}

// Programs on a disk built here: with variables, without an auto-start line, with the mark after
// the program alone, and a monoblock with code after its program.
Bytes builtDisk()
{
    const Bytes program = cat(basicLine(10, "\xEA"
                                            "built on a disk"),
                              basicLine(20, "\xF5\"\x10\x02red\"\xEC"
                                            "10\x0E\x00\x00\x0A\x00\x00"));
    const Bytes variables = {0x61, 0, 0, 5, 0, 0};
    const auto programLength = static_cast<std::uint16_t>(program.size());
    const auto total = static_cast<std::uint16_t>(program.size() + variables.size());
    Bytes monoblock = cat(cat(program, {0x80, 0xAA, 10, 0}), Bytes(600, 0xC9));
    DiskImageBuilder disk;
    disk.diskType(22)
        .addFileData("vars", 'B', total, programLength, imagebuilders::trDosBasic(cat(program, variables), 20))
        .addFileData("noline", 'B', programLength, programLength, cat(program, {0x80, 0xAA, 0x00, 0x80}))
        .addFileData("mono", 'B', programLength, programLength, monoblock)
        .addFileData("code", 'C', 32768, 1000, Bytes(1000, 0x3E))
        .addFileData("numbers", 'D', 0x8100, 40, Bytes(40, 0))
        .addFileData("letters", 'D', 0xC300, 40, Bytes(40, 0x41))
        .addFileData("nodata", 'D', 0x1234, 40, Bytes(40, 1))
        .addFileData("screen", 'C', 16384, 6912, Bytes(6912, 0x55));
    return disk.trd();
}

TEST(PeerListbasic, DiskFilesAsTapesAgreeWithListbasicAndTzxlist)
{
    REQUIRE_TOOL(tzxlist, "tzxlist", "fuse-emulator-utils");
    REQUIRE_TOOL(listbasic, "listbasic", "fuse-emulator-utils");
    imagebuilders::TempDir dir;
    int basicFiles = 0;
    expectDiskTapsAgree(tzxlist, listbasic, dir.write("built.trd", builtDisk()), basicFiles);
    for (const std::string& sample : sampleImages(isDisk))
        expectDiskTapsAgree(tzxlist, listbasic, sample, basicFiles);
    EXPECT_GE(basicFiles, 3);
}

// A tape program turned into Hobeta, put on a disk as TR-DOS would, and taken out again as a tape,
// lists as the tape it came from.
void expectRoundTripListsTheSame(const std::string& listbasic, const std::string& tapePath, int& programs)
{
    SCOPED_TRACE(tapePath);
    LoadedImage tape;
    ASSERT_TRUE(tape.load(fs::path(tapePath).filename().string(), readFile(tapePath)));
    MemoryTarget hobetas;
    tape.run(Selection::everything(), Form::Hobeta, hobetas);
    imagebuilders::TempDir dir;
    for (const auto& [name, bytes] : hobetas.files) {
        Hobeta hobeta;
        ASSERT_TRUE(readHobeta(bytes, hobeta));
        if (hobeta.entry.FileType != 'B')
            continue;
        SCOPED_TRACE(name);
        ++programs;
        EXPECT_EQ(hobeta.storedChecksum, hobeta.computedChecksum);
        DiskImageBuilder disk;
        disk.diskType(22).addFileData(hobeta.entry.Name, 'B', hobeta.entry.Start, hobeta.entry.Length, hobeta.sectors);
        LoadedImage onDisk;
        ASSERT_TRUE(onDisk.load("roundtrip.trd", disk.trd()));
        MemoryTarget taps;
        onDisk.run(Selection::everything(), Form::Tap, taps);
        ASSERT_EQ(taps.files.size(), 1u);

        const std::optional<std::string> before =
            runTool(quoted(listbasic) + " " + quoted(tapePath), dir.file("before.out"));
        const std::optional<std::string> after = runTool(
            quoted(listbasic) + " " + quoted(dir.write("after.tap", taps.files[0].second)), dir.file("after.out"));
        ASSERT_TRUE(before && after);
        // listbasic lists every program of the tape; the round trip holds this one, so its lines are
        // among the tape's, in order.
        const std::vector<std::string> all = testsupport::splitLines(*before);
        const std::vector<std::string> one = testsupport::splitLines(*after);
        ASSERT_FALSE(one.empty());
        EXPECT_NE(std::search(all.begin(), all.end(), one.begin(), one.end()), all.end())
            << "the round trip lists:\n"
            << *after << "the tape lists:\n"
            << *before;
    }
}

TEST(PeerListbasic, TapeBasicThroughHobetaAndBackListsTheSame)
{
    REQUIRE_TOOL(listbasic, "listbasic", "fuse-emulator-utils");
    imagebuilders::TempDir dir;
    int programs = 0;
    expectRoundTripListsTheSame(listbasic, dir.write("built.tap", builtTape()), programs);
    for (const std::string& sample : sampleImages(isTape))
        expectRoundTripListsTheSame(listbasic, sample, programs);
    EXPECT_GE(programs, 1);
}

#if VELTRANE_WITH_CONTAINERS
// ---- +3 files on a disk that dskform and cpmtools made ----

// Raw is what cpmcp copies back out, less the PLUS3DOS header where there is one; a TAP's data is
// that raw, its header what tzxlist reads from the PLUS3DOS header's fields (Bytes at 0 for a file
// without one), and a program's TAP lists with listbasic as --basic lists the +3 file.
TEST(PeerCpmtools, Plus3FilesAgreeWithCpmcpTzxlistAndListbasic)
{
    REQUIRE_TOOL(tzxlist, "tzxlist", "fuse-emulator-utils");
    REQUIRE_TOOL(listbasic, "listbasic", "fuse-emulator-utils");
    imagebuilders::TempDir dir;
    testsupport::Plus3PeerDisk disk;
    if (!disk.make(dir))
        GTEST_SKIP() << testsupport::kPlus3ToolsMissing;
    ASSERT_TRUE(disk.put("0:NUMBERS", imagebuilders::plus3File(1, numbered(50, 1), 0x8100, 32768)));
    ASSERT_TRUE(disk.put("0:LETTERS.DAT", imagebuilders::plus3File(2, numbered(20, 2), 0xC300, 32768)));

    LoadedImage image;
    ASSERT_TRUE(image.load("plus3.dsk", readFile(disk.path)));
    ASSERT_EQ(image.media.MediaInfo.FileSystem, zxMedia::DiskSystem::Plus3);
    MemoryTarget raws;
    MemoryTarget taps;
    ASSERT_EQ(image.run(Selection::everything(), Form::Raw, raws).written, image.media.Plus3Files.size());
    ASSERT_EQ(image.run(Selection::everything(), Form::Tap, taps).written, image.media.Plus3Files.size());

    // What tzxlist shows of each header, by the file's +3 name.
    const std::string program = "Program: \"DISK      \" LINE 20";
    const std::map<std::string, std::string> headers = {
        {"DISK", program},
        {"SCREEN.SCR", "Bytes: \"SCREEN.SCR\" SCREEN$  16384, 6912"},
        {"RAW.BIN", "Bytes: \"RAW.BIN   \" CODE  0, 300"},
        {"3:NOTES.TXT", "Bytes: \"NOTES.TXT \" CODE  0, 1000"},
        {"BIG.DAT", "Bytes: \"BIG.DAT   \" CODE  0, 40000"},
        {"NUMBERS", "Number Array: \"NUMBERS   \" DATA A() "},
        {"LETTERS.DAT", "Character Array: \"LETTERS   \" DATA C$() "},
    };
    std::size_t compared = 0;
    for (std::size_t i = 0; i < image.media.Plus3Files.size(); ++i) {
        const zxMedia::TPlus3_File& file = image.media.Plus3Files[i];
        const std::string name = zxMedia::Plus3FileName(file);
        SCOPED_TRACE(name);
        if (file.User == zxMedia::kPlus3ErasedUser)
            continue; // cpmcp copies no erased file
        const Bytes& raw = raws.files[i].second;
        const std::optional<Bytes> copied = disk.get((name.find(':') == std::string::npos ? "0:" : "") + name);
        ASSERT_TRUE(copied.has_value());
        const std::size_t header = file.HasHeader ? 128 : 0;
        ASSERT_GE(copied->size(), header);
        EXPECT_EQ(raw, Bytes(copied->begin() + static_cast<std::ptrdiff_t>(header), copied->end()));

        std::vector<Bytes> blocks;
        ASSERT_TRUE(readTap(taps.files[i].second, blocks));
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(Bytes(blocks[1].begin() + 1, blocks[1].end() - 1), raw);
        const std::string tap = dir.write("file.tap", taps.files[i].second);
        const std::optional<TzxlistView> view = tzxlistView(tzxlist, tap, dir);
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(view->checksumsPassed, 2);
        EXPECT_EQ(view->checksumsFailed, 0);
        const auto wanted = headers.find(name);
        ASSERT_NE(wanted, headers.end());
        EXPECT_EQ(view->header, wanted->second);
        if (wanted->second == program) {
            content::BasicListing listing;
            expectListbasicAgrees(listbasic, tap, image.media, i, dir, listing);
        }
        ++compared;
    }
    EXPECT_EQ(compared, headers.size());
    EXPECT_TRUE(image.reportTexts().empty());
}
#endif

} // namespace
