// The lister over archives made in the test: every sample image, zipped and 7-zipped, lists as the
// bare image does but for its heading and the archive's fields; the headings, --member, the JSON
// fields and the exit status of an archive of several images; the archive reader out of memory,
// and missing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ArchiveWriter.h"
#include "ListerProcess.h"
#include "MiniJson.h"
#include "TestSupport.h"
#include "UnpackLimits.h"
#include "UnpackProtocol.h"

namespace {

using clitest::bundledSamples;
using clitest::runLister;
using LsRun = clitest::Run;
using testsupport::ArchiveEntry;
using testsupport::ArchiveFormat;
using testsupport::makeArchive;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// result, not an error.
imagebuilders::Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return imagebuilders::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample images of the build and, where present, the shared ones.
std::vector<std::filesystem::path> sampleImages()
{
    std::vector<std::filesystem::path> images;
    for (const std::string& folder : {bundledSamples(), testsupport::samplesFolder()}) {
        // The overload with an error code makes a missing folder answer false instead of throwing,
        // so an absent samples folder is passed over.
        std::error_code error;
        if (folder.empty() || !std::filesystem::is_directory(folder, error))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string ext = entry.path().extension().string();
            // Folds a copy of the extension, so that GAME.TRD counts as .trd. The cast to unsigned
            // char matters because tolower is undefined for negative values.
            for (char& c : ext)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (entry.is_regular_file() &&
                (ext == ".trd" || ext == ".fdi" || ext == ".tap" || ext == ".spc" || ext == ".scl" || ext == ".tzx"))
                images.push_back(entry.path());
        }
    }
    return images;
}

// A JSON object without the fields that name where the image came from.
std::string withoutPlace(const std::string& json)
{
    // Works on the text itself, so that every other field is still compared byte for byte. From
    // {"path":"a","x":1} it leaves {"x":1}: the key, its value and the comma after it go.
    std::string text = json;
    for (const char* key : {"\"path\":", "\"archive\":", "\"member\":"}) {
        const std::size_t at = text.find(key);
        if (at == std::string::npos)
            continue;
        std::size_t end = at + std::strlen(key);
        if (text[end] == '"') {
            end = text.find('"', end + 1);
            while (text[end - 1] == '\\')
                end = text.find('"', end + 1);
            ++end;
        } else {
            // A value that is not a string, such as null, ends at the next comma or closing brace.
            end = text.find_first_of(",}", end);
        }
        // The comma goes with its field; otherwise a removed first field would leave one right
        // after the opening brace.
        if (text[end] == ',')
            ++end;
        text.erase(at, end - at);
    }
    return text;
}

TEST(ListerArchives, EverySampleZippedAnd7ZippedListsAsTheBareImage)
{
    const std::vector<std::filesystem::path> images = sampleImages();
    // Without this an empty list would skip the loop and the test would pass with nothing
    // compared.
    ASSERT_FALSE(images.empty()) << "no bundled samples in " << bundledSamples();
    imagebuilders::TempDir dir;
    for (const std::filesystem::path& image : images) {
        const std::string name = image.filename().string();
        SCOPED_TRACE(name);
        const LsRun bare = runLister({image.string()});
        const LsRun bareJson = runLister({"--json", image.string()});
        for (auto [format, archiveName] :
             {std::pair{ArchiveFormat::Zip, name + ".zip"}, std::pair{ArchiveFormat::SevenZip, name + ".7z"}}) {
            const std::string archive = dir.write(archiveName, makeArchive(format, {{name, readFile(image)}}));
            // A TRD's write protection is its file's read-only attribute: the archive's, for a member.
            const auto perms = std::filesystem::status(image).permissions();
            if ((perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
                std::filesystem::permissions(archive, std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::remove);
            const LsRun listed = runLister({archive});
            // The status is compared with the bare image's, not with 0, so a sample that lists
            // with an error must give the same error status from inside an archive.
            EXPECT_EQ(listed.status, bare.status);
            // The two escaped bytes are the UTF-8 form of the » sign between archive and member.
            // After the heading line the output must equal the bare listing exactly.
            EXPECT_EQ(listed.out, "==> " + archive + " \xC2\xBB " + name + " <==\n" + bare.out);
            const LsRun json = runLister({"--json", archive});
            EXPECT_EQ(json.status, bareJson.status);
            EXPECT_EQ(withoutPlace(json.out), withoutPlace(bareJson.out));
            const minijson::Value object = minijson::parse(json.out);
            // withoutPlace took these fields out of the comparison above, so they are checked here
            // on their own; path and archive both name the archive file.
            EXPECT_EQ(object["path"].text, archive);
            EXPECT_EQ(object["archive"].text, archive);
            EXPECT_EQ(object["member"].text, name);
        }
    }
}

TEST(ListerArchives, SeveralImagesEachUnderItsHeadingAndMemberPicksOne)
{
    imagebuilders::TempDir dir;
    const imagebuilders::Bytes tape = imagebuilders::TapeBuilder().file("Dizzy", 30).tap();
    const imagebuilders::Bytes disk = imagebuilders::DiskImageBuilder().addFile("boot", 'B', 10, 10, 1).trd();
    // Two images in different folders, a text file and an archive within the archive: one member
    // of each kind that the lister treats differently.
    const std::string archive =
        dir.write("set.zip", makeArchive(ArchiveFormat::Zip,
                                         {{"tapes/Dizzy.tap", tape},
                                          {"notes.txt", {'x'}},
                                          {"disks/work.trd", disk},
                                          {"inner.7z", makeArchive(ArchiveFormat::SevenZip, {{"a.tap", tape}})}}));
    const std::string tapePath = dir.write("Dizzy.tap", tape);
    const std::string diskPath = dir.write("work.trd", disk);
    const LsRun bareTape = runLister({tapePath});
    const LsRun bareDisk = runLister({diskPath});

    const LsRun all = runLister({archive});
    // The inner archive costs a warning but leaves the status at 0.
    EXPECT_EQ(all.status, 0);
    // The second heading has a line feed before it, the first has none; the images come in the
    // order in which they were put into the archive.
    EXPECT_EQ(all.out, "==> " + archive + " \xC2\xBB tapes/Dizzy.tap <==\n" + bareTape.out + "\n==> " + archive +
                           " \xC2\xBB disks/work.trd <==\n" + bareDisk.out);
    // The whole of stderr is compared, so this also shows that notes.txt is passed over without a
    // message. The report stands on one line here, with a space where its text has two carriage
    // returns.
    EXPECT_EQ(all.err, "veltrane-ls: " + archive +
                           ": warning: Unit 'Archive' reports exception. Message ID: #008 Causon: Member 'inner.7z' is "
                           "an archive: archives inside archives are not opened.\n");

    const LsRun one = runLister({"--member", "disks/work.trd", archive});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, bareDisk.out) << "one image named: no heading, as a bare image";

    // The member is chosen by its full path inside the archive, and the view must match that of
    // the same tape as a bare file.
    const LsRun view = runLister({"--hex", "0", "--member", "tapes/Dizzy.tap", archive});
    EXPECT_EQ(view.status, 0);
    EXPECT_EQ(view.out, runLister({"--hex", "0", tapePath}).out);

    // The same view without --member: with two images to choose from, the lister must refuse
    // instead of taking the first.
    const LsRun unnamed = runLister({"--hex", "0", archive});
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_NE(unnamed.err.find("Message ID: #009 Causon: The archive holds 2 images: choose one."), std::string::npos);

    // The JSON output has one object a line, so each line is parsed by itself. Members that are no
    // images must get no object.
    const LsRun lines = runLister({"--json", archive});
    std::istringstream in(lines.out);
    std::string line;
    std::vector<std::string> members;
    while (std::getline(in, line))
        members.push_back(minijson::parse(line)["member"].text);
    EXPECT_EQ(members, (std::vector<std::string>{"tapes/Dizzy.tap", "disks/work.trd"}));
}

TEST(ListerArchives, AMemberThatCannotBeReadWholeMakesTheStatusOne)
{
    imagebuilders::TempDir dir;
    imagebuilders::Bytes cutTape = imagebuilders::TapeBuilder().file("Dizzy", 30).tap();
    // Five bytes off the end leave the last block of the tape shorter than it was built.
    cutTape.resize(cutTape.size() - 5);
    const std::string archive = dir.write(
        "two.zip", makeArchive(ArchiveFormat::Zip,
                               {{"good.tap", imagebuilders::TapeBuilder().file("A", 3).tap()}, {"cut.tap", cutTape}}));
    // One bad member decides the status of the whole run, yet the good one before it must still be
    // listed, and the error must name the member as well as the archive.
    const LsRun run = runLister({archive});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("\xC2\xBB good.tap <=="), std::string::npos);
    EXPECT_NE(run.err.find(archive + " \xC2\xBB cut.tap: error: Unit 'zxMedia'"), std::string::npos) << run.err;

    const std::string texts = dir.write("texts.zip", makeArchive(ArchiveFormat::Zip, {{"readme.txt", {'x'}}}));
    // An archive without an image still gives a JSON object, so that a reader of the output finds
    // the report in it; its member is null because there is none to name.
    const LsRun none = runLister({"--json", texts});
    EXPECT_EQ(none.status, 1);
    const minijson::Value object = minijson::parse(none.out);
    EXPECT_EQ(object["archive"].text, texts);
    EXPECT_EQ(object["member"].type, minijson::Value::Type::Null);
    EXPECT_EQ(object["reports"][0]["text"].text,
              "Unit 'Archive' reports exception. Message ID: #006\r\rCauson: No image in the archive.");
}

TEST(ListerArchives, ArchivesMadeByDebiansToolsList)
{
    imagebuilders::TempDir dir;
    const std::string tape = dir.write("game.tap", imagebuilders::TapeBuilder().file("Dizzy", 30).tap());
    const LsRun bare = runLister({tape});
    int tried = 0;
    // Each row holds the program to look for, the command that packs the tape and the archive it
    // makes. With -j zip stores the bare file name, and with -k gzip keeps the tape beside its
    // archive.
    for (const auto& [tool, command, archive] :
         {std::tuple{"zip", "zip -q -j '" + dir.file("z.zip") + "' '" + tape + "'", dir.file("z.zip")},
          std::tuple{"7z", "7z a -bd '" + dir.file("s.7z") + "' '" + tape + "' > /dev/null", dir.file("s.7z")},
          std::tuple{"gzip", "gzip -k '" + tape + "'", tape + ".gz"}}) {
        // The shell's command -v gives a status other than 0 for a program it cannot find; that
        // row is then left out and does not fail.
        if (std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) != 0) {
            std::cout << "note: " << tool << " is not installed; its archive is not tried\n";
            continue;
        }
        SCOPED_TRACE(tool);
        ASSERT_EQ(std::system(command.c_str()), 0);
        ++tried;
        const LsRun run = runLister({archive});
        EXPECT_EQ(run.status, 0) << run.err;
        // Drops the heading, whose wording depends on the archive, by starting after the first
        // line feed. If there were no line feed, npos + 1 wraps to 0 and the whole output would be
        // compared.
        EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), bare.out);
    }
    // With no tool installed nothing was compared, so the test reports itself as skipped, not as
    // passed.
    if (tried == 0)
        GTEST_SKIP() << "none of zip, 7z and gzip is installed";
}

TEST(ListerArchives, AReaderOutOfItsMemoryIsANumberedReportAndStatusOne)
{
    if (!Archive::detail::kMemoryLimited)
        GTEST_SKIP() << "a sanitized archive reader has no memory limit";
    // 300,000 entries: a directory that the reader cannot hold under 64 MiB.
    imagebuilders::TempDir dir;
    const std::string many = dir.write("many.zip", imagebuilders::zipOfEmptyMembers(300000));
    // The limit is lowered through a variable for this run, so the number of entries needed to go
    // beyond it stays small enough for a test.
    const LsRun run = runLister({"--json", many}, std::string(Archive::detail::kMemoryVariable) + "=64 ");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "veltrane-ls: " + many +
                           ": error: Unit 'Archive' reports exception. Message ID: #011 Causon: Archive needs more "
                           "memory or time than allowed to be read.\n");
    // The JSON keeps the report's two carriage returns, where the stderr line above has a space.
    EXPECT_EQ(minijson::parse(run.out)["reports"][0]["text"].text,
              "Unit 'Archive' reports exception. Message ID: #011\r\rCauson: Archive needs more memory or time than "
              "allowed to be read.");
}

TEST(ListerArchives, AMissingReaderIsANumberedReportAndStatusOne)
{
    imagebuilders::TempDir dir;
    const std::string zip =
        dir.write("game.zip", makeArchive(ArchiveFormat::Zip, {{"a.tap", imagebuilders::TapeBuilder().tap()}}));
    // A path in the fresh temporary folder at which nothing is written, so starting the reader
    // from it has to fail.
    const std::string missing = dir.file("no-reader-here");
    const LsRun run = runLister({zip}, std::string(Archive::detail::kWorkerVariable) + "=" + missing + " ");
    EXPECT_EQ(run.status, 1);
    // The archive itself is well formed, so the failure comes from the reader alone, and not even
    // a heading may be printed.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "veltrane-ls: " + zip +
                           ": error: Unit 'Archive' reports exception. Message ID: #013 Causon: Archive reader cannot "
                           "be started: '" +
                           missing + "': No such file or directory.\n");
}

} // namespace
