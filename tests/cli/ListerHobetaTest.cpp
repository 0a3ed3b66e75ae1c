// The real veltrane-ls reading back the Hobeta files it writes: every file of the sample disks and
// of disks built here, taken out as Hobeta, lists as a disk of that one file whose row is the
// source's row, and dumps the same bytes.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ListbasicNotation.h"
#include "ListerProcess.h"
#include "MiniJson.h"
#include "TestSupport.h"

namespace {

using clitest::runLister;
using imagebuilders::Bytes;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TempDir;
namespace fs = std::filesystem;

// The bundled samples' and the shared samples' TR-DOS disks.
std::vector<std::string> sampleDisks()
{
    std::vector<std::string> paths;
    for (const std::string& folder : {clitest::bundledSamples(), testsupport::samplesFolder()}) {
        std::error_code error;
        if (folder.empty() || !fs::is_directory(folder, error))
            continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".trd" || extension == ".scl" || extension == ".fdi")
                paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

Bytes filled(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// Files of every kind the Type column tells apart, names that host names must change (or number),
// ZX characters, an erased file, a file of no sectors, one of 255, and one whose length runs past
// its sectors.
DiskImageBuilder builtDisk()
{
    Bytes program = imagebuilders::basicLine(10, "\xF5\"built\"");
    const Bytes line20 = imagebuilders::basicLine(20, "\xEC"
                                                      "10\x0E\x00\x00\x0A\x00\x00");
    program.insert(program.end(), line20.begin(), line20.end());
    const auto length = static_cast<std::uint16_t>(program.size());
    Bytes loader = program;
    loader.insert(loader.end(), {0x80, 0xAA, 0x00, 0x80});
    DiskImageBuilder disk;
    disk.diskType(22)
        .addFileData("boot", 'B', length, length, imagebuilders::trDosBasic(program, 10))
        .addFileData("loader", 'B', length, length, loader)
        .addFileData("screen", 'C', 16384, 6912, filled(6912, 1))
        .addFileData("font", 'C', 60000, 768, filled(768, 2))
        .addFileData("read.txt", 'C', 32768, 40, Bytes(40, 'a'))
        .addFileData("numbers", 'D', 0x8100, 40, filled(40, 3))
        .addFileData("stream", '#', 0, 100, filled(100, 4))
        .addFileData("a/b:c*?\x01", 'C', 1, 10, filled(10, 5))
        .addFileData("..hidden", 'C', 2, 10, filled(10, 6))
        .addFileData("\x60pound\x7F", 'C', 3, 10, filled(10, 7))
        .addFileData("same", 'C', 4, 10, filled(10, 8))
        .addFileData("same", 'C', 5, 10, filled(10, 9))
        .addFileData("gone", 'C', 6, 300, filled(300, 10))
        .addFileData("empty", 'C', 7, 0, Bytes())
        .addFileData("big", 'C', 0, 65280, filled(65280, 11))
        .addFile("cut", 'C', 8, 1000, 2)
        .eraseFile(12);
    return disk;
}

// The lister's JSON of one image, parsed.
minijson::Value jsonOf(const std::string& image)
{
    const clitest::Run run = runLister({"--json", image});
    EXPECT_EQ(run.status, 0) << image << ": " << run.err;
    return minijson::parse(run.out);
}

// A member of a JSON object but the keys left out.
void expectMembersEqual(const minijson::Value& hobeta, const minijson::Value& source,
                        const std::vector<std::string>& leftOut)
{
    ASSERT_EQ(hobeta.keys(), source.keys());
    for (const std::string& key : source.keys()) {
        if (std::find(leftOut.begin(), leftOut.end(), key) != leftOut.end())
            continue;
        const minijson::Value& a = hobeta[key];
        const minijson::Value& b = source[key];
        EXPECT_TRUE(a.type == b.type && a.text == b.text && a.number == b.number && a.boolean == b.boolean)
            << key << ": " << a.text << a.number << " against the source's " << b.text << b.number;
    }
}

// Every file of the image taken out as Hobeta, each listed and dumped on its own: the row of the
// source with its cells, values and record fields; Position alone differs, for a Hobeta file has
// no place on a disk: the lister reads it where a copier writes it to an empty disk, at track 1
// sector 0, so its Position is always 001:00.
void expectHobetaRowsAsTheSource(const std::string& image, int& files)
{
    SCOPED_TRACE(image);
    const minijson::Value source = jsonOf(image);
    const minijson::Value& rows = source["rows"];
    ASSERT_FALSE(rows.items.empty());
    TempDir out;
    const clitest::Run extracted = runLister({"--extract-all", out.path(), "--as", "hobeta", image});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    const std::vector<std::string> written = testsupport::splitLines(extracted.out);
    ASSERT_EQ(written.size(), rows.items.size()) << extracted.out;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const minijson::Value& row = rows[i];
        SCOPED_TRACE(written[i]);
        const minijson::Value hobeta = jsonOf(written[i]);
        EXPECT_EQ(hobeta["format"].text, "HOB");
        EXPECT_TRUE(hobeta["complete"].boolean);
        EXPECT_TRUE(hobeta["reports"].items.empty());
        EXPECT_EQ(hobeta["medium"]["stored_sum"].integer(), hobeta["medium"]["computed_sum"].integer());
        ASSERT_EQ(hobeta["rows"].items.size(), 1u);
        const minijson::Value& one = hobeta["rows"][0];

        std::vector<std::string> cells = one["cells"].strings();
        std::vector<std::string> sourceCells = row["cells"].strings();
        ASSERT_EQ(cells.size(), 6u);
        ASSERT_EQ(sourceCells.size(), 6u);
        EXPECT_EQ(cells[4], "001:00") << "Position";
        cells.erase(cells.begin() + 4);
        sourceCells.erase(sourceCells.begin() + 4);
        EXPECT_EQ(cells, sourceCells) << "name, type, start, size and sectors";
        EXPECT_EQ(one["erased"].boolean, row["erased"].boolean);
        expectMembersEqual(one["values"], row["values"], {"var1"});
        expectMembersEqual(one["record"], row["record"], {"first_sector", "first_track"});
        EXPECT_EQ(one["record"]["first_track"].integer(), 1);
        EXPECT_EQ(one["record"]["first_sector"].integer(), 0);

        const clitest::Run dump = runLister({"--hex", "0", written[i]});
        const clitest::Run sourceDump = runLister({"--hex", std::to_string(row["index"].integer()), image});
        EXPECT_EQ(dump.status, sourceDump.status);
        EXPECT_EQ(dump.out, sourceDump.out);
        ++files;
    }
}

TEST(ListerHobeta, HobetaFilesWrittenListAsTheirSourceRows)
{
    int files = 0;
    TempDir dir;
    const DiskImageBuilder disk = builtDisk();
    expectHobetaRowsAsTheSource(dir.write("built.trd", disk.trd()), files);
    expectHobetaRowsAsTheSource(dir.write("built.fdi", disk.fdi()), files);
    expectHobetaRowsAsTheSource(dir.write("built.scl", disk.scl()), files);
    for (const std::string& sample : sampleDisks())
        expectHobetaRowsAsTheSource(sample, files);
    EXPECT_GE(files, 3 * 16 + 6) << "the built disks' files and the bundled sample's";
}

} // namespace
