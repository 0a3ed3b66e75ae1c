#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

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

} // namespace testsupport
