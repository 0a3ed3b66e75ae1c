#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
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
    const rlim_t limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + static_cast<rlim_t>(extra);
    const struct rlimit bound = {limit, limit};
    return ::setrlimit(RLIMIT_AS, &bound) == 0;
#else
    (void)extra;
    return false;
#endif
}

} // namespace testsupport
