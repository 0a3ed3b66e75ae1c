// veltrane-unpack: the archive reader. The program starts it for one job (list an archive's
// members, or inflate one of them) with the archive open on descriptor 3, a pipe for its answer
// on 4, and, to inflate, the files a member goes into on 5 and 6. It limits its own memory and
// time before it reads the archive, opens nothing, and writes only to what it was given.
#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>

#include "UnpackJobs.h"
#include "UnpackLimits.h"

namespace {

using namespace Archive::detail;

bool limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit value{soft, hard};
    return ::setrlimit(resource, &value) == 0;
}

// The memory limit, lowered where the environment asks.
rlim_t memoryLimit()
{
    rlim_t bytes = kMemoryLimit;
    if (const char* asked = std::getenv(kMemoryVariable); asked != nullptr && *asked != '\0') {
        char* end = nullptr;
        const unsigned long long mib = std::strtoull(asked, &end, 10);
        if (end != nullptr && *end == '\0' && mib > 0 && mib < (kMemoryLimit >> 20))
            bytes = static_cast<rlim_t>(mib) << 20;
    }
    return bytes;
}

bool limitMemory(rlim_t bytes)
{
#if defined(__APPLE__)
    // macOS takes RLIMIT_AS (there another name of RLIMIT_RSS) but enforces it not at all. The
    // one it has is RLIMIT_DATA, which bounds the data segment and not the anonymous mappings
    // that malloc makes for large blocks: a reader on macOS is held far less surely than on
    // Linux, and one that grows anyway is ended by its CPU limit, or by the program when no
    // answer comes in time.
    return limit(RLIMIT_DATA, bytes, bytes);
#else
    // Linux and the BSDs count every mapping against it: whatever libarchive asks for.
    return limit(RLIMIT_AS, bytes, bytes);
#endif
}

bool limitSelf()
{
    // A reader killed by its limits leaves no core file behind, in the current folder or anywhere.
    bool limited = limit(RLIMIT_CORE, 0, 0);
    limited = limited && limit(RLIMIT_CPU, kCpuSeconds, kCpuHardSeconds);
    // Nothing it writes grows past the largest image.
    limited = limited && limit(RLIMIT_FSIZE, static_cast<rlim_t>(kImageLimit), static_cast<rlim_t>(kImageLimit));
    if (kMemoryLimited)
        limited = limited && limitMemory(memoryLimit());
    return limited;
}

// Whatever else the program had open stays out of reach.
void closeOtherDescriptors()
{
    // close_range closes them at once; a kernel older than the call (Linux 5.9) refuses it, and
    // they are closed one by one below.
#if defined(__FreeBSD__) || (defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34)))
    if (::close_range(kFirstOtherFd, ~0U, 0) == 0)
        return;
#endif
    // Elsewhere one by one, up to the table's size. On macOS the program starts the reader with
    // POSIX_SPAWN_CLOEXEC_DEFAULT, so that there is nothing to close there in the first place.
    const long size = ::sysconf(_SC_OPEN_MAX);
    const int last = size > 0 && size < (1L << 20) ? static_cast<int>(size) : 1 << 20;
    for (int fd = kFirstOtherFd; fd < last; ++fd)
        ::close(fd);
}

// libarchive ends the process itself when its string buffers find no memory ("Out of memory", then
// exit(1)): a job that ends so has met the memory limit, and says so in its answer.
AnswerWriter* g_running = nullptr;

void endedInsideTheJob()
{
    if (g_running != nullptr)
        g_running->outOfLimits();
}

} // namespace

int main(int argc, char* argv[])
{
    closeOtherDescriptors();
    if (!limitSelf())
        return 3;
    UnpackJob job;
    if (!ParseJob(argc - 1, argv + 1, job))
        return 2;
    AnswerWriter answer(kAnswerFd);
    g_running = &answer;
    std::atexit(endedInsideTheJob);
    RunUnpackJob(job, UnpackFiles{}, answer);
    g_running = nullptr;
    return answer.failed() ? 1 : 0;
}
