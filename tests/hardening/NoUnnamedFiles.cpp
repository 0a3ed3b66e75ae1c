// Loaded with LD_PRELOAD into a program under test: the calls that make a file without a name fail
// as they fail where the system or its file system lacks them, memfd_create with ENOSYS and an
// open of O_TMPFILE with EOPNOTSUPP, so that a test sees the program fall back at run time. Each
// refused call is named on a line of the file that VELTRANE_REFUSED_CALLS names, if any.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using OpenAt = int (*)(int, const char*, int, ...);

OpenAt realOpenAt()
{
    static const auto real = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, "openat"));
    return real;
}

int refuse(const char* call, int error)
{
    if (const char* log = std::getenv("VELTRANE_REFUSED_CALLS"); log != nullptr && *log != '\0') {
        const int fd = realOpenAt()(AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!::write(fd, call, std::strlen(call));
            (void)!::write(fd, "\n", 1);
            ::close(fd);
        }
    }
    errno = error;
    return -1;
}

bool unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

int openIn(int folder, const char* path, int flags, std::va_list arguments)
{
    if (unnamed(flags))
        return refuse("O_TMPFILE", EOPNOTSUPP);
    const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
    return realOpenAt()(folder, path, flags, mode);
}

} // namespace

extern "C" {

int memfd_create(const char*, unsigned int) { return refuse("memfd_create", ENOSYS); }

int open(const char* path, int flags, ...)
{
    std::va_list arguments;
    va_start(arguments, flags);
    const int fd = openIn(AT_FDCWD, path, flags, arguments);
    va_end(arguments);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    std::va_list arguments;
    va_start(arguments, flags);
    const int fd = openIn(AT_FDCWD, path, flags, arguments);
    va_end(arguments);
    return fd;
}

int openat(int folder, const char* path, int flags, ...)
{
    std::va_list arguments;
    va_start(arguments, flags);
    const int fd = openIn(folder, path, flags, arguments);
    va_end(arguments);
    return fd;
}

} // extern "C"
