// The files a member is inflated into. On Linux a memfd and an O_TMPFILE; the file that systems
// without them get (macOS), and that Linux gets where they fail, is made by mkstemp and unlinked
// at once: it is tested here by calling it directly, and by letting the archive reader inflate
// members into it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "Archive.h"
#include "ArchiveWriter.h"
#include "FileStreaming.h"
#include "MediaTestSupport.h"
#include "MemberSource.h"
#include "Unpacker.h"

using namespace mediatest;
using testsupport::ArchiveFormat;
using testsupport::makeArchive;

namespace {

namespace unpack = Archive::detail;

std::size_t entriesOf(const std::string& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

std::string target(int fd)
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

Bytes contentOf(int fd)
{
    struct stat facts {};
    EXPECT_EQ(::fstat(fd, &facts), 0);
    Bytes bytes(static_cast<std::size_t>(facts.st_size));
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    return bytes;
}

class MemberFiles : public MediaTest {
protected:
    // The temporary folder of the program, for the scope of a test.
    imagebuilders::TempDir m_temporary;
    ScopedVariable m_tmpdir{"TMPDIR", m_temporary.path()};
};

TEST_F(MemberFiles, AnUnlinkedFileIsMadeInTheFolderAskedAndKeepsNoNameThere)
{
    const unpack::Descriptor file = unpack::MakeUnlinkedFile(m_temporary.path());
    ASSERT_TRUE(file) << std::strerror(errno);
    EXPECT_EQ(entriesOf(m_temporary.path()), 0u) << "its name is gone at once";
    struct stat facts {};
    ASSERT_EQ(::fstat(file.get(), &facts), 0);
    EXPECT_TRUE(S_ISREG(facts.st_mode));
    EXPECT_EQ(facts.st_nlink, 0u) << "no folder holds it";
    EXPECT_EQ(facts.st_mode & 07777, 0600u) << "nobody else may read it";
    EXPECT_NE(::fcntl(file.get(), F_GETFD) & FD_CLOEXEC, 0) << "no program that the process starts inherits it";
    // It lies in the folder asked, never next to an archive.
    struct stat folder {};
    ASSERT_EQ(::stat(m_temporary.path().c_str(), &folder), 0);
    EXPECT_EQ(facts.st_dev, folder.st_dev);
    EXPECT_EQ(target(file.get()).rfind(m_temporary.path() + "/veltrane-member-", 0), 0u) << target(file.get());
    // Read and written through its descriptor only.
    const std::array<std::uint8_t, 5> bytes{1, 2, 3, 4, 5};
    ASSERT_TRUE(unpack::WriteAll(file.get(), bytes.data(), bytes.size()));
    EXPECT_EQ(contentOf(file.get()), Bytes(bytes.begin(), bytes.end()));
}

TEST_F(MemberFiles, TwoUnlinkedFilesAreTwoFiles)
{
    const unpack::Descriptor first = unpack::MakeUnlinkedFile(m_temporary.path() + "/");
    const unpack::Descriptor second = unpack::MakeUnlinkedFile(m_temporary.path() + "/");
    ASSERT_TRUE(first && second);
    struct stat a {};
    struct stat b {};
    ASSERT_EQ(::fstat(first.get(), &a), 0);
    ASSERT_EQ(::fstat(second.get(), &b), 0);
    EXPECT_NE(a.st_ino, b.st_ino);
}

TEST_F(MemberFiles, AFolderThatIsNotThereGivesNoFileAndTheSystemsReason)
{
    errno = 0;
    EXPECT_FALSE(unpack::MakeUnlinkedFile(m_temporary.file("gone")));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(MemberFiles, TheArchiveReaderInflatesMembersIntoUnlinkedFiles)
{
    const Bytes tape = imagebuilders::TapeBuilder().file("Dizzy", 300).tap();
    // A zip's member says its size and goes into the small file; a gz's does not, and goes into
    // the large one.
    for (const auto& [name, format, destination] :
         {std::tuple{"game.zip", ArchiveFormat::Zip, unpack::Destination::Small},
          std::tuple{"game.tap.gz", ArchiveFormat::Gz, unpack::Destination::Large}}) {
        SCOPED_TRACE(name);
        const std::string archive = m_dir.write(name, makeArchive(format, {{"game.tap", tape}}));
        FileStreaming::FileStreamRef stream;
        ASSERT_TRUE(FileStreaming::OpenFileStream(stream, archive));
        unpack::MemberFiles files{unpack::MakeUnlinkedFile(m_temporary.path()),
                                  unpack::MakeUnlinkedFile(m_temporary.path())};
        ASSERT_TRUE(files.small && files.large);
        unpack::UnpackJob job;
        job.job = unpack::Job::Inflate;
        job.name = Archive::ArchiveNameOf(archive);
        job.member.index = 0;
        job.member.name = format == ArchiveFormat::Zip ? "game.tap" : job.name.imageName;
        unpack::Answer answer;
        ASSERT_TRUE(unpack::RunReader(job, stream, &files, answer));
        EXPECT_EQ(reports(), Expected{});
        ASSERT_TRUE(answer.done && answer.inflated);
        EXPECT_EQ(answer.facts.destination, destination);
        const bool small = destination == unpack::Destination::Small;
        EXPECT_EQ(contentOf((small ? files.small : files.large).get()), tape);
        EXPECT_EQ(contentOf((small ? files.large : files.small).get()), Bytes());
        EXPECT_EQ(entriesOf(m_temporary.path()), 0u);
    }
}

TEST_F(MemberFiles, OnLinuxTheyAreAFileInMemoryAndAnUnnamedOneInTheTemporaryFolder)
{
    unpack::MemberFiles files;
    ASSERT_TRUE(unpack::MakeMemberFiles(files));
    EXPECT_EQ(reports(), Expected{});
    EXPECT_EQ(target(files.small.get()).rfind("/memfd:veltrane-member", 0), 0u) << target(files.small.get());
    // O_TMPFILE's file has never had a name: /proc shows it as "/#INODE (deleted)" in its folder.
    EXPECT_EQ(target(files.large.get()).rfind(m_temporary.path() + "/#", 0), 0u) << target(files.large.get());
    EXPECT_EQ(entriesOf(m_temporary.path()), 0u);
}

} // namespace
