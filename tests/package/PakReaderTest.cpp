// The package reader and the picture loaders on packages written by the test itself.
#include <QIcon>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileStreaming.h"
#include "PAK_format.h"
#include "PAK_pictures.h"
#include "PakWriter.h"
#include "ReportUnitError.h"
#include "TestSupport.h"

namespace {

using packagetest::Bytes;
using packagetest::PakWriter;

const std::string kSortUp = "Glyphs/c16/SortUp.bmp";

// The two zeros are fixed, so only numbers of one digit give the right form: 4 becomes #004. The
// full stop is added here, so a cause is passed without one.
std::string pakReport(int id, const std::string& cause)
{
    return "Unit 'PAK_format' reports exception. Message ID: #00" + std::to_string(id) + "\r\rCauson: " + cause + ".";
}

// Failures of the stream layer come under its own unit name, which lets a test tell a failed read
// or seek from a complaint of the package reader.
std::string streamReport(int id, const std::string& cause)
{
    return "Unit 'FileStreaming' reports exception. Message ID: #00" + std::to_string(id) + "\r\rCauson: " + cause +
           ".";
}

const std::string kStreamRead = streamReport(4, "FileStream reading error");
const std::string kStreamOffset = streamReport(2, "Invalid current offset in FileStream");

std::string notInPackage(const std::string& name) { return pakReport(4, "File '" + name + "' not found in package"); }

// A length beyond the end would pad with zeros instead of cutting, since resize does both.
Bytes cut(Bytes bytes, std::size_t length)
{
    bytes.resize(length);
    return bytes;
}

// Packages and loose files go into a temporary folder, and every report lands in m_sink, so a test
// can check the exact list of reports after each step.
class PakReader : public ::testing::Test {
protected:
    // The parent folders are made on the way, so a name such as kSortUp can be passed as it is. An
    // existing file is replaced, and the stream is closed on return, before a reader opens the
    // path.
    std::string writeFile(const std::string& relative, const Bytes& bytes)
    {
        const std::string path = m_dir.file(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    bool open(const PakWriter& writer) { return open(writer.bytes()); }
    // The package lies at the top of the temporary folder, so whatever writeFile puts under a
    // picture's name becomes the loose file beside it.
    bool open(const Bytes& bytes) { return m_reader.PakOpen(writeFile("newpak1.pak", bytes)); }

    // Texts come back in the order they were reported, so comparing the whole list also catches a
    // report too many or in the wrong place. A report of another kind than Error fails here.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& report : m_sink.reports) {
            EXPECT_EQ(report.kind, veltrane::DialogType::Error);
            out.push_back(report.text);
        }
        return out;
    }

    // Closed means more than a shut file: the path is emptied and the header is back to zeros, so
    // nothing of the former package can be taken for current.
    void expectClosed() const
    {
        EXPECT_FALSE(m_reader.PakIsOpen());
        EXPECT_TRUE(m_reader.PakPath().empty());
        const auto& header = m_reader.PakHeader();
        EXPECT_EQ(header.DirectoryOffset, 0);
        EXPECT_EQ(header.DirectoryLength, 0);
        EXPECT_EQ(header.Magic, (std::array<char, 4>{}));
    }

    // The position tells whether the package was touched after opening. Opening reads the 12 bytes
    // of the header (magic, directory offset and length, four each), so 12 means that nothing was
    // read since.
    std::int32_t packagePosition() { return FileStreaming::FileStreamPosition(m_reader.PackageStream()); }

    imagebuilders::TempDir m_dir;
    PAK_format::PackageReader m_reader; // closed before its folder goes
    veltrane::CapturingReportSink m_sink;
    // The guard goes before the sink it points to, as members are destroyed in reverse order.
    veltrane::ScopedReportSink m_guard{m_sink};
};

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------- opening

TEST_F(PakReader, opensAPackageAndKeepsItsHeaderAndPath)
{
    PakWriter writer;
    writer.add(kSortUp, packagetest::bitmapFile(Qt::red));
    ASSERT_TRUE(open(writer));
    EXPECT_TRUE(m_reader.PakIsOpen());
    EXPECT_EQ(m_reader.PakPath(), m_dir.file("newpak1.pak"));
    EXPECT_EQ(m_reader.PakHeader().DirectoryOffset, writer.directoryStart());
    // One entry of 64 bytes.
    EXPECT_EQ(m_reader.PakHeader().DirectoryLength, 64);
    EXPECT_TRUE(m_sink.reports.empty());
    m_reader.PakClose();
    expectClosed();
}

TEST_F(PakReader, lowerCaseMagicIsRefusedAndLeavesTheReaderClosed)
{
    // Only the case of the magic differs from a valid package, so the comparison must be exact.
    // The file was already open by then and has to be closed again.
    EXPECT_FALSE(open(PakWriter().magic("pack")));
    EXPECT_EQ(texts(), Strings{pakReport(3, "Invalid 'PACK' file format")});
    expectClosed();
}

TEST_F(PakReader, missingPackageIsNamedWithoutItsFolder)
{
    EXPECT_FALSE(m_reader.PakOpen(m_dir.file("newpak1.pak")));
    EXPECT_EQ(texts(), Strings{pakReport(2, "File 'newpak1.pak' not found")});
    expectClosed();
}

TEST_F(PakReader, aFolderIsNotAPackage)
{
    // The path exists but is no regular file, and the report is the same as for a missing one.
    std::filesystem::create_directories(m_dir.file("newpak1.pak"));
    EXPECT_FALSE(m_reader.PakOpen(m_dir.file("newpak1.pak")));
    EXPECT_EQ(texts(), Strings{pakReport(2, "File 'newpak1.pak' not found")});
    expectClosed();
}

TEST_F(PakReader, packageShorterThanItsHeaderFailsWithAReadError)
{
    // One byte short of the 12-byte header. The single report is the stream's; the package reader
    // adds none of its own.
    EXPECT_FALSE(open(cut(PakWriter().bytes(), 11)));
    EXPECT_EQ(texts(), Strings{kStreamRead});
    expectClosed();
}

// A second open must not keep the first package's file open behind the reader's back.
TEST_F(PakReader, openingAnotherPackageLetsTheFirstGo)
{
    PakWriter first;
    first.add("first.bmp", packagetest::bitmapFile(Qt::red));
    ASSERT_TRUE(open(first));
    // The count is taken with the first package open. The second open has to close one file and
    // open another, so the number stays the same.
    const int descriptors = testsupport::openDescriptorCount();
    PakWriter second;
    second.add("second.bmp", packagetest::bitmapFile(Qt::green));
    // A different file name is used because open() would overwrite the package that is still in
    // use.
    ASSERT_TRUE(m_reader.PakOpen(writeFile("other.pak", second.bytes())));
    // A negative count means that descriptors cannot be counted on this platform; the lookups
    // below still show which package is in use.
    if (descriptors >= 0) {
        EXPECT_EQ(testsupport::openDescriptorCount(), descriptors);
    }
    PAK_format::TPackageEntry entry;
    EXPECT_TRUE(m_reader.PakFindEntry("second.bmp", entry));
    EXPECT_FALSE(m_reader.PakFindEntry("first.bmp", entry));
}

// Each reader has a package of its own: opening, reading and closing one leaves the other open
// where it was, with its own entries, loose files and header.
TEST_F(PakReader, twoReadersKeepTheirOwnPackages)
{
    ASSERT_TRUE(open(PakWriter().add("first.bmp", packagetest::bitmapFile(Qt::red))));
    const std::string other = writeFile("other/newpak1.pak", PakWriter()
                                                                 .add("second.bmp", packagetest::bitmapFile(Qt::green))
                                                                 .add("third.bmp", packagetest::bitmapFile(Qt::blue))
                                                                 .bytes());
    // The loose picture lies beside the second package only, and neither directory has an entry of
    // that name, so only the reader of that folder may find it.
    writeFile("other/" + kSortUp, packagetest::bitmapFile(Qt::green));
    PAK_format::PackageReader second;
    ASSERT_TRUE(second.PakOpen(other));
    EXPECT_EQ(second.PakHeader().DirectoryLength, 128);
    EXPECT_EQ(m_reader.PakHeader().DirectoryLength, 64);

    PAK_format::TPackageEntry entry;
    EXPECT_TRUE(second.PakFindEntry("second.bmp", entry));
    EXPECT_FALSE(second.PakFindEntry("first.bmp", entry));
    QImage image;
    EXPECT_TRUE(PAK_format::LoadPackageBitmap(second, kSortUp, image)) << "the loose file beside the second package";
    EXPECT_FALSE(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image));
    // Closing the second reader comes before the last checks on the first, which must not notice
    // it.
    second.PakClose();

    EXPECT_TRUE(m_reader.PakIsOpen());
    EXPECT_EQ(m_reader.PakPath(), m_dir.file("newpak1.pak"));
    ASSERT_TRUE(PAK_format::LoadPackageBitmap(m_reader, "first.bmp", image));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    // The failed lookup of "first.bmp" in the second package left no report: PakFindEntry is
    // silent about a missing name, and the report comes from LoadPackageBitmap.
    EXPECT_EQ(texts(), Strings{notInPackage(kSortUp)});
}

// A reader that goes while its package is open lets the file go with it.
TEST_F(PakReader, aReaderThatGoesClosesItsPackage)
{
    const std::string path =
        writeFile("newpak1.pak", PakWriter().add(kSortUp, packagetest::bitmapFile(Qt::red)).bytes());
    // Counted before the reader exists, so that the end of the block must bring back exactly this
    // number without a call to PakClose.
    const int descriptors = testsupport::openDescriptorCount();
    if (descriptors < 0)
        GTEST_SKIP() << "open descriptors cannot be counted here";
    {
        PAK_format::PackageReader reader;
        ASSERT_TRUE(reader.PakOpen(path));
        EXPECT_EQ(testsupport::openDescriptorCount(), descriptors + 1);
    }
    EXPECT_EQ(testsupport::openDescriptorCount(), descriptors);
}

// ---------------------------------------------------------------- the directory walk

TEST_F(PakReader, emptyDirectoryOpensAndLoadsReportNotFoundWithoutReadingIt)
{
    ASSERT_TRUE(open(PakWriter()));
    QImage image;
    EXPECT_FALSE(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image));
    EXPECT_EQ(texts(), Strings{notInPackage(kSortUp)});
    // Position 12 is right behind the header. A walk that read an entry despite the length of zero
    // would have moved it.
    EXPECT_EQ(packagePosition(), 12) << "the directory was read";
    EXPECT_TRUE(m_reader.PakIsOpen());
}

// remainder and bytesAfter together say how much of the third entry is really in the file, while
// remainder alone says how much of it the directory length admits to.
struct WalkCase {
    const char* label;
    int remainder;  // bytes of the directory beyond the whole entries
    int bytesAfter; // bytes of the file after the directory's end
    bool found;
    bool failedRead; // the walk ran past the end of the file
};

// GoogleTest finds this by the argument's type and shows the label in its messages in place of the
// raw bytes of the struct.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.label; }

class PakWalk : public PakReader, public ::testing::WithParamInterface<WalkCase> {};

// Two whole entries, then the wanted one as the remainder (or just past the directory).
TEST_P(PakWalk, examinesEntriesWhileTheNameFieldFits)
{
    const WalkCase& c = GetParam();
    PakWriter writer;
    writer.add("one.bmp", packagetest::bitmapFile(Qt::blue));
    writer.add("two.bmp", packagetest::bitmapFile(Qt::blue));
    // The picture is stored without an entry; its offset goes into an entry built by hand, which
    // can then be cut anywhere.
    const std::int32_t wanted = writer.store(packagetest::bitmapFile(Qt::red));
    Bytes last = packagetest::entryBytes(packagetest::nameField(kSortUp), wanted, 0);
    // The length in the header is set apart from what is written: a remainder of 60 gives 188,
    // although a third whole entry would need 192.
    writer.directoryLength(2 * 64 + c.remainder);
    // With 60 + 4 the whole entry is there, though its last 4 bytes lie outside the directory.
    // With 60 + 0 the file ends after 60 of its 64 bytes.
    Bytes tail = cut(last, static_cast<std::size_t>(std::min(64, c.remainder + c.bytesAfter)));
    writer.afterDirectory(tail);
    if (c.remainder + c.bytesAfter > 64)
        writer.afterDirectory(Bytes(static_cast<std::size_t>(c.remainder + c.bytesAfter - 64), 0));
    ASSERT_TRUE(open(writer));

    QImage image;
    EXPECT_EQ(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image), c.found);
    if (c.found) {
        EXPECT_TRUE(m_sink.reports.empty());
        // The two regular entries are blue, so red proves that the picture came from the third
        // one.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    } else if (c.failedRead) {
        // The failed read closes the package and is reported first; the loader then adds its own
        // report, as the lookup came back empty.
        EXPECT_EQ(texts(), (Strings{kStreamRead, notInPackage(kSortUp)}));
        expectClosed();
        // Once closed, later lookups fail quietly.
        m_sink.reports.clear();
        PAK_format::TPackageEntry entry;
        // "one.bmp" was in the directory, so the failure is due to the closed reader alone.
        EXPECT_FALSE(m_reader.PakFindEntry("one.bmp", entry));
        EXPECT_TRUE(m_sink.reports.empty());
    } else {
        EXPECT_EQ(texts(), Strings{notInPackage(kSortUp)});
        EXPECT_TRUE(m_reader.PakIsOpen());
    }
}

// The name field takes 56 of an entry's 64 bytes, and that is the limit: with 56 or more bytes
// left the walk reads one more whole entry, even beyond the directory's end. With 55 it stops,
// although the complete entry is in the file.
INSTANTIATE_TEST_SUITE_P(
    DirectoryLengths, PakWalk,
    ::testing::Values(WalkCase{"wholeEntriesOnly_entryJustPastTheDirectoryIsIgnored", 0, 64, false, false},
                      WalkCase{"remainder60_readsOneMoreWholeEntry", 60, 4, true, false},
                      WalkCase{"remainder56_readsOneMoreWholeEntry", 56, 8, true, false},
                      WalkCase{"remainder60_fileEndsThere_readFailsAndCloses", 60, 0, false, true},
                      WalkCase{"remainder55_isIgnored", 55, 9, false, false},
                      WalkCase{"remainder40_isIgnored", 40, 24, false, false}),
    [](const ::testing::TestParamInfo<WalkCase>& param) { return std::string(param.param.label); });

TEST_F(PakReader, firstOfTwoEntriesWithTheSameNameWins)
{
    PakWriter writer;
    writer.add(kSortUp, packagetest::bitmapFile(Qt::red));
    // The same name again with another colour, so the colour of the loaded picture tells which
    // entry was taken.
    writer.add(kSortUp, packagetest::bitmapFile(Qt::green));
    ASSERT_TRUE(open(writer));
    QImage image;
    ASSERT_TRUE(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(PakReader, namesAreCaseSensitive)
{
    PakWriter writer;
    writer.add(kSortUp, packagetest::bitmapFile(Qt::red));
    ASSERT_TRUE(open(writer));
    QImage image;
    // Only the first letter differs from the stored name. The name is repeated in the report as it
    // was asked for.
    EXPECT_FALSE(PAK_format::LoadPackageBitmap(m_reader, "glyphs/c16/SortUp.bmp", image));
    EXPECT_EQ(texts(), Strings{notInPackage("glyphs/c16/SortUp.bmp")});
}

TEST_F(PakReader, everyLookupWalksTheDirectoryAgain)
{
    PakWriter writer;
    writer.add("one.bmp", packagetest::bitmapFile(Qt::blue));
    writer.add("two.bmp", packagetest::bitmapFile(Qt::blue));
    ASSERT_TRUE(open(writer));
    PAK_format::TPackageEntry entry;
    for (int round = 0; round < 2; ++round) {
        // Moving to the start of the file by hand rules out that the position checked below is
        // left over from the round before.
        ASSERT_TRUE(FileStreaming::SeekFileStream(m_reader.PackageStream(), 0));
        ASSERT_TRUE(m_reader.PakFindEntry("two.bmp", entry));
        // "two.bmp" is the second entry, so the walk ends two entries, 2 * 64 = 128 bytes, into
        // the directory.
        EXPECT_EQ(packagePosition(), writer.directoryStart() + 128) << "round " << round;
    }
    EXPECT_EQ(std::string(entry.EntryName.data()), "two.bmp");
    EXPECT_EQ(entry.ResourceSize, static_cast<std::int32_t>(packagetest::bitmapFile(Qt::blue).size()));
}

TEST_F(PakReader, fieldWithoutNulIsNeverFound)
{
    // 56 characters fill the name field to its last byte and leave no room for the NUL that ends a
    // name.
    const std::string full(56, 'A');
    PakWriter writer;
    writer.entry(packagetest::nameField(full), writer.store(packagetest::bitmapFile(Qt::red)), 0);
    ASSERT_TRUE(open(writer));
    PAK_format::TPackageEntry entry;
    // None of the three ways to read such a field may match: as the full 56 characters, as an
    // empty name, or cut to the 55 that would leave room for a NUL.
    EXPECT_FALSE(m_reader.PakFindEntry(full, entry));
    EXPECT_FALSE(m_reader.PakFindEntry("", entry));
    EXPECT_FALSE(m_reader.PakFindEntry(std::string(55, 'A'), entry));
    EXPECT_TRUE(m_sink.reports.empty()) << "56 characters are not too long";
}

TEST_F(PakReader, emptyNameFieldIsNeverFound)
{
    PakWriter writer;
    // The field is all NUL and so equals the empty name asked for below; a plain comparison would
    // find it.
    writer.add("", packagetest::bitmapFile(Qt::red));
    ASSERT_TRUE(open(writer));
    PAK_format::TPackageEntry entry;
    EXPECT_FALSE(m_reader.PakFindEntry("", entry));
}

// The tested name is built from length, so reports holds only message numbers as text, in the
// expected order: "1" for too long, "4" for not found. An empty list means that the picture loads.
struct LengthCase {
    const char* label;
    int length;
    bool storedInPackage;
    Strings reports; // with NAME standing for the name
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.label; }

class PakNameLength : public PakReader, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(PakNameLength, onlyNamesOfUpTo56CharactersAreLookedUp)
{
    const LengthCase& c = GetParam();
    // "Glyphs/" and ".bmp" take 11 characters, so a length of 55 gets 44 times x. A length below
    // 11 would wrap around in the cast.
    const std::string name = "Glyphs/" + std::string(static_cast<std::size_t>(c.length - 11), 'x') + ".bmp";
    ASSERT_EQ(name.size(), static_cast<std::size_t>(c.length));
    PakWriter writer;
    writer.add("other.bmp", packagetest::bitmapFile(Qt::blue));
    if (c.storedInPackage)
        writer.add(name, packagetest::bitmapFile(Qt::red));
    ASSERT_TRUE(open(writer));
    QImage image;
    EXPECT_EQ(PAK_format::LoadPackageBitmap(m_reader, name, image), c.reports.empty());
    Strings expected;
    // The numbers become full texts only here, where the name is known; any number other than "1"
    // is taken as not found.
    for (const std::string& report : c.reports)
        expected.push_back(report == "1" ? pakReport(1, "Filename '" + name + "' is too long") : notInPackage(name));
    EXPECT_EQ(texts(), expected);
}

// 55 characters and a NUL just fill the field. A name of 56 is still looked up but cannot match,
// so it is only not found. From 57 on the length is reported first, and the loader's not found
// follows.
INSTANTIATE_TEST_SUITE_P(Lengths, PakNameLength,
                         ::testing::Values(LengthCase{"stored55", 55, true, {}},
                                           LengthCase{"absent56_notTooLong", 56, false, {"4"}},
                                           LengthCase{"absent57_tooLongThenNotFound", 57, false, {"1", "4"}},
                                           LengthCase{"absent60_tooLongThenNotFound", 60, false, {"1", "4"}}),
                         [](const ::testing::TestParamInfo<LengthCase>& param) {
                             return std::string(param.param.label);
                         });

// ---------------------------------------------------------------- loose files

TEST_F(PakReader, looseFileReplacesThePackedOneWithoutReadingThePackage)
{
    PakWriter writer;
    writer.add(kSortUp, packagetest::bitmapFile(Qt::red));
    ASSERT_TRUE(open(writer));
    // The file is written after the package was opened, so the search for loose files has to
    // happen at each load, not once at opening.
    writeFile(kSortUp, packagetest::bitmapFile(Qt::green));
    QImage image;
    ASSERT_TRUE(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(packagePosition(), 12) << "the package was read for a loose file";
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(PakReader, resolveLooseFileGivesTheFullPathBesideThePackage)
{
    ASSERT_TRUE(open(PakWriter()));
    writeFile(kSortUp, packagetest::bitmapFile(Qt::green));
    std::string name = kSortUp;
    // On success the name passed in is replaced by the full path; on failure it stays as it was,
    // which the second half checks, and neither case is reported.
    ASSERT_TRUE(m_reader.ResolveLooseFile(name));
    EXPECT_EQ(name, m_dir.file(kSortUp));
    std::string missing = "Glyphs/c16/SortDown.bmp";
    EXPECT_FALSE(m_reader.ResolveLooseFile(missing));
    EXPECT_EQ(missing, "Glyphs/c16/SortDown.bmp");
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(PakReader, looseFolderDoesNotCountAndThePackedCopyIsUsed)
{
    PakWriter writer;
    writer.add(kSortUp, packagetest::bitmapFile(Qt::red));
    ASSERT_TRUE(open(writer));
    // A folder bears the picture's name, so a test for mere existence would choose it over the
    // packed copy.
    std::filesystem::create_directories(m_dir.file(kSortUp));
    QImage image;
    ASSERT_TRUE(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(PakReader, longLooseNameLoadsWithoutALengthMessage)
{
    ASSERT_TRUE(open(PakWriter().add("other.bmp", packagetest::bitmapFile(Qt::blue))));
    // 7 + 49 + 4 = 60 characters, over the limit of 56 for packed names. The loose file must be
    // found before that limit is applied, or a report would appear.
    const std::string name = "Glyphs/" + std::string(49, 'y') + ".bmp";
    ASSERT_EQ(name.size(), 60u);
    writeFile(name, packagetest::bitmapFile(Qt::green));
    QImage image;
    ASSERT_TRUE(PAK_format::LoadPackageBitmap(m_reader, name, image));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(PakReader, looseFileShorterThanItsHeadersFailsWithoutAReport)
{
    ASSERT_TRUE(open(PakWriter().add(kSortUp, packagetest::bitmapFile(Qt::red))));
    const Bytes whole = packagetest::bitmapFile(Qt::green);
    // One byte short of the whole, then the 14-byte file header with 6 bytes of the next one, then
    // less than the file header. Each of these must end in false, not in an exception.
    for (std::size_t length : {whole.size() - 1, std::size_t{20}, std::size_t{5}}) {
        writeFile(kSortUp, cut(whole, length));
        QImage image;
        EXPECT_FALSE(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image)) << length;
        EXPECT_TRUE(image.isNull());
    }
    EXPECT_TRUE(m_sink.reports.empty());
    EXPECT_TRUE(m_reader.PakIsOpen());
}

TEST_F(PakReader, looseFileThatIsNoPictureThrows)
{
    ASSERT_TRUE(open(PakWriter()));
    writeFile(kSortUp, Bytes(100, 'x'));
    const int descriptors = testsupport::openDescriptorCount();
    QImage image;
    // Loose data that is long enough to read but cannot be decoded throws, unlike the cut files
    // above, which only return false.
    EXPECT_THROW(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image), PAK_format::PictureDecodeError);
    if (descriptors >= 0) {
        // The exception leaves the loader while the loose file is open, so the stream has to be
        // closed on that way out as well.
        EXPECT_EQ(testsupport::openDescriptorCount(), descriptors) << "the loose stream was left open";
    }
    EXPECT_TRUE(m_sink.reports.empty());
}

// ---------------------------------------------------------------- packed pictures

TEST_F(PakReader, offsetPastTheEndFailsTheSeekAndClosesThePackage)
{
    PakWriter writer;
    // The entry itself is sound and is found; only the offset in it points far beyond the end of
    // this small file.
    writer.entry(packagetest::nameField(kSortUp), 100000, 10);
    ASSERT_TRUE(open(writer));
    QImage image;
    EXPECT_FALSE(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image));
    // The stream's report stands alone here: the name was found, so no "not found" follows, unlike
    // with a wrong directory offset.
    EXPECT_EQ(texts(), Strings{kStreamOffset});
    expectClosed();
}

TEST_F(PakReader, directoryOffsetPastTheEndFailsTheSeekThenNotFound)
{
    // The seek to the directory fails before any entry is read. To the loader this is a name not
    // found, hence the second report although the entry is in the file.
    ASSERT_TRUE(open(PakWriter().add(kSortUp, packagetest::bitmapFile(Qt::red)).directoryOffset(5000)));
    QImage image;
    EXPECT_FALSE(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image));
    EXPECT_EQ(texts(), (Strings{kStreamOffset, notInPackage(kSortUp)}));
    expectClosed();
}

// A damaged header near 2^31 must not overflow the bounds of the walk.
TEST_F(PakReader, hugeDirectoryFieldsDoNotOverflowTheWalk)
{
    // Each field fits a signed 32-bit number, but their sum, 4294967264, does not, and neither
    // does the offset plus one entry of 64. The end of the walk has to be worked out in a wider
    // type.
    ASSERT_TRUE(open(PakWriter().directoryOffset(0x7FFFFFF0).directoryLength(0x7FFFFFF0)));
    PAK_format::TPackageEntry entry;
    EXPECT_FALSE(m_reader.PakFindEntry(kSortUp, entry));
    // Only the seek is reported, because PakFindEntry is called directly and not through a loader.
    EXPECT_EQ(texts(), Strings{kStreamOffset});
    expectClosed();
}

TEST_F(PakReader, pictureLengthComesFromItsOwnHeaderNotFromResourceSize)
{
    PakWriter writer;
    const Bytes picture = packagetest::bitmapFile(Qt::red, 16, 16);
    // The entry claims 3 bytes, far fewer than the picture has; a loader that went by it could not
    // decode anything.
    writer.entry(packagetest::nameField(kSortUp), writer.store(picture), 3);
    ASSERT_TRUE(open(writer));
    QImage image;
    ASSERT_TRUE(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image));
    EXPECT_EQ(image.size(), QSize(16, 16));
    // The picture is the first thing stored, right behind the 12-byte header, so reading has to
    // stop exactly at 12 plus its size.
    EXPECT_EQ(packagePosition(), 12 + static_cast<std::int32_t>(picture.size())) << "read past the picture";
}

TEST_F(PakReader, packedBitmapCutShortByTheEndOfThePackageThrows)
{
    PakWriter writer;
    const Bytes picture = packagetest::bitmapFile(Qt::red);
    writer.add("other.bmp", packagetest::bitmapFile(Qt::blue));
    // The directory first, the picture last and cut short by the end of the file.
    const Bytes directory = packagetest::entryBytes(packagetest::nameField(kSortUp), 12 + 64, 0);
    Bytes bytes{'P', 'A', 'C', 'K'};
    packagetest::putU32(bytes, 12);
    packagetest::putU32(bytes, 64);
    bytes.insert(bytes.end(), directory.begin(), directory.end());
    // The last 10 bytes are left out, so the file ends inside the picture and the read comes back
    // short.
    bytes.insert(bytes.end(), picture.begin(), picture.end() - 10);
    ASSERT_TRUE(open(bytes));
    QImage image;
    // A packed picture cut short throws, while a loose one cut short returns false without a
    // report.
    EXPECT_THROW(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image), PAK_format::PictureDecodeError);
    EXPECT_TRUE(m_sink.reports.empty());
    EXPECT_TRUE(m_reader.PakIsOpen()) << "the package stays open after a decoder error";
}

TEST_F(PakReader, packedDataThatIsNoBitmapThrows)
{
    PakWriter writer;
    writer.add(kSortUp, Bytes(64, 'x'));
    ASSERT_TRUE(open(writer));
    QImage image;
    // The entry is found and the data can be reached, so the fault lies in the content: it ends in
    // an exception, not in a report.
    EXPECT_THROW(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image), PAK_format::PictureDecodeError);
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(PakReader, bitmapWhoseSizeFieldLiesThrows)
{
    Bytes picture = packagetest::bitmapFile(Qt::red);
    picture[2] = 20; // bfSize 20: the file header and a scrap of the info header
    // The size field is four bytes long, lowest first, so the upper three must be zero for the
    // value to be exactly 20. The rest of the picture stays in the package, yet only the stated
    // length counts.
    picture[3] = picture[4] = picture[5] = 0;
    ASSERT_TRUE(open(PakWriter().add(kSortUp, picture)));
    QImage image;
    EXPECT_THROW(PAK_format::LoadPackageBitmap(m_reader, kSortUp, image), PAK_format::PictureDecodeError);
}

TEST_F(PakReader, iconLoadsEveryImageOfItsFile)
{
    PakWriter writer;
    writer.add("Icons/TRDdisk5.ico", packagetest::iconFile(Qt::blue, {32, 16}));
    ASSERT_TRUE(open(writer));
    QIcon icon;
    ASSERT_TRUE(PAK_format::LoadPackageIcon(m_reader, "Icons/TRDdisk5.ico", icon));
    const auto sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    // The centre pixel is taken from the 16 x 16 image, which comes second in the file, so the
    // image data behind the first one must have been read as well.
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(PakReader, iconCutShortThrowsAndAMissingOneIsReported)
{
    const Bytes icon = packagetest::iconFile(Qt::blue, {32, 16});
    Bytes bytes{'P', 'A', 'C', 'K'};
    packagetest::putU32(bytes, 12);
    packagetest::putU32(bytes, 64);
    // As with the cut bitmap, the icon starts at 12 + 64 = 76, behind the header and the only
    // entry.
    const Bytes directory = packagetest::entryBytes(packagetest::nameField("Icons/TAPtape.ico"), 12 + 64, 0);
    bytes.insert(bytes.end(), directory.begin(), directory.end());
    // A single byte is missing at the very end, so only a loader that checks the last image in
    // full will notice.
    bytes.insert(bytes.end(), icon.begin(), icon.end() - 1);
    ASSERT_TRUE(open(bytes));
    QIcon loaded;
    EXPECT_THROW(PAK_format::LoadPackageIcon(m_reader, "Icons/TAPtape.ico", loaded), PAK_format::PictureDecodeError);
    EXPECT_TRUE(m_sink.reports.empty());
    // This lookup runs on the same reader after the exception, and its ordinary "not found" shows
    // that the package is still open and usable.
    EXPECT_FALSE(PAK_format::LoadPackageIcon(m_reader, "Icons/SPCtape.ico", loaded));
    EXPECT_EQ(texts(), Strings{notInPackage("Icons/SPCtape.ico")});
}

TEST_F(PakReader, looseIconCutShortFailsWithoutAReport)
{
    ASSERT_TRUE(open(PakWriter()));
    const Bytes icon = packagetest::iconFile(Qt::blue, {32, 16});
    // The same cut as in the packed case, but in a loose file, where it gives false and leaves the
    // icon null instead of throwing.
    writeFile("Icons/TAPtape.ico", cut(icon, icon.size() - 1));
    QIcon loaded;
    EXPECT_FALSE(PAK_format::LoadPackageIcon(m_reader, "Icons/TAPtape.ico", loaded));
    EXPECT_TRUE(loaded.isNull());
    EXPECT_TRUE(m_sink.reports.empty());
}

// The reporter is called directly, without a package, so this test sets up its own sink and guard
// instead of using the fixture.
TEST(PakReporter, causesOfTheTable)
{
    veltrane::CapturingReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    // A quote inside the argument comes out doubled, as the expected text it''s shows.
    PAK_format::ReportUnitError(1, "it's", veltrane::DialogType::Error);
    PAK_format::ReportUnitError(5, "", veltrane::DialogType::Error);
    PAK_format::ReportUnitError(6, "", veltrane::DialogType::Error);
    // Number 7 has no fixed cause, so the text passed in becomes the cause itself; 5 and 6 bring
    // their own and are given an empty one.
    PAK_format::ReportUnitError(7, "other", veltrane::DialogType::Error);
    ASSERT_EQ(sink.reports.size(), 4u);
    EXPECT_EQ(sink.reports[0].text, pakReport(1, "Filename 'it''s' is too long"));
    EXPECT_EQ(sink.reports[1].text, pakReport(5, "Out of memory during FileStream reading"));
    EXPECT_EQ(sink.reports[2].text, pakReport(6, "PAK file must be assigned first"));
    EXPECT_EQ(sink.reports[3].text, pakReport(7, "other"));
}

} // namespace
