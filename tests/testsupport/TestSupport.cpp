/*
 * Gives tests what they need from the operating system (a descriptor count, the samples folder, a
 * file system that keeps extreme times, sparse files, a cap on address space) and builds one disk
 * image with a cut catalogue. The functions share no state. Those that ask the system report
 * failure through their result, as -1, false or an empty string, so that a test can decide to
 * skip.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/resource.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VELTRANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRANE_TEST_ASAN 1
#endif
#endif

namespace testsupport {

int openDescriptorCount()
{
    std::error_code error;
    std::filesystem::directory_iterator it("/proc/self/fd", error);
    if (error)
        return -1;
    int count = 0;
    // The iterator's own descriptor for this folder is open during the loop and is counted too, so
    // compare two counts rather than take one as exact.
    for (const auto& entry : it) {
        (void)entry;
        ++count;
    }
    return count;
}

std::string samplesFolder()
{
    const char* source = std::getenv("VELTRANE_SOURCE_DIR");
    if (!source || !*source)
        return {};
    const std::filesystem::path folder = std::filesystem::path(source) / ".." / "shared" / "samples";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return {};
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error))
            return folder.lexically_normal().string();
    }
    return {};
}

std::string folderKeepingFarTimes(const std::string& preferred)
{
#if defined(_WIN32)
    (void)preferred;
    return {};
#else
    for (const std::string& base : {preferred, std::string("/dev/shm")}) {
        std::string templ = base + "/veltrane-far-XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr)
            continue;
        const std::string probe = templ + "/probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
        struct timespec times[2] = {{-20000000000, 0}, {9999999999999, 0}};
        struct stat st {};
        // Setting the times may succeed while the file system clamps them, so both are read back
        // and compared. They lie about 634 years before 1970 and 317,000 years after it.
        const bool kept = fd >= 0 && ::futimens(fd, times) == 0 && ::fstat(fd, &st) == 0 &&
                          st.st_atim.tv_sec == times[0].tv_sec && st.st_mtim.tv_sec == times[1].tv_sec;
        if (fd >= 0)
            ::close(fd);
        ::unlink(probe.c_str());
        // The probe is already deleted, so the caller gets an empty folder, which is then the
        // caller's to remove.
        if (kept)
            return templ;
        ::rmdir(templ.c_str());
    }
    return {};
#endif
}

imagebuilders::Bytes fdiWithCatalogueCut(const imagebuilders::DiskImageBuilder& disk, std::size_t kept)
{
    using imagebuilders::DiskImageBuilder;
    DiskImageBuilder::FdiOptions options;
    options.cylinders = 40;
    options.heads = 1;
    options.omitTrackData = true;
    imagebuilders::Bytes bytes = disk.fdi(options);
    const std::size_t data = DiskImageBuilder::fdiDataOffset(options);
    const std::size_t moved = 4096 - kept;
    // Copied out first because source and target overlap once kept exceeds 2048, and std::copy
    // does not allow a target that starts inside its source.
    const imagebuilders::Bytes catalogue(bytes.begin() + static_cast<long>(data),
                                         bytes.begin() + static_cast<long>(data + kept));
    std::copy(catalogue.begin(), catalogue.end(), bytes.begin() + static_cast<long>(data + moved));
    const std::size_t sector0 = DiskImageBuilder::fdiTrackHeadersOffset(options) + 7;
    // The sector's offset is stored low byte first: with 100 bytes kept, moved is 3996 (0x0F9C),
    // written as 9C 0F.
    bytes[sector0 + 5] = static_cast<std::uint8_t>(moved & 0xFF);
    bytes[sector0 + 6] = static_cast<std::uint8_t>(moved >> 8);
    return bytes;
}

std::string sparseZeroFile(const imagebuilders::TempDir& folder, const std::string& name, std::int64_t size)
{
    const std::string path = folder.file(name);
    {
        std::ofstream create(path, std::ios::binary);
    }
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size), error);
    return error ? std::string() : path;
}

bool canLimitAddressSpace()
{
#if defined(__linux__) && !defined(VELTRANE_TEST_ASAN)
    return true;
#else
    return false;
#endif
}

bool limitAddressSpace(std::int64_t extra)
{
#if defined(__linux__)
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    if (!(statm >> pages))
        return false;
    // The first number in statm is the mapped size in pages: 5000 pages of 4096 bytes and an extra
    // of 1048576 give a limit of 21528576.
    const rlim_t limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + static_cast<rlim_t>(extra);
    // Soft and hard limit are set alike, so an unprivileged process cannot raise the bound again.
    const struct rlimit bound = {limit, limit};
    return ::setrlimit(RLIMIT_AS, &bound) == 0;
#else
    (void)extra;
    return false;
#endif
}

} // namespace testsupport
