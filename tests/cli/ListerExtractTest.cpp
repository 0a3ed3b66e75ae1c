// The real veltrane-ls taking records out: --extract and --extract-all into folders, a file and
// standard output, existing files and --force, the image itself, bad indices and usage errors.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "ListerProcess.h"

namespace {

using clitest::runLister;
using imagebuilders::Bytes;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;
namespace fs = std::filesystem;

// 0 and 1 the program "loader" (a header and 20 bytes), 2 and 3 the code "CONTABLDAD" (a header
// of a name too long for TR-DOS, and 30 bytes).
TapeBuilder twoFiles()
{
    TapeBuilder tape;
    // The chain gives four blocks, counted from 0, and these are the indices the tests pass to
    // --extract. The header arguments are type, name, data length and the two parameters, so type
    // 0 is a program and type 3 is code.
    tape.header(0, "loader", 20, 10, 20).data(20).header(3, "CONTABLDAD", 30, 32768, 32768).data(30);
    return tape;
}

Bytes payload(const TapeBuilder& tape, std::size_t block)
{
    // A tape block is its flag byte, its payload and its checksum byte, so dropping one byte at
    // each end leaves what --extract writes: 17 bytes for a header, 20 or 30 for the bodies of
    // twoFiles().
    const Bytes bytes = tape.blockBytes()[block];
    return Bytes(bytes.begin() + 1, bytes.end() - 1);
}

std::set<std::string> entriesOf(const std::string& folder)
{
    // A directory iterator gives its entries in no fixed order, so a set is what makes the
    // comparison with an expected list stable. Subfolders are named too, but not entered.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

Bytes fileBytes(const std::string& path)
{
    // slurp() gives an empty string for a file it cannot open, so a missing file shows up as a
    // mismatch against a payload that is not empty.
    const std::string text = clitest::slurp(path);
    return Bytes(text.begin(), text.end());
}

TEST(ListerExtract, ExtractAllWritesEveryRecordAndNamesEachFile)
{
    TempDir dir;
    const TapeBuilder tape = twoFiles();
    const std::string image = dir.write("two.tap", tape.tap());
    // file() only forms a path. The folder does not exist yet, so the run has to create it.
    const std::string out = dir.file("files");
    const auto run = runLister({"--extract-all", out, image});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Standard output names each written file on its own line, in tape order. A body has no name
    // of its own and takes its header's, with .dat in place of .hdr.
    EXPECT_EQ(run.out,
              out + "/loader.hdr\n" + out + "/loader.dat\n" + out + "/CONTABLDAD.hdr\n" + out + "/CONTABLDAD.dat\n");
    EXPECT_EQ(fileBytes(out + "/loader.dat"), payload(tape, 1));
    EXPECT_EQ(fileBytes(out + "/CONTABLDAD.hdr"), payload(tape, 2));

    // The same folder is used again without --force. That works because Hobeta names end in .$B
    // and .$C, which clash with none of the four files already there. Each header and its body
    // join into one file, so four records give two names.
    const auto hobeta = runLister({"--extract-all", out, "--as", "hobeta", image});
    EXPECT_EQ(hobeta.status, 0) << "a warning does not fail the run: " << hobeta.err;
    EXPECT_EQ(hobeta.out, out + "/loader.$B\n" + out + "/CONTABLDAD.$C\n");
    // The ten characters of CONTABLDAD lose their last two inside the Hobeta header only. The name
    // of the file on the host, checked above, keeps all ten.
    EXPECT_NE(hobeta.err.find("warning: Unit 'Extract' reports exception. Message ID: #006 Causon: Tape name cut "
                              "to the 8 characters of a TR-DOS name: 'CONTABLDAD' to 'CONTABLD'."),
              std::string::npos)
        << hobeta.err;
}

TEST(ListerExtract, TheDefaultFolderIsTheCurrentOne)
{
    TempDir dir;
    const std::string image = dir.write("two.tap", twoFiles().tap());
    // A second folder, apart from the image's, tells "written to the current folder" from "written
    // beside the image".
    TempDir here;
    // The prefix lands between LC_ALL=C and the lister's path, and needs its own trailing space
    // because listerCommand() adds none. env changes the folder before it starts the lister, so
    // both the lister's path and the image's have to be absolute.
    const auto run =
        runLister({"--extract", "3,0", "--as", "tap", image}, "env -C " + clitest::shellQuoted(here.path()) + " ");
    EXPECT_EQ(run.status, 0) << run.err;
    // Index 3 is the second file's body and 0 the first file's header, and either kind of index
    // yields its file's .tap. The names come in tape order, not in the order asked for, and carry
    // no folder.
    EXPECT_EQ(run.out, "loader.tap\nCONTABLDAD.tap\n");
    EXPECT_EQ(entriesOf(here.path()), (std::set<std::string>{"loader.tap", "CONTABLDAD.tap"}));
}

TEST(ListerExtract, OneRecordGoesToTheFileOrTheFolderThatOutputNames)
{
    TempDir dir;
    const TapeBuilder tape = twoFiles();
    const std::string image = dir.write("two.tap", tape.tap());
    // One record and a path that does not exist yet: the path is taken as the name of the file.
    const auto file = runLister({"--extract", "1", "-o", dir.file("mine.bin"), image});
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, dir.file("mine.bin") + "\n");
    EXPECT_EQ(fileBytes(dir.file("mine.bin")), payload(tape, 1));

    // One record and a folder that exists: the record goes into it under its own name.
    fs::create_directory(dir.file("folder"));
    const auto folder = runLister({"--extract", "1", "--output", dir.file("folder"), image});
    EXPECT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(folder.out, dir.file("folder") + "/loader.dat\n");

    // Two records cannot share one file, so a path that does not exist is created as a folder
    // here, where the single record above made it a file.
    const auto several = runLister({"--extract", "0,1", "-o", dir.file("made"), image});
    EXPECT_EQ(several.status, 0) << several.err;
    EXPECT_EQ(entriesOf(dir.file("made")), (std::set<std::string>{"loader.hdr", "loader.dat"}));
}

TEST(ListerExtract, OneRecordGoesToStandardOutput)
{
    TempDir dir;
    const TapeBuilder tape = twoFiles();
    const std::string image = dir.write("two.tap", tape.tap());
    const auto run = runLister({"--extract", "3", "-o", "-", image});
    EXPECT_EQ(run.status, 0) << run.err;
    // Equality with the payload also shows that no file name is printed among the bytes.
    EXPECT_EQ(Bytes(run.out.begin(), run.out.end()), payload(tape, 3));
    const auto tap = runLister({"--extract", "2", "-o", "-", "--as", "tap", image});
    const Bytes whole = tape.tap();
    // The first file takes 2 length bytes and 19 of header block, then 2 and 22 of body (flag, 20
    // bytes, checksum), 45 in all. What follows is the second file's header and body with their
    // length words, although index 2 names the header alone.
    EXPECT_EQ(Bytes(tap.out.begin(), tap.out.end()), Bytes(whole.begin() + 2 + 19 + 2 + 22, whole.end()));
#if !defined(_WIN32)
    // Writes to /dev/full fail with "no space left", which tests the error path without filling a
    // disk. Not every system has the device.
    if (fs::exists("/dev/full")) {
        const auto full = runLister({"--extract", "3", "-o", "-", image}, {}, "/dev/full");
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "veltrane-ls: write error: No space left on device\n");
    }
#endif
}

#if !defined(_WIN32)
TEST(ListerExtract, StandardOutputIsNeverATerminal)
{
    TempDir dir;
    const std::string image = dir.write("two.tap", twoFiles().tap());
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The shell opens the slave side by its name as the lister's standard output, so the lister
    // sees a real terminal. runLister() passes this argument to the shell unquoted, hence the
    // quoting here.
    const auto run = runLister({"--extract", "1", "-o", "-", image}, {}, clitest::shellQuoted(::ttyname(slave)));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("-o - writes the bytes of a file, not text for a terminal"), std::string::npos) << run.err;
    // Bytes written to the slave become readable on the master. The child has ended, so a timeout
    // of 0 is enough. The slave must stay open until after the poll, because a hang-up would also
    // make poll() return 1.
    pollfd ready{master, POLLIN, 0};
    EXPECT_EQ(::poll(&ready, 1, 0), 0) << "bytes reached the terminal";
    ::close(slave);
    ::close(master);
}
#endif

TEST(ListerExtract, AnExistingFileIsKeptUnlessForced)
{
    TempDir dir;
    const TapeBuilder tape = twoFiles();
    const std::string image = dir.write("two.tap", tape.tap());
    const std::string out = dir.file("files");
    ASSERT_EQ(runLister({"--extract-all", out, image}).status, 0);
    // Three bytes that no extraction could produce show whether the file was kept or replaced.
    dir.write("files/loader.dat", {1, 2, 3});
    const auto again = runLister({"--extract", "1,3", "-o", out, image});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "");
    // Each kept file gets its own line with its block, and a last line gives their number. Nothing
    // was written, so standard output names nothing.
    EXPECT_EQ(again.err, "veltrane-ls: " + image +
                             ": error: Unit 'Extract' reports exception. Message ID: #007 Causon: File '" + out +
                             "/loader.dat' exists already. (block 1 \"loader\")\n" + "veltrane-ls: " + image +
                             ": error: Unit 'Extract' reports exception. Message ID: #007 Causon: File '" + out +
                             "/CONTABLDAD.dat' exists already. (block 3 \"CONTABLDAD\")\n" + "veltrane-ls: " + image +
                             ": error: 2 files exist already and were kept: --force replaces them\n");
    EXPECT_EQ(fileBytes(out + "/loader.dat"), (Bytes{1, 2, 3}));
    const auto forced = runLister({"--extract", "1,3", "-o", out, "--force", image});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(fileBytes(out + "/loader.dat"), payload(tape, 1));
    // Replacing leaves the same four names, with no temporary or renamed file beside them.
    EXPECT_EQ(entriesOf(out), (std::set<std::string>{"loader.hdr", "loader.dat", "CONTABLDAD.hdr", "CONTABLDAD.dat"}));
}

TEST(ListerExtract, TheImageItselfIsNeverWritten)
{
    TempDir dir;
    const Bytes bytes = twoFiles().tap();
    const std::string image = dir.write("two.tap", bytes);
    // Without --force the report is still #011 and not the #007 of an existing file, so the image
    // is recognised before the check for existing files. With --force, which also shows that an
    // option may follow the image, the answer is the same.
    for (const bool force : {false, true}) {
        std::vector<std::string> args{"--extract", "0", "--as", "tap", "-o", image, image};
        if (force)
            args.push_back("--force");
        const auto run = runLister(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "veltrane-ls: " + image +
                               ": error: Unit 'Extract' reports exception. Message ID: #011 Causon: File '" + image +
                               "' is the image being read, which is never written. (block 0 \"loader\")\n");
    }
    EXPECT_EQ(fileBytes(image), bytes);
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"two.tap"});
}

TEST(ListerExtract, AnIndexWithoutBytesWritesNothing)
{
    TempDir dir;
    imagebuilders::TzxBuilder tzx;
    // The text block becomes record 0 and moves the tape's four blocks to 1 to 4, which is why the
    // report below ends its range at 4.
    tzx.text("Side A").tape(twoFiles());
    const std::string image = dir.write("side.tzx", tzx.tzx());
    const std::string out = dir.file("files");
    // Index 1 is good, yet it is not written either: the two bad indices are both reported, and
    // the run stops before it makes the folder.
    const auto run = runLister({"--extract", "1,0,9", "-o", out, image});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "veltrane-ls: " + image +
                           ": error: Unit 'Extract' reports exception. Message ID: #002 Causon: Nothing to take out "
                           "of block 0 (TZX: Text \"Side A\"): it holds no tape data.\n" +
                           "veltrane-ls: " + image +
                           ": error: Unit 'Extract' reports exception. Message ID: #001 Causon: No record 9: the "
                           "catalogue holds 0 to 4.\n");
    EXPECT_FALSE(fs::exists(out));
    // --extract-all passes over them.
    const auto all = runLister({"--extract-all", out, image});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(entriesOf(out).size(), 4u);
}

TEST(ListerExtract, DiskFilesAreHobetaUnlessAskedOtherwise)
{
    TempDir dir;
    DiskImageBuilder disk;
    disk.diskType(25).addFileData("game", 'C', 32768, 300, Bytes(300, 0x3E));
    const std::string image = dir.write("game.trd", disk.trd());
    const auto run = runLister({"--extract", "0", "-o", "-", image});
    ASSERT_EQ(run.status, 0) << run.err;
    // 300 bytes fill two sectors of 256, and Hobeta stores whole sectors after its 17-byte header:
    // 17 + 512 = 529 bytes.
    ASSERT_EQ(run.out.size(), 17u + 2 * 256);
    EXPECT_EQ(run.out.substr(0, 9), "game    C");
    const auto raw = runLister({"--extract", "0", "-o", "-", "--as", "raw", image});
    // The raw form ends at the file's length, 300, without the 212 bytes that pad the second
    // sector.
    EXPECT_EQ(raw.out, std::string(300, '\x3E'));
}

// One refused command line. `name` becomes part of the test's name, so it has to be unique and
// hold only letters, digits and underscores. `says` is a fragment looked for in the message, not
// the whole of it.
struct UsageCase {
    const char* name;
    std::vector<std::string> args; // IMG stands for the image
    const char* says;
};
// GoogleTest finds this overload through the namespace of UsageCase, so the two must stay in the
// same one. Without it a failure prints the struct as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class ListerExtractUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ListerExtractUsage, ExitsTwoAndSaysWhy)
{
    TempDir dir;
    const std::string image = dir.write("two.tap", twoFiles().tap());
    // GetParam() gives a const reference, so the arguments are copied before IMG is replaced by
    // the path that exists only during this test.
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
        if (arg == "IMG")
            arg = image;
    }
    const auto run = runLister(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    // A command line that is refused leaves the image alone in its folder.
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"two.tap"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListerExtractUsage,
    ::testing::Values(
        UsageCase{"FormAlone", {"--as", "tap", "IMG"}, "--as goes with --extract or --extract-all"},
        UsageCase{"OutputAlone", {"-o", "x", "IMG"}, "-o goes with --extract"},
        UsageCase{"ForceAlone", {"--force", "IMG"}, "--force goes with --extract or --extract-all"},
        UsageCase{"UnknownForm", {"--extract", "0", "--as", "zip", "IMG"}, "unknown form 'zip'"},
        UsageCase{"NotAnIndex", {"--extract", "a", "IMG"}, "--extract needs record indices"},
        UsageCase{"EmptyIndex", {"--extract", "1,,2", "IMG"}, "not '1,,2'"},
        UsageCase{"BothKinds", {"--extract", "0", "--extract-all", "d", "IMG"}, "one of --extract and --extract-all"},
        UsageCase{"WithJson", {"--extract", "0", "--json", "IMG"}, "it takes no --json"},
        UsageCase{"WithView", {"--extract", "0", "--hex", "0", "IMG"}, "it takes no --hex"},
        UsageCase{"AllWithOutput", {"--extract-all", "d", "-o", "x", "IMG"}, "it takes no -o"},
        UsageCase{"TwoImages", {"--extract", "0", "IMG", "IMG"}, "takes one image, not 2"},
        UsageCase{"SeveralToStandardOutput",
                  {"--extract", "0,1", "-o", "-", "IMG"},
                  "-o - writes one record to standard output, not 2"}),
    [](const ::testing::TestParamInfo<UsageCase>& p) { return std::string(p.param.name); });

} // namespace
