// The writer of extracted files: new files only, in its folder only, never through a symlink,
// never over what is there unless told, never over the image, and nothing left of a failed write.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ExtractTestSupport.h"
#include "PeerTools.h"
#include "SafeWriter.h"

using namespace extracttest;
using extraction::OutputFolder;
namespace fs = std::filesystem;

namespace {

// Lists hidden entries too, so a leftover temporary file shows up whatever its name. A set,
// because the iterator promises no order.
std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string textOf(const std::string& path)
{
    const Bytes bytes = testsupport::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The output folder "out" lies inside a temporary root of its own, so a test can also look beside
// it for files that got out. Reports pile up in m_sink over the whole test; a test that compares
// the full list therefore also proves that nothing else was reported.
class SafeWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_root.file("out");
        // A fatal failure here keeps the test body from running without its folder.
        ASSERT_TRUE(fs::create_directory(m_folder));
    }

    bool write(OutputFolder& folder, const std::string& name, const std::string& text, bool replace)
    {
        // The sink is installed for this one call; what it collected stays in m_sink after the
        // guard is gone.
        veltrane::ScopedReportSink guard(m_sink);
        return folder.write(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), replace);
    }

    bool open(OutputFolder& folder)
    {
        veltrane::ScopedReportSink guard(m_sink);
        return folder.open(m_folder);
    }

    std::vector<std::string> reports() const { return textsOf(m_sink); }

    imagebuilders::TempDir m_root;
    std::string m_folder;
    veltrane::CapturingReportSink m_sink;
};

TEST_F(SafeWriterTest, MakesTheFileAndNothingElse)
{
    OutputFolder folder;
    ASSERT_TRUE(open(folder));
    EXPECT_TRUE(write(folder, "game.$C", "bytes", false));
    EXPECT_EQ(entriesOf(m_folder), std::set<std::string>{"game.$C"});
    EXPECT_EQ(textOf(m_folder + "/game.$C"), "bytes");
    EXPECT_EQ(folder.pathOf("game.$C"), m_folder + "/game.$C");
    EXPECT_TRUE(reports().empty());
}

TEST_F(SafeWriterTest, AnExistingFileIsKeptUnlessReplacingIsAsked)
{
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // the folder is opened.
    std::ofstream(m_folder + "/a.C") << "old";
    OutputFolder folder;
    ASSERT_TRUE(open(folder));
    EXPECT_FALSE(write(folder, "a.C", "new", false));
    EXPECT_EQ(textOf(m_folder + "/a.C"), "old");
    EXPECT_EQ(reports(), std::vector<std::string>{extractReport(extraction::msgFileExists, m_folder + "/a.C")});
    // The same name and text as the refused call: the flag alone makes the difference.
    EXPECT_TRUE(write(folder, "a.C", "new", true));
    EXPECT_EQ(textOf(m_folder + "/a.C"), "new");
    EXPECT_EQ(entriesOf(m_folder), std::set<std::string>{"a.C"}) << "no temporary file is left";
}

// A symlink planted at the name, to a file outside the folder or to nothing, is never followed:
// kept when nothing is to be replaced, and itself replaced, not its target, when it is.
TEST_F(SafeWriterTest, APlantedSymlinkIsNotFollowed)
{
    const std::string victim = m_root.write("victim", {'s', 'e', 'c', 'r', 'e', 't'});
    ASSERT_EQ(::symlink(victim.c_str(), (m_folder + "/a.C").c_str()), 0);
    // Nothing is created at this path. An ordinary creating open of b.C would follow the dangling
    // link and make the file here, outside the folder.
    const std::string nowhere = m_root.file("created-through-the-link");
    ASSERT_EQ(::symlink(nowhere.c_str(), (m_folder + "/b.C").c_str()), 0);
    OutputFolder folder;
    ASSERT_TRUE(open(folder));

    EXPECT_FALSE(write(folder, "a.C", "new", false));
    EXPECT_FALSE(write(folder, "b.C", "new", false));
    EXPECT_EQ(textOf(victim), "secret");
    EXPECT_FALSE(fs::exists(nowhere));
    // is_symlink looks at the link itself, where exists() above follows it.
    EXPECT_TRUE(fs::is_symlink(m_folder + "/a.C"));

    EXPECT_TRUE(write(folder, "a.C", "new", true));
    EXPECT_TRUE(write(folder, "b.C", "new", true));
    EXPECT_EQ(textOf(victim), "secret");
    EXPECT_FALSE(fs::exists(nowhere));
    // The link has given way to a regular file, so the text read below comes from the folder and
    // not from the victim.
    EXPECT_FALSE(fs::is_symlink(m_folder + "/a.C"));
    EXPECT_EQ(textOf(m_folder + "/a.C"), "new");
    EXPECT_EQ(textOf(m_folder + "/b.C"), "new");
}

TEST_F(SafeWriterTest, NamesThatLeaveTheFolderAreRefused)
{
    OutputFolder folder;
    ASSERT_TRUE(open(folder));
    // The last name needs its explicit length of 3: cut at the NUL it would be plain "a", a valid
    // name. Replacing is allowed for each of them, so a refusal can only come from the name.
    for (const std::string& name :
         std::vector<std::string>{"../escaped", "a/b", "..", ".", "", std::string("a\0b", 3)}) {
        EXPECT_FALSE(write(folder, name, "x", true)) << name;
        // Reports of the earlier names are still in the sink, so the newest one is read.
        EXPECT_EQ(m_sink.reports.back().text, extractReport(extraction::msgNotAName, folder.pathOf(name)));
    }
    EXPECT_TRUE(entriesOf(m_folder).empty());
    // "../escaped" would have landed here, next to the output folder.
    EXPECT_EQ(entriesOf(m_root.path()), std::set<std::string>{"out"});
}

// The image being read is never replaced, under its own name or under another name of it.
TEST_F(SafeWriterTest, TheImageIsNeverReplaced)
{
    const std::string image = m_folder + "/game.tap";
    std::ofstream(image) << "image";
    // A hard link gives the same file a second name, so comparing paths would not be enough to
    // recognise the image.
    ASSERT_EQ(::link(image.c_str(), (m_folder + "/other.tap").c_str()), 0);
    OutputFolder folder;
    ASSERT_TRUE(open(folder));
    // The identity is taken from the existing file, and must be handed over before the writes it
    // is to stop.
    folder.protect(extraction::IdentityOf(image));
    EXPECT_FALSE(write(folder, "game.tap", "new", true));
    EXPECT_FALSE(write(folder, "other.tap", "new", true));
    EXPECT_EQ(textOf(image), "image");
    EXPECT_EQ(reports(), (std::vector<std::string>{extractReport(extraction::msgIsTheImage, image),
                                                   extractReport(extraction::msgIsTheImage, m_folder + "/other.tap")}));
    // Both names are still there and no temporary file was added.
    EXPECT_EQ(entriesOf(m_folder), (std::set<std::string>{"game.tap", "other.tap"}));
}

TEST_F(SafeWriterTest, SomethingThatIsNoFileIsNeverReplaced)
{
    ASSERT_TRUE(fs::create_directory(m_folder + "/sub"));
    OutputFolder folder;
    ASSERT_TRUE(open(folder));
    // A directory is refused even with replacing allowed.
    EXPECT_FALSE(write(folder, "sub", "x", true));
    EXPECT_TRUE(fs::is_directory(m_folder + "/sub"));
    EXPECT_EQ(reports(), std::vector<std::string>{extractReport(extraction::msgNotAFile, m_folder + "/sub")});
    EXPECT_EQ(entriesOf(m_folder), std::set<std::string>{"sub"});
}

// A disk that fills up is met here as a file size limit (RLIMIT_FSIZE, with SIGXFSZ ignored, so
// that write() fails with EFBIG instead of the process ending): it needs no small file system of
// its own, which a test without root cannot mount. The partial file goes.
TEST_F(SafeWriterTest, AFullDiskLeavesNoPartialFile)
{
    OutputFolder folder;
    ASSERT_TRUE(open(folder));
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The soft limit may not exceed the hard one, so a hard limit below 4096 would make the
    // setrlimit call below fail.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 4096)
        GTEST_SKIP() << "the file size limit is already below 4096 bytes";
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. A process without privileges can raise that again up to the
    // hard limit, but could not win back a lowered hard limit.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 65536 bytes against a limit of 4096: the file can be created and begun, and fails part of
    // the way through.
    const bool written = write(folder, "big.C", std::string(65536, 'x'), false);
    // The limit goes back first and the signal handler second, so no write meets the low limit
    // with the default action, which ends the process. The results are checked only afterwards,
    // because a failing ASSERT returns at once and would leave the limit in force.
    const int restored = ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(restored, 0);

    EXPECT_FALSE(written);
    EXPECT_TRUE(entriesOf(m_folder).empty()) << "a partial file was left";
    EXPECT_EQ(reports(), std::vector<std::string>{
                             extractReport(extraction::msgWriteFailed, veltrane::quoted(m_folder + "/big.C") + ": " +
                                                                           FileStreaming::SystemErrorText(EFBIG))});
}

TEST_F(SafeWriterTest, AFolderIsMadeOnlyWhenAskedAndOnlyOneDeep)
{
    OutputFolder folder;
    // One guard for the whole test, since these calls go straight to the folder and not through
    // the helper, which opens m_folder only.
    veltrane::ScopedReportSink guard(m_sink);
    EXPECT_FALSE(folder.open(m_root.file("missing")));
    EXPECT_TRUE(folder.open(m_root.file("made"), true));
    EXPECT_TRUE(fs::is_directory(m_root.file("made")));
    // The parent "no" is missing as well, and making it would be a second level.
    EXPECT_FALSE(folder.open(m_root.file("no/such"), true));
    EXPECT_FALSE(fs::exists(m_root.file("no")));
    // One report each for "missing" and "no/such", none for the folder that was made. Fatal,
    // because the next line indexes the list.
    ASSERT_EQ(m_sink.reports.size(), 2u);
    EXPECT_EQ(m_sink.reports[0].text,
              extractReport(extraction::msgFolderUnusable,
                            veltrane::quoted(m_root.file("missing")) + ": " + FileStreaming::SystemErrorText(ENOENT)));
}

TEST_F(SafeWriterTest, AFolderThatCannotBeWrittenToIsReported)
{
    // Permission bits do not hold root back, so the write would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    OutputFolder folder;
    ASSERT_TRUE(open(folder));
    // Write permission goes only after the folder was opened, so it is the creation of the file
    // that fails and not the opening. The mode is put back before the checks.
    ASSERT_EQ(::chmod(m_folder.c_str(), 0555), 0);
    EXPECT_FALSE(write(folder, "a.C", "x", false));
    ::chmod(m_folder.c_str(), 0755);
    EXPECT_TRUE(entriesOf(m_folder).empty());
    // The cause names the folder and not a.C, as it is the folder that refuses the new entry.
    EXPECT_EQ(reports(), std::vector<std::string>{
                             extractReport(extraction::msgCreateFailed, veltrane::quoted(m_folder) + ": " +
                                                                            FileStreaming::SystemErrorText(EACCES))});
}

} // namespace
