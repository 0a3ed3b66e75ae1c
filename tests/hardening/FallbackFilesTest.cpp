// Where the unnamed files fail at run time (a kernel without memfd_create, a temporary folder
// whose file system refuses O_TMPFILE with EOPNOTSUPP), the lister still reads archives and disk
// containers, through the files that macOS gets: members inflated into files that mkstemp makes
// and unlinks at once, and libdsk's copy in a private folder. Both go with the run: the temporary
// folder is left as it was. The failures are made by NoUnnamedFiles, loaded with LD_PRELOAD.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include "ContainerBuilders.h"
#include "ImageBuilders.h"
#if VELTRANE_WITH_ARCHIVES
#include "ArchiveWriter.h"
#endif

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Listing {
    int status = -1;
    std::string out;
    std::string err;
};

class FallbackFiles : public ::testing::Test {
protected:
    // The lister's listing of `image`; with `refusing`, under the library that refuses unnamed files,
    // whose refusals are kept in m_refused.
    Listing list(const std::string& image, bool refusing)
    {
        const char* binary = std::getenv("VELTRANE_BINARY_DIR");
        std::string command;
        if (refusing)
            // A sanitized lister takes a library loaded before its runtime.
            command = "LD_PRELOAD='" + std::string(VELTRANE_TEST_NO_UNNAMED_FILES) + "' VELTRANE_REFUSED_CALLS='" +
                      m_refused + "' TMPDIR='" + m_temporary.path() +
                      "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
        command += "'" + std::string(binary != nullptr ? binary : ".") + "/bin/veltrane-ls' '" + image + "' > '" +
                   m_output.file("out") + "' 2> '" + m_output.file("err") + "'";
        Listing listing;
        const int status = std::system(command.c_str());
        listing.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        listing.out = readText(m_output.file("out"));
        listing.err = readText(m_output.file("err"));
        return listing;
    }

    // Lists the image both ways: the same listing, the calls named refused, and nothing left in
    // the temporary folder.
    void expectTheSameListing(const std::string& image, const std::string& refusedCall)
    {
        const Listing plain = list(image, false);
        ASSERT_EQ(plain.status, 0) << plain.err;
        const Listing refused = list(image, true);
        EXPECT_EQ(refused.status, 0) << refused.err;
        EXPECT_EQ(refused.out, plain.out);
        EXPECT_EQ(refused.err, "");
        EXPECT_NE(readText(m_refused).find(refusedCall), std::string::npos) << "the call was refused";
        EXPECT_TRUE(std::filesystem::is_empty(m_temporary.path())) << "the temporary folder is left as it was";
    }

    imagebuilders::TempDir m_images;
    imagebuilders::TempDir m_temporary;
    imagebuilders::TempDir m_output;
    const std::string m_refused = m_output.file("refused");
    const imagebuilders::Bytes m_tape = imagebuilders::TapeBuilder().file("Dizzy", 300).file("Code", 4000).tap();
};

#if VELTRANE_WITH_ARCHIVES
// A zip's member says it is small, and would go into a memfd.
TEST_F(FallbackFiles, AZipsMemberGoesIntoAnUnlinkedFileWithoutMemfd)
{
    using testsupport::ArchiveFormat;
    expectTheSameListing(
        m_images.write("game.zip", testsupport::makeArchive(ArchiveFormat::Zip, {{"game.tap", m_tape}})),
        "memfd_create");
}

// A gz's member says nothing of its size, and would go into an O_TMPFILE.
TEST_F(FallbackFiles, AGzsImageGoesIntoAnUnlinkedFileWhereOTmpfileIsRefused)
{
    using testsupport::ArchiveFormat;
    expectTheSameListing(m_images.write("game.tap.gz", testsupport::makeArchive(ArchiveFormat::Gz, {{"x", m_tape}})),
                         "O_TMPFILE");
}
#endif

#if VELTRANE_WITH_CONTAINERS
TEST_F(FallbackFiles, ADiskContainerIsReadFromACopyInAPrivateFolderWithoutASealedFile)
{
    imagebuilders::DiskImageBuilder disk;
    disk.addFileData("boot", 'B', 300, 300, imagebuilders::Bytes(300, 1)).addFile("code", 'C', 32768, 6912, 27);
    expectTheSameListing(m_images.write("game.td0", imagebuilders::teleDisk(imagebuilders::rawFromTrd(disk.trd()))),
                         "memfd_create");
}
#endif

} // namespace
