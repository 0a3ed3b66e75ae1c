// The copy that libdsk is handed: a sealed memfd on Linux, a copy in a private folder elsewhere.
// Besides the settings, the member files of archives and extraction, the one place of the
// programs that writes a file: a new one, in a folder that it has just made for itself.
#include "SealedCopy.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileStreaming.h"
#include "ReportUnitError.h"

#if defined(__linux__) && defined(MFD_ALLOW_SEALING) && defined(F_ADD_SEALS)
#define VELTRANE_SEALED_FILES 1
#endif

namespace zxMedia {

namespace {

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

#if defined(VELTRANE_SEALED_FILES)
// A memfd that holds the bytes, sealed, and the name it opens under; -1 when any step fails.
int sealedFile(const std::uint8_t* bytes, std::size_t size, std::string& path)
{
    const int fd = ::memfd_create("veltrane-image", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    path = "/proc/self/fd/" + std::to_string(fd);
    if (writeAll(fd, bytes, size) &&
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) == 0 &&
        ::access(path.c_str(), R_OK) == 0)
        return fd;
    ::close(fd);
    path.clear();
    return -1;
}
#endif

} // namespace

SealedCopy::~SealedCopy() { release(); }

void SealedCopy::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_folder.empty()) {
        // The folder and whatever the library may have made in it.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    m_folder.clear();
    m_path.clear();
}

bool SealedCopy::fail(const std::string& what, int error)
{
    release();
    m_error = what + ": " + FileStreaming::SystemErrorText(error);
    return false;
}

bool SealedCopy::Make(const std::uint8_t* bytes, std::size_t size)
{
#if defined(VELTRANE_SEALED_FILES)
    release();
    m_fd = sealedFile(bytes, size, m_path);
    if (m_fd >= 0) {
        m_error.clear();
        return true;
    }
    // A kernel or a file system without sealing, or no /proc to name the file by: the copy in a
    // private folder does what the seal did.
#endif
    return MakeInPrivateFolder(bytes, size);
}

bool SealedCopy::MakeInPrivateFolder(const std::uint8_t* bytes, std::size_t size)
{
    release();
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    if (error || folder.empty())
        folder = "/tmp";
    if (folder.back() != '/')
        folder += '/';
    folder += "veltrane-image-XXXXXX";
    std::vector<char> made(folder.begin(), folder.end());
    made.push_back('\0');
    // mkdtemp makes the folder new, under a name no other file has; the mode is set again, so
    // that no umask changes it: no one else may enter the folder or name a file in it.
    if (::mkdtemp(made.data()) == nullptr)
        return fail(veltrane::quoted(folder), errno);
    m_folder = made.data();
    if (::chmod(m_folder.c_str(), 0700) != 0)
        return fail(veltrane::quoted(m_folder), errno);
    const std::string path = m_folder + "/image";
    // A new file (never one that is there, never through a link), which the owner may only read.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0400);
    if (fd < 0)
        return fail(veltrane::quoted(path), errno);
    const bool written = ::fchmod(fd, 0400) == 0 && writeAll(fd, bytes, size);
    const int writeError = errno;
    if (::close(fd) != 0 && written)
        return fail(veltrane::quoted(path), errno);
    if (!written)
        return fail(veltrane::quoted(path), writeError);
    m_path = path;
    m_error.clear();
    return true;
}

} // namespace zxMedia
