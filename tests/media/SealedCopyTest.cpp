// The copy of a container that libdsk is handed. On Linux a sealed memfd, which takes no write;
// elsewhere, and where that cannot be had, a copy in a private folder, which is tested here by
// calling it directly: whatever the library does, it does to that copy, never to the image.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <libdsk.h>

#include "ContainerBuilders.h"
#include "MediaTestSupport.h"
#include "SealedCopy.h"

using namespace mediatest;

namespace {

namespace fs = std::filesystem;

Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

unsigned modeOf(const std::string& path)
{
    struct stat facts {};
    EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
    return facts.st_mode & 07777;
}

Bytes someBytes()
{
    Bytes bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13);
    return bytes;
}

class SealedCopyTest : public MediaTest {
protected:
    imagebuilders::TempDir m_temporary;
    ScopedVariable m_tmpdir{"TMPDIR", m_temporary.path()};
};

TEST_F(SealedCopyTest, OnLinuxItIsASealedFileInMemoryThatTakesNoWrite)
{
    const Bytes bytes = someBytes();
    zxMedia::SealedCopy copy;
    ASSERT_TRUE(copy.Make(bytes.data(), bytes.size())) << copy.Error();
    EXPECT_TRUE(copy.Folder().empty());
    EXPECT_EQ(copy.Path().rfind("/proc/self/fd/", 0), 0u) << copy.Path();
    EXPECT_EQ(readBytes(copy.Path()), bytes);
    // Opened for writing by name, as the library opens it, it takes nothing.
    const int fd = ::open(copy.Path().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::uint8_t byte = 0;
    errno = 0;
    EXPECT_EQ(::pwrite(fd, &byte, 1, 0), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(::ftruncate(fd, 0), 0);
    ::close(fd);
    EXPECT_EQ(readBytes(copy.Path()), bytes);
    EXPECT_TRUE(entriesOf(m_temporary.path()).empty()) << "nothing in the temporary folder";
}

TEST_F(SealedCopyTest, InAPrivateFolderItIsACopyOnlyItsOwnerMayRead)
{
    const Bytes bytes = someBytes();
    zxMedia::SealedCopy copy;
    ASSERT_TRUE(copy.MakeInPrivateFolder(bytes.data(), bytes.size())) << copy.Error();
    const fs::path folder(copy.Folder());
    EXPECT_EQ(folder.parent_path(), fs::path(m_temporary.path())) << "in the temporary folder";
    EXPECT_EQ(entriesOf(m_temporary.path()), std::set<std::string>{folder.filename().string()});
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(fs::path(copy.Path()).parent_path(), folder);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy.Path())));
    EXPECT_EQ(modeOf(copy.Path()), 0400u);
    EXPECT_EQ(readBytes(copy.Path()), bytes);
    EXPECT_TRUE(copy.Error().empty());
}

TEST_F(SealedCopyTest, ThePrivateFolderGoesWithTheObjectWithWhateverWasMadeInIt)
{
    std::string folder;
    {
        const Bytes bytes = someBytes();
        zxMedia::SealedCopy copy;
        ASSERT_TRUE(copy.MakeInPrivateFolder(bytes.data(), bytes.size()));
        folder = copy.Folder();
        // A file that a library might make beside its file.
        std::ofstream(folder + "/image.bak") << "backup";
        zxMedia::SealedCopy other;
        ASSERT_TRUE(other.MakeInPrivateFolder(bytes.data(), 10));
        EXPECT_NE(other.Folder(), folder) << "each copy has a folder of its own";
        EXPECT_EQ(entriesOf(m_temporary.path()).size(), 2u);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_TRUE(entriesOf(m_temporary.path()).empty());
}

TEST_F(SealedCopyTest, WhereNoPrivateFolderCanBeMadeNothingIsLeftAndTheReasonIsSaid)
{
    // A folder of /proc: a folder, where nothing can be made.
    ScopedVariable proc("TMPDIR", "/proc");
    const Bytes bytes = someBytes();
    zxMedia::SealedCopy copy;
    EXPECT_FALSE(copy.MakeInPrivateFolder(bytes.data(), bytes.size()));
    EXPECT_TRUE(copy.Path().empty());
    EXPECT_TRUE(copy.Folder().empty());
    EXPECT_EQ(copy.Error().rfind("'/proc/veltrane-image-XXXXXX': ", 0), 0u) << copy.Error();
}

TEST_F(SealedCopyTest, WhatTheLibraryWritesThroughThePrivateCopyNeverReachesTheImage)
{
    imagebuilders::DiskImageBuilder disk;
    disk.addFileData("boot", 'B', 300, 300, Bytes(300, 0x55));
    const Bytes image = imagebuilders::extendedDsk(imagebuilders::rawFromTrd(disk.trd()));
    const std::string path = m_dir.write("game.dsk", image);
    const Bytes loaded = readBytes(path);
    zxMedia::SealedCopy copy;
    ASSERT_TRUE(copy.MakeInPrivateFolder(loaded.data(), loaded.size()));

    DSK_PDRIVER driver = nullptr;
    ASSERT_EQ(dsk_open(&driver, copy.Path().c_str(), "edsk", nullptr), DSK_ERR_OK);
    DSK_GEOMETRY geometry{};
    ASSERT_EQ(dsk_getgeom(driver, &geometry), DSK_ERR_OK);
    std::vector<std::uint8_t> sector(static_cast<std::size_t>(geometry.dg_secsize), 0xAA);
    // The copy's 0400 has the library open it to read only, unless it runs as root, whom no
    // mode stops: then what it writes lands in the copy.
    const dsk_err_t wrote = dsk_pwrite(driver, &geometry, sector.data(), 0, 0, geometry.dg_secbase);
    dsk_close(&driver);
    EXPECT_EQ(readBytes(path), image) << "the image is as it was";
    if (::geteuid() == 0) {
        EXPECT_EQ(wrote, DSK_ERR_OK);
        EXPECT_NE(readBytes(copy.Path()), image) << "the write went to the copy";
    } else {
        EXPECT_EQ(wrote, DSK_ERR_RDONLY);
        EXPECT_EQ(readBytes(copy.Path()), image);
    }
}

} // namespace
