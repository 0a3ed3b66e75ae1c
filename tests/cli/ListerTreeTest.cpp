// The lister over a tree made here: folders, images, archives, files that are no image, a damaged
// image, a folder it may not read and symlinks that would loop. -r lists it in the walk's order,
// the same byte for byte with one worker and with eight, as text and as JSON, and --summary
// counts what it read; the pieces (what a walk takes, the progress line, the summary) alone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ArchiveWriter.h"
#include "Arguments.h"
#include "Collection.h"
#include "ListerProcess.h"
#include "Progress.h"
#include "TreeWalk.h"

namespace {

namespace fs = std::filesystem;
using clitest::runLister;
using imagebuilders::Bytes;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;
using testsupport::ArchiveEntry;
using testsupport::ArchiveFormat;
using testsupport::makeArchive;

Bytes screenTape(const std::string& name)
{
    TapeBuilder tape;
    tape.file(name, 40).header(3, "screen", 6912, 16384, 32768).data(6912);
    return tape.tap();
}

Bytes disk(const std::string& name)
{
    DiskImageBuilder builder;
    builder.addFileData(name, 'C', 32768, 300, Bytes(300, 0x21));
    return builder.trd();
}

// A tape whose listing is far longer than what a worker holds before its turn to be written.
Bytes longTape()
{
    TapeBuilder tape;
    for (int i = 0; i < 3000; ++i)
        tape.file("f" + std::to_string(i), 3);
    return tape.tap();
}

void put(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The tree, and the paths that -r lists, in the order it lists them.
struct Tree {
    TempDir dir;
    std::string root;
    std::vector<std::string> listed;
    std::string unreadable; // a folder that the lister may not read
};

void makeTree(Tree& tree)
{
    const fs::path root = fs::path(tree.dir.path()) / "tree";
    tree.root = root.string();
    TapeBuilder cut;
    cut.file("cut", 200);
    Bytes damaged = cut.tap();
    damaged.resize(damaged.size() - 50);

    // Byte order of the names: capitals before small letters, a dot and digits before both, and
    // a name in UTF-8 after every ASCII one; a folder takes its place among the files.
    put(root / "B.tap", screenTape("capital"));
    put(root / "a.tap", screenTape("small"));
    put(root / "a.trd", disk("disk"));
    put(root / "m" / "2.tap", screenTape("two"));
    put(root / "m" / "10.tap", screenTape("ten"));
    put(root / "m" / "deep" / "deeper" / "long.tap", longTape());
    put(root / "m" / "damaged.tap", damaged);
    put(root / "n.zip", makeArchive(ArchiveFormat::Zip, {{"one.tap", screenTape("zip one"), false},
                                                         {"readme.txt", Bytes(20, 'x'), false},
                                                         {"two.trd", disk("zipped"), false}}));
    put(root / "o.tar.gz", makeArchive(ArchiveFormat::TarGz, {{"in/tar.tap", screenTape("in tar"), false}}));
    put(root / "p.tap.gz", makeArchive(ArchiveFormat::Gz, {{"p.tap", screenTape("gzipped"), false}}));
    put(root / "q.zip", makeArchive(ArchiveFormat::Zip, {{"manual.txt", Bytes(30, 'y'), false}}));
    put(root / "\xc3\xa9t\xc3\xa9.tap", screenTape("summer"));
    // Passed over: no image by its name, a compressed text, a file without an extension.
    put(root / "README", Bytes(10, 'r'));
    put(root / "notes.txt.gz", makeArchive(ArchiveFormat::Gz, {{"notes.txt", Bytes(40, 'n'), false}}));
    put(root / "m" / "cover.jpg", Bytes(16, 0xFF));
    // Symlinks: to the tree's root and to themselves, which a walk that followed them would loop
    // on; a link to an image is that image.
    fs::create_symlink("..", root / "m" / "up");
    fs::create_symlink("self.tap", root / "m" / "self.tap");
    fs::create_symlink("../a.tap", root / "m" / "z-link.tap");
    // A folder the lister may not read: its image is never listed.
    put(root / "locked" / "hidden.tap", screenTape("hidden"));
    tree.unreadable = (root / "locked").string();

    const std::string r = tree.root + "/";
    tree.listed = {r + "B.tap",
                   r + "a.tap",
                   r + "a.trd",
                   r + "m/10.tap",
                   r + "m/2.tap",
                   r + "m/damaged.tap",
                   r + "m/deep/deeper/long.tap",
                   r + "m/z-link.tap",
                   r + "n.zip",
                   r + "o.tar.gz",
                   r + "p.tap.gz",
                   r + "q.zip",
                   r + "\xc3\xa9t\xc3\xa9.tap"};

    // Every file of the tree is readable by anyone, the locked folder by nobody but root.
    for (const fs::path& folder :
         {fs::path(tree.dir.path()), root, root / "m", root / "m" / "deep", root / "m" / "deep" / "deeper"})
        ::chmod(folder.c_str(), 0755);
    ::chmod(tree.unreadable.c_str(), 0);
}

// How the lister is run so that the locked folder is locked to it: as nobody when the tests run
// as root. Empty with a reason in `skip` where that cannot be.
std::string unprivileged(std::string& skip)
{
    if (::geteuid() != 0)
        return {};
    if (std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true >/dev/null 2>&1") != 0)
        skip = "running as root, and setpriv cannot run the lister as nobody here";
    return "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
}

class ListerTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        makeTree(m_tree);
        std::string skip;
        m_prefix = unprivileged(skip);
        if (!skip.empty())
            GTEST_SKIP() << skip;
    }
    clitest::Run lister(std::vector<std::string> args) { return runLister(args, m_prefix); }

    Tree m_tree;
    std::string m_prefix;
};

TEST_F(ListerTree, ListsTheSameWithOneWorkerAndWithEightTextJsonCheckAndSort)
{
    for (const std::vector<std::string>& shape : std::vector<std::vector<std::string>>{
             {}, {"--json"}, {"--check", "--sort", "size:desc", "--hide-erased"}, {"--json", "--check"}}) {
        std::vector<std::string> one{"-r", "-j", "1", "--summary"};
        std::vector<std::string> eight{"-r", "-j8", "--summary"};
        one.insert(one.end(), shape.begin(), shape.end());
        eight.insert(eight.end(), shape.begin(), shape.end());
        one.push_back(m_tree.root);
        eight.push_back(m_tree.root);
        const clitest::Run a = lister(one);
        const clitest::Run b = lister(eight);
        EXPECT_EQ(a.status, 1) << a.err;
        EXPECT_EQ(b.status, 1) << b.err;
        EXPECT_EQ(a.out, b.out) << "stdout differs with " << shape.size() << " options";
        EXPECT_EQ(a.err, b.err) << "stderr differs with " << shape.size() << " options";
        EXPECT_GT(a.out.size(), 256u * 1024) << "the long tape is listed whole";
    }
}

// The listing of the walk is the listing of the files it found, named in its order: the same
// headings and blank lines, whoever formatted which image.
TEST_F(ListerTree, ListsTheFilesOfTheWalkInByteOrderOfTheirNames)
{
    const clitest::Run walked = lister({"-r", "-j", "8", m_tree.root});
    const clitest::Run named = lister(m_tree.listed);
    EXPECT_EQ(walked.out, named.out);
    std::vector<std::string> headings;
    for (std::size_t at = walked.out.find("==> "); at != std::string::npos; at = walked.out.find("\n==> ", at + 1)) {
        const std::size_t start = walked.out[at] == '\n' ? at + 1 : at;
        headings.push_back(walked.out.substr(start, walked.out.find('\n', start) - start));
    }
    const std::string r = m_tree.root + "/";
    const std::vector<std::string> expected{
        "==> " + r + "B.tap <==",
        "==> " + r + "a.tap <==",
        "==> " + r + "a.trd <==",
        "==> " + r + "m/10.tap <==",
        "==> " + r + "m/2.tap <==",
        "==> " + r + "m/damaged.tap <==",
        "==> " + r + "m/deep/deeper/long.tap <==",
        "==> " + r + "m/z-link.tap <==",
        "==> " + r + "n.zip \xc2\xbb one.tap <==",
        "==> " + r + "n.zip \xc2\xbb two.trd <==",
        "==> " + r + "o.tar.gz \xc2\xbb in/tar.tap <==",
        "==> " + r + "p.tap.gz \xc2\xbb p.tap <==",
        "==> " + r + "\xc3\xa9t\xc3\xa9.tap <==",
    };
    EXPECT_EQ(headings, expected);
}

TEST_F(ListerTree, SummaryCountsTheTreeAndTheUnreadableFolderIsOneReportLine)
{
    const clitest::Run run = lister({"-r", "--summary", m_tree.root});
    EXPECT_EQ(run.status, 1);
    // The locked folder's report is at its place in the walk, after a.trd and before the folder
    // m with its damaged tape, and q.zip that holds no image; the summary ends it.
    const std::string folderLine =
        "veltrane-ls: " + m_tree.unreadable + ": error: the folder cannot be read (Permission denied)\n";
    const std::size_t folder = run.err.find(folderLine);
    ASSERT_NE(folder, std::string::npos) << run.err;
    EXPECT_GT(run.err.find("damaged.tap"), folder);
    EXPECT_GT(run.err.find("q.zip"), run.err.find("damaged.tap"));
    EXPECT_EQ(run.err.find("hidden.tap"), std::string::npos);
    const std::string summary = "veltrane-ls: read 9 images, 4 archives and 4 images in archives; 2 failed; "
                                "5 files passed over; 1 folder unreadable\n";
    ASSERT_GE(run.err.size(), summary.size());
    EXPECT_EQ(run.err.substr(run.err.size() - summary.size()), summary) << run.err;
}

TEST_F(ListerTree, ProgressIsNeverWrittenWhenStandardErrorIsNoTerminal)
{
    const clitest::Run quiet = lister({"-r", "-j", "4", m_tree.root});
    const clitest::Run progress = lister({"-r", "-j", "4", "--progress", m_tree.root});
    EXPECT_EQ(progress.out, quiet.out);
    EXPECT_EQ(progress.err, quiet.err);
}

// Many small images: the ring of entries goes round many times while workers wait their turn.
TEST(ListerTreeMany, AThousandImagesListTheSameWithAnyNumberOfWorkers)
{
    TempDir dir;
    const fs::path root = fs::path(dir.path()) / "many";
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "d" + std::to_string(i % 7) + "/t" + std::to_string(i) + ".tap";
        if (i % 10 == 3)
            put(root / (name + ".zip"), makeArchive(ArchiveFormat::Zip, {{"t.tap", screenTape(name), false}}));
        else
            put(root / name, screenTape(name));
    }
    const clitest::Run one = runLister({"-r", "-j", "1", "--json", "--summary", root.string()});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.err, "veltrane-ls: read 900 images, 100 archives and 100 images in archives; 0 failed; "
                       "0 files passed over; 0 folders unreadable\n");
    for (const char* jobs : {"2", "3", "16"}) {
        const clitest::Run many = runLister({"-r", "-j", jobs, "--json", "--summary", root.string()});
        EXPECT_EQ(many.out, one.out) << "-j " << jobs;
        EXPECT_EQ(many.err, one.err) << "-j " << jobs;
    }
}

// The workers' limits at their smallest make every wait of the run happen: for a free slot, for
// room among the bytes being read, for the backlog to be written, and for an entry's turn with
// each piece of its output. The output stays the one-thread output.
TEST(ListerTreeLimits, TheSmallestLimitsWaitAtEveryTurnAndChangeNoByte)
{
    TempDir dir;
    const fs::path root = fs::path(dir.path()) / "limits";
    for (int i = 0; i < 120; ++i) {
        const std::string name = "d" + std::to_string(i % 3) + "/t" + std::to_string(i) + ".tap";
        if (i % 10 == 3)
            put(root / (name + ".zip"), makeArchive(ArchiveFormat::Zip, {{"t.tap", screenTape(name), false}}));
        else
            put(root / name, i % 40 == 7 ? longTape() : screenTape(name));
    }
    put(root / "d1" / "broken.tap", Bytes(3, 0x13));
    listing::StringSink oneOut;
    listing::StringSink oneErr;
    EXPECT_EQ(listing::run({"-r", "-j", "1", root.string()}, oneOut, oneErr), 1);
    ASSERT_NE(oneErr.text, "");

    listing::Options options;
    std::string problem;
    ASSERT_TRUE(listing::parseArguments({"-r", root.string()}, options, problem)) << problem;
    listing::ParallelLimits tiny;
    tiny.slotsPerWorker = 1;
    tiny.extraSlots = 1;
    tiny.backlogBytes = 1;
    tiny.heldBytes = 1;
    tiny.bytesInFlight = 1;
    listing::ParallelLimits backlog; // only the backlog and the turn of a long listing are small
    backlog.backlogBytes = 2000;
    backlog.heldBytes = 3000;
    for (const auto& [limits, workers] : {std::pair{tiny, 2u}, std::pair{tiny, 5u}, std::pair{backlog, 7u}}) {
        listing::StringSink out;
        listing::StringSink err;
        listing::Tally tally;
        {
            listing::ProgressLine progress(out, err, false);
            listing::Writer outWriter(progress.out());
            listing::Writer errWriter(progress.err());
            EXPECT_TRUE(listing::listInParallel(options, workers, true, tally, progress, outWriter, errWriter, limits));
        }
        EXPECT_EQ(out.text, oneOut.text) << workers << " workers";
        EXPECT_EQ(err.text, oneErr.text) << workers << " workers";
        EXPECT_EQ(tally.images, 109u);
        EXPECT_EQ(tally.members, 12u);
        EXPECT_EQ(tally.failed, 1u);
    }
}

TEST(ListerTreeUsage, TheCollectionOptionsGoWithAListingOnly)
{
    struct Case {
        std::vector<std::string> args;
        const char* problem;
    };
    const std::vector<Case> cases{
        {{"-r", "--basic", "1", "x.tap"}, "--basic prints one record, not a listing: it takes no -r"},
        {{"-j", "2", "--screen", "x.tap"}, "--screen prints one record, not a listing: it takes no --jobs"},
        {{"--summary", "--extract", "1", "x.tap"},
         "--extract takes records out, it lists nothing: it takes no --summary"},
        {{"--jobs", "0", "x.tap"}, "--jobs needs a number of workers from 1 to 256, not '0'"},
        {{"-jx", "x.tap"}, "--jobs needs a number of workers from 1 to 256, not 'x'"},
        {{"--jobs=300", "x.tap"}, "--jobs needs a number of workers from 1 to 256, not '300'"},
    };
    for (const Case& c : cases) {
        const clitest::Run run = runLister(c.args);
        EXPECT_EQ(run.status, 2) << c.problem;
        EXPECT_EQ(run.err, std::string("veltrane-ls: ") + c.problem + "; try 'veltrane-ls --help'\n");
    }
}

TEST(TreeWalkNames, AFileIsListedWhenItsExtensionNamesAnImageOrAnArchive)
{
    struct Case {
        const char* name;
        bool listed;
    };
    for (const Case& c :
         {Case{"game.tap", true}, Case{"GAME.TZX", true}, Case{"disk.dsk", true}, Case{"file.$C", true},
          Case{"pack.zip", true}, Case{"pack.7z", true}, Case{"pack.tar.xz", true}, Case{"pack.tgz", true},
          Case{"game.tap.gz", true}, Case{"disk.trd.bz2", true}, Case{"pack.tar.gz", true}, Case{"README", false},
          Case{"game", false}, Case{"notes.txt", false}, Case{"notes.txt.gz", false}, Case{"game.gz", false},
          Case{".tap", true}, Case{"cover.jpg", false}})
        EXPECT_EQ(listing::isListedName(c.name), c.listed) << c.name;
}

TEST(ProgressText, KeepsTheEndOfAPathTooLongForTheTerminal)
{
    EXPECT_EQ(listing::ProgressLine::text(1, 0.4, "a.tap", 80), "veltrane-ls: 1 image, 0/s: a.tap");
    EXPECT_EQ(listing::ProgressLine::text(1200, 339.6, "dir/game.tap", 80),
              "veltrane-ls: 1200 images, 340/s: dir/game.tap");
    // The counts take 33 columns and one is left free: at 42 columns the path has 8, of which
    // "..." takes 3; a character of two bytes counts as one column and is never cut in half.
    EXPECT_EQ(listing::ProgressLine::text(1200, 340, "folder/\xc3\xa9t\xc3\xa9.tap", 42),
              "veltrane-ls: 1200 images, 340/s: ...\xc3\xa9.tap");
    EXPECT_EQ(listing::ProgressLine::text(1200, 340, "folder/\xc3\xa9t\xc3\xa9.tap", 48),
              "veltrane-ls: 1200 images, 340/s: folder/\xc3\xa9t\xc3\xa9.tap");
    EXPECT_EQ(listing::ProgressLine::text(5, 5, "a\nb.tap", 80), "veltrane-ls: 5 images, 5/s: a\\nb.tap");
    EXPECT_EQ(listing::ProgressLine::text(5, 5, "long/path.tap", 30), "veltrane-ls: 5 images, 5/s");
}

// Two streams on one terminal: the line is drawn on stderr, and taken away before any byte of the
// listing or of a report reaches the terminal, and at the end.
TEST(ProgressLineOnATerminal, IsTakenAwayBeforeEveryWriteAndAtTheEnd)
{
    struct Terminal : listing::ByteSink {
        explicit Terminal(std::string& screen) : text(screen) {}
        bool write(const char* data, std::size_t size) override
        {
            text.append(data, size);
            return true;
        }
        std::string failureReason() const override { return {}; }
        bool isTerminal() const override { return true; }
        std::string& text;
    };
    std::string screen;
    Terminal out(screen);
    Terminal err(screen);
    {
        listing::ProgressLine progress(out, err, true);
        progress.update(1, "a.tap"); // too soon after the start: nothing drawn
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        progress.update(2, "b.tap");
        progress.out().write("row\n", 4);
        progress.out().write("row\n", 4); // the line is away already
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        progress.update(3, "c.tap");
        progress.err().write("report\n", 7);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        progress.update(4, "d.tap");
    }
    const std::size_t drawn = screen.find("veltrane-ls: 2 images, ");
    ASSERT_NE(drawn, std::string::npos) << screen;
    EXPECT_EQ(screen.substr(0, 1), "\r");
    EXPECT_EQ(screen.find("b.tap\033[K\r\033[Krow\nrow\n\r"), screen.find("b.tap")) << screen;
    EXPECT_NE(screen.find("c.tap\033[K\r\033[Kreport\n\r"), std::string::npos) << screen;
    // The destructor takes the last line away.
    EXPECT_EQ(screen.substr(screen.size() - 4), "\r\033[K") << screen;
    EXPECT_EQ(screen.find("a.tap"), std::string::npos);

    // Not on a terminal, or not asked for: the bytes pass as they are.
    std::string file;
    struct File : Terminal {
        using Terminal::Terminal;
        bool isTerminal() const override { return false; }
    } plainErr(file);
    listing::ProgressLine none(out, plainErr, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    none.update(5, "e.tap");
    none.err().write("x", 1);
    EXPECT_EQ(file, "x");
}

TEST(SummaryLine, SaysEachCountInTheSingularWhereItIsOne)
{
    listing::Tally tally;
    tally.images = 1;
    tally.archives = 1;
    tally.members = 1;
    tally.failed = 1;
    tally.passedOver = 1;
    tally.badFolders = 1;
    EXPECT_EQ(listing::summaryLine(tally), "veltrane-ls: read 1 image, 1 archive and 1 image in an archive; 1 failed; "
                                           "1 file passed over; 1 folder unreadable");
    EXPECT_EQ(listing::summaryLine(listing::Tally{}),
              "veltrane-ls: read 0 images, 0 archives and 0 images in archives; 0 failed; 0 files passed over; "
              "0 folders unreadable");
}

} // namespace
