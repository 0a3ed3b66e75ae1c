// The sealed copy on Linux: a memfd, filled, then sealed so that no write of any kind reaches it.
#include "SealedCopy.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zxMedia {

#if defined(__linux__)

SealedCopy::~SealedCopy()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SealedCopy::Make(const std::uint8_t* bytes, std::size_t size)
{
    const int fd = ::memfd_create("veltrane-image", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, bytes + done, size - done);
        if (wrote <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = "/proc/self/fd/" + std::to_string(fd);
    return true;
}

#else

// Elsewhere there is no file that can be sealed against writing: the containers are not read.
SealedCopy::~SealedCopy() = default;

bool SealedCopy::Make(const std::uint8_t*, std::size_t) { return false; }

#endif

} // namespace zxMedia
