// The files a member is inflated into: the one place of the program, besides the settings, that
// opens a file for writing. Both are anonymous: neither has a name in any folder, and each is
// gone when its last descriptor closes, however the program ends.
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/mman.h>

#include "Archive.h"
#include "MemberSource.h"

namespace Archive::detail {

bool MakeMemberFiles(MemberFiles& files)
{
    files.small = Descriptor(::memfd_create("veltrane-member", MFD_CLOEXEC));
    if (!files.small) {
        ReportUnitError(msgTemporaryFile, "memory: " + FileStreaming::SystemErrorText(errno),
                        veltrane::DialogType::Error);
        return false;
    }
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    if (error)
        folder = "/tmp";
    // The archive reader writes it, the member's stream reads it.
    files.large = Descriptor(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!files.large) {
        ReportUnitError(msgTemporaryFile, veltrane::quoted(folder) + ": " + FileStreaming::SystemErrorText(errno),
                        veltrane::DialogType::Error);
        return false;
    }
    return true;
}

} // namespace Archive::detail
