// Images inside archives, made in the test by libarchive's writer: what LoadImageFile reads of
// them, the reports of the damaged ones, and the re-read of a member.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Archive.h"
#include "ArchiveWriter.h"
#include "ContentReader.h"
#include "ImageSource.h"
#include "MediaTestSupport.h"
#include "MemberName.h"

using namespace mediatest;
using testsupport::ArchiveEntry;
using testsupport::ArchiveFormat;
using testsupport::makeArchive;

namespace {

// With an empty text this gives the fixed part of a message. Several tests drop its last character
// and compare the rest as a prefix, where the detail that follows is not fixed by the test.
std::string archiveReport(std::uint16_t id, std::string_view text = {})
{
    return veltrane::formatUnitReport(Archive::Reporter, id, text);
}

// Each file becomes a header block and a data block, so the tape has four blocks, and block 1 is
// the 300 bytes of "Dizzy". The tests that read a block again rely on that index.
Bytes smallTape() { return imagebuilders::TapeBuilder().file("Dizzy", 300).file("Level2", 40).tap(); }

Bytes smallDisk() { return imagebuilders::DiskImageBuilder().addFileData("boot", 'B', 10, 10, Bytes(10, 0x41)).trd(); }

class ArchiveTest : public MediaTest {
protected:
    // Writes the archive anew under the given name and loads it into m_media. An empty `member`
    // asks for the archive as a whole, which has to hold a single image; otherwise the two names
    // are joined into the name of one member.
    zxMedia::LoadResult loadArchive(const std::string& name, const Bytes& bytes, const std::string& member = {})
    {
        const std::string path = m_dir.write(name, bytes);
        // Several tests load in a loop, and without this a field that one load leaves unset could
        // still show the value of the load before.
        m_media.reset();
        if (member.empty())
            return zxMedia::LoadImageFile(path, m_media);
        return zxMedia::LoadImageFile(zxMedia::ArchiveMemberName(path, member), m_media);
    }

    // The same image loaded bare, to compare with.
    zxMedia::MediaState loadBare(const std::string& name, const Bytes& bytes)
    {
        zxMedia::MediaState bare;
        // Takes the reports of the bare load, so they do not mix with those that the test
        // compares. It is declared before its guard and therefore outlives it: the guard lets go
        // of the sink while the sink still exists.
        veltrane::CapturingReportSink quiet;
        veltrane::ScopedReportSink guard(quiet);
        EXPECT_EQ(zxMedia::LoadImageFile(m_dir.write(name, bytes), bare), zxMedia::LoadResult::Loaded);
        return bare;
    }
};

TEST_F(ArchiveTest, OneMemberLoadsAsTheBareImageWithTheArchivesFacts)
{
    const Bytes tape = smallTape();
    for (ArchiveFormat format : {ArchiveFormat::Zip, ArchiveFormat::SevenZip, ArchiveFormat::Tar, ArchiveFormat::TarGz,
                                 ArchiveFormat::TarBz2, ArchiveFormat::TarXz}) {
        SCOPED_TRACE(static_cast<int>(format));
        // The extension has to fit the format that was written. The capital letters of "game.TGZ"
        // check that case does not matter.
        const char* name = format == ArchiveFormat::Zip        ? "game.zip"
                           : format == ArchiveFormat::SevenZip ? "game.7z"
                           : format == ArchiveFormat::Tar      ? "game.tar"
                           : format == ArchiveFormat::TarGz    ? "game.TGZ"
                           : format == ArchiveFormat::TarBz2   ? "game.tar.bz2"
                                                               : "game.tar.xz";
        ASSERT_EQ(loadArchive(name, makeArchive(format, {{"Dizzy.tap", tape}})), zxMedia::LoadResult::Loaded);
        EXPECT_EQ(reports(), Expected{});
        const zxMedia::MediaState bare = loadBare("Dizzy.tap", tape);
        EXPECT_EQ(info().Format, zxMedia::MediaFormat::Tap);
        // Stops the test when the counts differ, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(blocks().size(), bare.TapeBlocks.size());
        for (std::size_t i = 0; i < blocks().size(); ++i)
            expectSameTapeBlock(blocks()[i], bare.TapeBlocks[i]);
        // FileName and ArchiveSize describe the file on disk, while FileSize and Member.Size
        // describe the image inside it.
        EXPECT_EQ(m_media.FileInfo.FileName, m_dir.file(name));
        EXPECT_EQ(m_media.FileInfo.FileSize, static_cast<std::int32_t>(tape.size())) << "the image's own size";
        EXPECT_TRUE(m_media.Member.InArchive);
        EXPECT_EQ(m_media.Member.Name, "Dizzy.tap");
        EXPECT_EQ(m_media.Member.Size, static_cast<std::int64_t>(tape.size()));
        EXPECT_EQ(m_media.Member.ArchiveSize, static_cast<std::int64_t>(std::filesystem::file_size(m_dir.file(name))));
        // A zip compresses each member for itself, so the packed size lies between 0 and the
        // tape's size. A plain tar stores the bytes as they are, so both sizes are equal. A
        // compressed tar packs headers and data as one stream, which leaves no packed size of a
        // single member to compare.
        if (format == ArchiveFormat::Zip) {
            EXPECT_GT(m_media.Member.PackedSize, 0);
            EXPECT_LT(m_media.Member.PackedSize, static_cast<std::int64_t>(tape.size()));
        } else if (format == ArchiveFormat::Tar) {
            EXPECT_EQ(m_media.Member.PackedSize, static_cast<std::int64_t>(tape.size()));
        }
    }
}

TEST_F(ArchiveTest, ASingleCompressedImageIsNamedByTheFileWithoutTheCompressorsExtension)
{
    const Bytes tape = smallTape();
    for (auto [format, name] :
         {std::pair{ArchiveFormat::Gz, "game.tap.gz"}, std::pair{ArchiveFormat::Bz2, "GAME.TAP.BZ2"},
          std::pair{ArchiveFormat::Xz, "game.tap.xz"}}) {
        SCOPED_TRACE(name);
        // The entry's name is "ignored" to show that it plays no part: the member is named after
        // the file.
        ASSERT_EQ(loadArchive(name, makeArchive(format, {{"ignored", tape}})), zxMedia::LoadResult::Loaded);
        EXPECT_EQ(info().Format, zxMedia::MediaFormat::Tap);
        EXPECT_EQ(blocks().size(), 4u);
        // The first eight characters, which drops ".gz", ".bz2" or ".xz" alike: "GAME.TAP.BZ2"
        // gives "GAME.TAP", with its case kept.
        EXPECT_EQ(m_media.Member.Name, std::string(name).substr(0, 8));
        // The file holds one compressed stream and nothing else, so its whole size counts as the
        // packed size.
        EXPECT_EQ(m_media.Member.PackedSize, static_cast<std::int64_t>(std::filesystem::file_size(m_dir.file(name))));
    }
    // Without an extension under the compressor's, the image is an FDI disk, as a file would be.
    ASSERT_EQ(loadArchive("disk.gz", makeArchive(ArchiveFormat::Gz, {{"x", imagebuilders::DiskImageBuilder().fdi()}})),
              zxMedia::LoadResult::Loaded);
    EXPECT_EQ(info().Format, zxMedia::MediaFormat::Fdi);
}

TEST_F(ArchiveTest, ManyMembersInFoldersAreListedInOrderAndOnlyTheImagesCount)
{
    // Seven entries, three of them images: the folder, the text, the picture and the inner zip do
    // not count. "Disks" stands after "Games" on purpose, because a sorted list would turn the two
    // round.
    const Bytes bytes = makeArchive(
        ArchiveFormat::Zip,
        {{"Games/", {}, true},
         {"Games/Dizzy.tzx", imagebuilders::TzxBuilder().tape(imagebuilders::TapeBuilder().file("Dizzy", 20)).tzx()},
         {"Games/readme.txt", Bytes{'h', 'i'}},
         {"Games/inlay.jpg", Bytes(100, 1)},
         {"Disks/work.trd", smallDisk()},
         {"Disks/noextension", imagebuilders::DiskImageBuilder().fdi()},
         {"Nested/more.zip", makeArchive(ArchiveFormat::Zip, {{"a.tap", smallTape()}})}});
    const std::string path = m_dir.write("set.zip", bytes);
    std::vector<zxMedia::ArchiveImage> images;
    ASSERT_TRUE(zxMedia::ListArchiveImages(path, images));
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].name, "Games/Dizzy.tzx");
    EXPECT_EQ(images[0].format->format, zxMedia::MediaFormat::Tzx);
    EXPECT_EQ(images[1].name, "Disks/work.trd");
    // The size as unpacked, known from the listing before the image is loaded.
    EXPECT_EQ(images[1].size, static_cast<std::int64_t>(smallDisk().size()));
    EXPECT_EQ(images[2].name, "Disks/noextension");
    EXPECT_EQ(images[2].format->format, zxMedia::MediaFormat::Fdi);
    // The archive inside is listed as such, in a warning, and not opened.
    EXPECT_EQ(reports(), warning(archiveReport(Archive::msgNestedArchive, "Nested/more.zip")));

    m_sink.reports.clear();
    // With three images and no member named there is no choice to make, so nothing is loaded. The
    // listing's warning comes first, then the error with the number of images.
    EXPECT_EQ(loadArchive("set.zip", bytes), zxMedia::LoadResult::OpenFailed);
    EXPECT_EQ(reports(), (Expected{{DialogType::Warning, archiveReport(Archive::msgNestedArchive, "Nested/more.zip")},
                                   {DialogType::Error, archiveReport(Archive::msgSeveralImages, "3")}}));
    m_sink.reports.clear();
    // Naming the member settles the choice, and the warning about the inner archive is not
    // repeated.
    ASSERT_EQ(loadArchive("set.zip", bytes, "Disks/work.trd"), zxMedia::LoadResult::Loaded);
    EXPECT_EQ(reports(), Expected{});
    EXPECT_EQ(catalogue().size(), 1u);
    m_sink.reports.clear();
    // The part after the inner zip is not followed. The whole text is looked up as the name of one
    // member, and no member is called that.
    EXPECT_EQ(loadArchive("set.zip", bytes, "Nested/more.zip/a.tap"), zxMedia::LoadResult::OpenFailed);
    EXPECT_EQ(reports(), error(archiveReport(Archive::msgMemberNotFound, "Nested/more.zip/a.tap")));
}

TEST_F(ArchiveTest, NamesAreUtf8WhereTheEntrySaysSoAndCp437WhereItDoesNot)
{
    const Bytes tape = smallTape();
    // "Dízzy" in UTF-8, written with the zip's UTF-8 flag; "été" in CP437 (0x82), without it.
    const Bytes flagged = makeArchive(ArchiveFormat::Zip, {{"D\xC3\xADzzy.tap", tape}}, "zip:hdrcharset=UTF-8");
    ASSERT_EQ(loadArchive("u.zip", flagged), zxMedia::LoadResult::Loaded);
    EXPECT_EQ(m_media.Member.Name, "D\xC3\xADzzy.tap");

    // An ASCII name gives the writer no reason to mark it as UTF-8. "QtQ" is as long as the CP437
    // name that replaces it, so no offset or length in the zip has to change.
    Bytes old = makeArchive(ArchiveFormat::Zip, {{"QtQ.tap", tape}});
    // A zip holds the name twice, in the member's local header and in the central directory, so
    // the search goes on after the first find. Patching one of them would leave two different
    // names. The checksum covers the data and not the name, so it stays right.
    for (std::size_t at = testsupport::findBytes(old, "QtQ"); at != std::string::npos;
         at = testsupport::findBytes(old, "QtQ", at + 1)) {
        old[at] = 0x82;
        old[at + 2] = 0x82;
    }
    ASSERT_EQ(loadArchive("c.zip", old), zxMedia::LoadResult::Loaded);
    EXPECT_EQ(m_media.Member.Name, "\xC3\xA9t\xC3\xA9.tap");
    // A name that climbs out of the archive is a label only: it is what the member is called.
    ASSERT_EQ(loadArchive("dots.zip", makeArchive(ArchiveFormat::Zip, {{"../../etc/game.tap", tape}})),
              zxMedia::LoadResult::Loaded);
    EXPECT_EQ(m_media.Member.Name, "../../etc/game.tap");
    // Looks at the place where the file would be if the name were joined to the test's folder and
    // written out.
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() + "/../../etc/game.tap"));
}

TEST_F(ArchiveTest, Cp437DecodesEveryHighByte)
{
    // Five bytes, among them the first and the last of the upper half: 0x80 is Ç, 0x9B the cent
    // sign, 0xB0 a light shade, 0xE1 ß and 0xFF a no-break space. The shade takes three bytes in
    // UTF-8, the others two.
    EXPECT_EQ(Archive::Cp437ToUtf8("\x80\x9B\xB0\xE1\xFF"), "\xC3\x87\xC2\xA2\xE2\x96\x91\xC3\x9F\xC2\xA0");
    EXPECT_EQ(Archive::MemberNameText("caf\xC3\xA9"), "caf\xC3\xA9");
    // One byte that does not fit UTF-8 makes the name be read as CP437, where 0x82 is é. The line
    // before shows that valid UTF-8 passes unchanged.
    EXPECT_EQ(Archive::MemberNameText("caf\x82"), "caf\xC3\xA9");
    // A decoder that does not check for the shortest form would turn these two bytes into a NUL,
    // and the three of the next line into U+D800, which is no character.
    EXPECT_FALSE(Archive::IsUtf8("\xC0\x80")) << "an overlong NUL";
    EXPECT_FALSE(Archive::IsUtf8("\xED\xA0\x80")) << "a surrogate";
}

TEST_F(ArchiveTest, AnEncryptedMemberIsRefusedWithItsName)
{
    const Bytes bytes =
        makeArchive(ArchiveFormat::Zip, {{"secret.tap", smallTape()}}, "zip:encryption=zipcrypt", "password");
    EXPECT_EQ(loadArchive("locked.zip", bytes), zxMedia::LoadResult::OpenFailed);
    // The report can give the name because this kind of zip encryption covers a member's data and
    // not its name.
    EXPECT_EQ(reports(), error(archiveReport(Archive::msgEncryptedMember, "secret.tap")));
    // loadArchive has just reset m_media, so these two checks show that the refused load wrote
    // nothing into it.
    EXPECT_FALSE(m_media.Member.InArchive);
    EXPECT_TRUE(m_media.FileInfo.FileName.empty()) << "FileInfo stays as it was";
}

TEST_F(ArchiveTest, ACutArchiveIsSaidToBeCut)
{
    Bytes tape = imagebuilders::TapeBuilder().file("Big", 30000).tap();
    // The mask is i * 7919 modulo 251, so it starts 0, 138, 25 and repeats after 251 bytes. The
    // result is no longer a proper tape, which does not matter here because the load fails in the
    // archive.
    for (std::size_t i = 0; i < tape.size(); ++i)
        tape[i] = static_cast<std::uint8_t>(tape[i] ^ (i * 7919 % 251)); // bytes that do not compress to nothing
    for (ArchiveFormat format : {ArchiveFormat::Zip, ArchiveFormat::TarGz, ArchiveFormat::SevenZip}) {
        SCOPED_TRACE(static_cast<int>(format));
        Bytes bytes = makeArchive(format, {{"big.tap", tape}});
        bytes.resize(bytes.size() / 2);
        const char* name = format == ArchiveFormat::Zip     ? "cut.zip"
                           : format == ArchiveFormat::TarGz ? "cut.tgz"
                                                            : "cut.7z";
        m_sink.reports.clear();
        EXPECT_EQ(loadArchive(name, bytes), zxMedia::LoadResult::OpenFailed);
        // Has to stop the test, because back() on an empty list is undefined.
        ASSERT_FALSE(m_sink.reports.empty());
        const std::string cut = archiveReport(Archive::msgArchiveCut, "");
        const std::string damaged = archiveReport(Archive::msgDamagedArchive, "");
        const std::string& text = m_sink.reports.back().text;
        // A 7z keeps its directory at the end: cut, it cannot be told from a damaged one.
        const std::string& expected = format == ArchiveFormat::SevenZip ? damaged : cut;
        // Compares a prefix, since the rest of the text is a detail that this test leaves open. If
        // the report is shorter than expected, substr returns what there is and the comparison
        // fails.
        EXPECT_EQ(text.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1)) << text;
    }
}

TEST_F(ArchiveTest, ADirectoryThatLiesAboutASizeIsNeverTrusted)
{
    const Bytes tape = smallTape();
    // Stored and not deflated, so the member's data stays in the archive as it is while the sizes
    // around it are changed.
    const Bytes honest = makeArchive(ArchiveFormat::Zip, {{"lie.tap", tape}}, "zip:compression=store");
    // The central directory's uncompressed size (offset 24 of its entry), then the local header's
    // too (offset 22), each made 10 bytes smaller than the data.
    Bytes directoryLies = honest;
    const std::size_t central = testsupport::findBytes(directoryLies, "PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // Changes the lowest byte of a little-endian number. The tape's 390 bytes are 0x0186, so 0x86
    // becomes 0x7C and the directory claims 380.
    directoryLies[central + 24] = static_cast<std::uint8_t>(directoryLies[central + 24] - 10);
    EXPECT_EQ(loadArchive("cd.zip", directoryLies), zxMedia::LoadResult::OpenFailed);
    // The two headers now contradict each other, and the report names the member for which they
    // do.
    EXPECT_EQ(reports(), error(archiveReport(Archive::msgSizeDisagrees, "'lie.tap' has two sizes")));

    // Starts from the copy whose directory is already changed. Once the local header is lowered by
    // the same 10, the two agree again, and it takes the data itself to show that both are wrong.
    Bytes bothLie = directoryLies;
    const std::size_t local = testsupport::findBytes(bothLie, "PK\x03\x04");
    bothLie[local + 22] = static_cast<std::uint8_t>(bothLie[local + 22] - 10);
    m_sink.reports.clear();
    EXPECT_EQ(loadArchive("both.zip", bothLie), zxMedia::LoadResult::OpenFailed);
    ASSERT_EQ(m_sink.reports.size(), 1u);
    const std::string lead = archiveReport(Archive::msgSizeDisagrees, "");
    EXPECT_EQ(m_sink.reports[0].text.substr(0, lead.size() - 1), lead.substr(0, lead.size() - 1));
}

TEST_F(ArchiveTest, ABombThatClaimsTenGibibytesIsRefusedBeforeItIsInflated)
{
    // A zip of a few hundred bytes whose Zip64 fields, in the local header and in the directory
    // alike, say the member inflates to 10 GiB: the claim alone refuses it, with the message of a
    // file too large, before a byte is inflated.
    Bytes bytes = makeArchive(ArchiveFormat::Zip, {{"bomb.tap", smallTape()}}, "zip:zip64");
    // This is 0x280000000, more than 32 bits can hold, so it needs the eight-byte Zip64 field.
    // Lowest byte first it is written as 00 00 00 80 02 00 00 00.
    const std::uint64_t claim = 10ull << 30;
    int patched = 0;
    // Looks for 01 00, the tag of a Zip64 extra field. The string is built with its length because
    // its second byte is a NUL, at which plain C text would end.
    for (std::size_t at = testsupport::findBytes(bytes, std::string("\x01\x00", 2)); at != std::string::npos;
         at = testsupport::findBytes(bytes, std::string("\x01\x00", 2), at + 1)) {
        const unsigned length = bytes[at + 2] | (bytes[at + 3] << 8);
        // The two bytes also turn up by chance, so the length that follows is checked: 16 for two
        // sizes, 24 with an offset as well, 28 with a disk number too. Other finds are passed
        // over.
        if (length != 16 && length != 24 && length != 28)
            continue;
        // The unpacked size is the first value in the field, right after the two bytes of tag and
        // two of length.
        for (int i = 0; i < 8; ++i)
            bytes[at + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(claim >> (8 * i));
        ++patched;
    }
    // Without a patched field the archive would be an ordinary one, and the test would not be
    // about the claim at all.
    ASSERT_GE(patched, 1) << "the writer made no Zip64 fields";
    ASSERT_LT(bytes.size(), 4096u);
    EXPECT_EQ(loadArchive("bomb.zip", bytes), zxMedia::LoadResult::OpenFailed);
    // The message comes from FileStreaming and not from Archive, as for a bare file that is too
    // large.
    EXPECT_EQ(reports(), error(streamReport(FileStreaming::msgFileTooLarge)));
}

TEST_F(ArchiveTest, AMemberThatInflatesPastItsClaimStopsOneByteAfterIt)
{
    // 4 MiB of zeros deflate to a few KB; the directory is made to say 1000 bytes, in both places.
    Bytes bytes = makeArchive(ArchiveFormat::Zip, {{"zeros.tap", Bytes(4 << 20, 0)}});
    // The same value lies at different offsets: 24 in an entry of the central directory, 22 in a
    // local header. Both have to be changed, or the archive would be refused for having two sizes
    // before anything was inflated.
    for (auto [signature, offset] : {std::pair{"PK\x01\x02", 24}, std::pair{"PK\x03\x04", 22}}) {
        const std::size_t at = testsupport::findBytes(bytes, signature);
        ASSERT_NE(at, std::string::npos);
        const std::uint32_t claim = 1000;
        // 1000 is 0x3E8, so the four bytes become E8 03 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(claim >> (8 * i));
    }
    ASSERT_LT(bytes.size(), 64u * 1024);
    EXPECT_EQ(loadArchive("grows.zip", bytes), zxMedia::LoadResult::OpenFailed);
    ASSERT_EQ(m_sink.reports.size(), 1u);
    const std::string lead = archiveReport(Archive::msgSizeDisagrees, "");
    EXPECT_EQ(m_sink.reports[0].text.substr(0, lead.size() - 1), lead.substr(0, lead.size() - 1));
}

TEST_F(ArchiveTest, AnArchiveWithoutAnImageOrNotAnArchiveAtAllIsReported)
{
    EXPECT_EQ(loadArchive("texts.zip", makeArchive(ArchiveFormat::Zip, {{"readme.txt", Bytes{'a'}}})),
              zxMedia::LoadResult::OpenFailed);
    EXPECT_EQ(reports(), error(archiveReport(Archive::msgNoImage)));
    m_sink.reports.clear();
    // The bytes are a good tape, but the name says gzip, and the name decides how they are read.
    // They are not taken as a bare image instead.
    EXPECT_EQ(loadArchive("plain.tap.gz", smallTape()), zxMedia::LoadResult::OpenFailed);
    EXPECT_EQ(reports(), error(archiveReport(Archive::msgDamagedArchive, "it is not compressed")));
    m_sink.reports.clear();
    // 3000 equal bytes with no zip signature among them. The wording after the message's fixed
    // part is left open, so the comparison below is of a prefix.
    EXPECT_EQ(loadArchive("junk.zip", Bytes(3000, 0x5A)), zxMedia::LoadResult::OpenFailed);
    ASSERT_EQ(m_sink.reports.size(), 1u);
    const std::string lead = archiveReport(Archive::msgDamagedArchive, "");
    EXPECT_EQ(m_sink.reports[0].text.substr(0, lead.size() - 1), lead.substr(0, lead.size() - 1));
}

TEST_F(ArchiveTest, TheArchiveExtensionsComeAfterTheSixFormats)
{
    EXPECT_FALSE(zxMedia::ResolveImageName("game.tap").archive);
    EXPECT_TRUE(zxMedia::ResolveImageName("GAME.ZIP").archive);
    EXPECT_TRUE(zxMedia::ResolveImageName("game.tap.gz").archive);
    EXPECT_TRUE(zxMedia::ResolveImageName("game.tar.xz").archive);
    // The last extension decides: a ".zip" with something after it no longer makes an archive.
    EXPECT_FALSE(zxMedia::ResolveImageName("game.zip.bak").archive);
    EXPECT_EQ(zxMedia::ResolveImageName("game").path, "game.fdi") << "no extension is still an FDI disk";
    // The folder and the compressor's extension go, and the case of what remains is kept.
    EXPECT_EQ(Archive::ArchiveNameOf("dir/Game.Tap.Gz").imageName, "Game.Tap");
    // A ".tar.gz" could also be taken as one compressed file called "game.tar"; the double
    // extension has to win, so that the members inside are listed.
    EXPECT_EQ(Archive::ArchiveNameOf("game.tar.gz").kind, Archive::Kind::Members);
}

// ---- reading a member again ----

class MemberReread : public ArchiveTest {};

TEST_F(MemberReread, TheContentReaderReadsAMemberAgainFromItsArchive)
{
    const Bytes bytes = makeArchive(ArchiveFormat::Zip, {{"a.trd", smallDisk()}, {"b.tap", smallTape()}});
    // The wanted member is the second one, so the later read has to find it again by its place or
    // name and cannot simply take the first.
    ASSERT_EQ(loadArchive("two.zip", bytes, "b.tap"), zxMedia::LoadResult::Loaded);
    ContentReader::TapeBlockBytes block;
    ASSERT_TRUE(ContentReader::ReadTapeBlock(m_media, 1, block));
    EXPECT_EQ(block.Payload.size(), 300u);
    EXPECT_EQ(reports(), Expected{});

    // Rewritten with other contents: the archive is not the one loaded.
    m_dir.write("two.zip", makeArchive(ArchiveFormat::Zip, {{"b.tap", smallTape()}}));
    // b.tap has the same bytes in the new archive, and the read is refused all the same: what is
    // compared is the archive file, not the member in it.
    EXPECT_FALSE(ContentReader::ReadTapeBlock(m_media, 1, block));
    // The report names the archive, because that is the file that changed on disk.
    EXPECT_EQ(reports(),
              error(veltrane::formatUnitReport(ContentReader::Reporter, ContentReader::msgImageChanged, "two.zip")));
}

TEST_F(MemberReread, AMemberOverTheHeldLimitIsReadFromTheTemporaryFileItWasInflatedInto)
{
    // A tape of more than 64 MiB (one block of a header, then data blocks of 65535 bytes), whose
    // gz says no size: it goes into the unnamed file in the temporary folder, and any block is
    // read from there, an earlier one after a later one.
    imagebuilders::TapeBuilder builder;
    builder.header(3, "big", 1000, 32768, 32768);
    // A payload of 65533 bytes with its flag and checksum makes 65535, the most that a tap's
    // two-byte length can say. With those two bytes it is 65537, and 1100 of them make 72,090,700
    // bytes, above the 67,108,864 of 64 MiB.
    for (int i = 0; i < 1100; ++i)
        builder.data(65533);
    const Bytes tape = builder.tap();
    // Keeps the test honest about its subject: a tape at or below the limit would not need the
    // temporary file.
    ASSERT_GT(tape.size(), 64u << 20);
    ASSERT_EQ(loadArchive("big.tap.gz", makeArchive(ArchiveFormat::Gz, {{"x", tape}})), zxMedia::LoadResult::Loaded);
    EXPECT_EQ(blocks().size(), 1101u);
    ContentReader::TapeBlockBytes block;
    // The far block comes first, so that the read of block 2 after it has to go backwards.
    ASSERT_TRUE(ContentReader::ReadTapeBlock(m_media, 1000, block));
    ASSERT_TRUE(ContentReader::ReadTapeBlock(m_media, 2, block)) << "a read before the last one starts again";
    EXPECT_EQ(block.Payload.size(), 65533u);
    EXPECT_EQ(reports(), Expected{});
}

// ---- a file that changed after it was loaded ----

class ChangedImage : public MediaTest {
protected:
    // Leaves m_media describing the file as it is now. Each test then changes the file and calls
    // readFails, which compares the two.
    std::string loaded()
    {
        const std::string path = m_dir.write("game.tap", smallTape());
        EXPECT_EQ(zxMedia::LoadImageFile(path, m_media), zxMedia::LoadResult::Loaded);
        return path;
    }
    // Reads block 1, which exists in the loaded tape, so a failure comes from the file and not
    // from the index. When nothing was reported it returns an empty text, which makes the caller's
    // comparison fail without touching an empty list.
    std::string readFails()
    {
        ContentReader::TapeBlockBytes block;
        m_sink.reports.clear();
        EXPECT_FALSE(ContentReader::ReadTapeBlock(m_media, 1, block));
        return m_sink.reports.empty() ? std::string() : m_sink.reports.back().text;
    }
    // The report carries the file's name without its folder.
    static std::string changed()
    {
        return veltrane::formatUnitReport(ContentReader::Reporter, ContentReader::msgImageChanged, "game.tap");
    }
    static std::string unreadable(const std::string& reason)
    {
        return veltrane::formatUnitReport(ContentReader::Reporter, ContentReader::msgImageUnreadable, reason);
    }
};

TEST_F(ChangedImage, AFileReplacedWithItsTimesKeptIsAnotherFile)
{
    const std::string path = loaded();
    // The same bytes and times, as cp -p leaves them, in another file of the same name.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string copy = m_dir.write("copy.tap", smallTape());
    // Access time first, then modification time, the order that utimensat expects. Both keep their
    // nanoseconds, so no rounding gives the copy away.
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    // Both files exist at the same time up to here, so they cannot share an inode number; a file
    // deleted and written again might get the old number back. Size, contents and modification
    // time are equal.
    std::filesystem::rename(copy, path);
    EXPECT_EQ(readFails(), changed());
}

TEST_F(ChangedImage, AByteChangedWithTheTimeRestoredIsSeenByTheChangeTime)
{
    const std::string path = loaded();
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    Bytes tape = smallTape();
    tape[30] ^= 0xFF;
    {
        // "r+b" changes the file in place: same inode, same length. Opening it with "w" would
        // empty it first.
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::fseek(file, 30, SEEK_SET);
        std::fputc(tape[30], file);
        // Closing writes the buffered byte. If that happened after the times were restored, the
        // write would set a new modification time and the test would check something simpler.
        std::fclose(file);
    }
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Puts both times back, but the system moves the change time forward on this very call, and a
    // program cannot set that one.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(readFails(), changed());
}

TEST_F(ChangedImage, AViewOfAFileThatBecameNoFileSaysWhatItBecame)
{
    const std::string path = loaded();
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // An ordinary open of a FIFO for reading waits until someone opens it for writing. Nobody does
    // here, so a reader that opened it that way would hang the test.
    EXPECT_EQ(readFails(), unreadable("'game.tap' is a FIFO, not an image file"));
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(readFails(), unreadable("'game.tap' is a folder, not an image file"));
    std::filesystem::remove(path);
    // The link is followed, so the report speaks of a device and not of a link. The removal after
    // it deletes the link and leaves /dev/null alone.
    std::filesystem::create_symlink("/dev/null", path);
    EXPECT_EQ(readFails(), unreadable("'game.tap' is a device, not an image file"));
    std::filesystem::remove(path);
    // A missing file gets the message of a changed one, not that of an unreadable one with the
    // system's reason.
    EXPECT_EQ(readFails(), changed()) << "a file that is gone has changed";
}

TEST_F(ChangedImage, AViewOfAFileThatCannotBeOpenedAgainNamesTheSystemsReason)
{
    // The permission bits do not stop root, so the open would succeed and there would be no reason
    // to report.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens a file without read permission";
    const std::string path = loaded();
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // chmod moves the change time too, yet the expected report is the refused open: a file that
    // cannot be opened is not called changed.
    EXPECT_EQ(readFails(), unreadable("'game.tap': " + FileStreaming::SystemErrorText(EACCES)));
    ::chmod(path.c_str(), 0644);
}

} // namespace
