// The files a member is inflated into: the one place of the program, besides the settings, that
// opens a file for writing. Both are anonymous: neither has a name in any folder, and each is
// gone when its last descriptor closes, however the program ends. Where the system has them (Linux),
// the small one is a memfd and the large one an O_TMPFILE in the temporary folder. Elsewhere (macOS
// has neither), and where they fail at run time (a kernel without them, a temporary folder whose
// file system refuses O_TMPFILE with EOPNOTSUPP), each is a file that mkstemp makes in the
// temporary folder and that loses its name at once (MakeUnlinkedFile).
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Archive.h"
#include "MemberSource.h"

namespace Archive::detail {

namespace {

std::string temporaryFolder()
{
    std::error_code error;
    const std::string folder = std::filesystem::temp_directory_path(error).string();
    return error || folder.empty() ? "/tmp" : folder;
}

// A file in memory; empty (errno set) where the system has none or cannot make one now.
Descriptor memoryFile()
{
#if defined(MFD_CLOEXEC)
    return Descriptor(::memfd_create("veltrane-member", MFD_CLOEXEC));
#else
    errno = ENOSYS;
    return Descriptor();
#endif
}

// A file of no name in `folder` from its creation on; empty (errno set) where the system has none,
// or the folder's file system refuses one.
Descriptor unnamedFile(const std::string& folder)
{
#if defined(O_TMPFILE)
    // The archive reader writes it, the member's stream reads it.
    return Descriptor(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
#else
    (void)folder;
    errno = ENOSYS;
    return Descriptor();
#endif
}

// The file that `tried` holds, or else the one that MakeUnlinkedFile makes in `folder`; empty
// after a report that names the folder and the system's reason.
Descriptor orUnlinked(Descriptor tried, const std::string& folder)
{
    if (tried)
        return tried;
    Descriptor file = MakeUnlinkedFile(folder);
    if (!file)
        ReportUnitError(msgTemporaryFile, veltrane::quoted(folder) + ": " + FileStreaming::SystemErrorText(errno),
                        veltrane::DialogType::Error);
    return file;
}

} // namespace

Descriptor MakeUnlinkedFile(const std::string& folder)
{
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += "veltrane-member-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // mkstemp makes the file new (O_CREAT | O_EXCL, mode 0600) under a name no other file has.
    Descriptor file(::mkstemp(path.data()));
    if (!file)
        return file;
    auto giveUp = [&file] {
        const int error = errno;
        file.reset();
        errno = error;
        return Descriptor();
    };
    // The name goes at once: from here on the file is reached through its descriptor only, and
    // is gone with it. A name that cannot be taken away is a file that must not be used.
    if (::unlink(path.data()) != 0)
        return giveUp();
    // mkstemp has no close-on-exec of its own. A reader started in between inherits it above its
    // own descriptors, where it closes everything before it reads an archive.
    const int flags = ::fcntl(file.get(), F_GETFD);
    if (flags < 0 || ::fcntl(file.get(), F_SETFD, flags | FD_CLOEXEC) != 0)
        return giveUp();
    return file;
}

bool MakeMemberFiles(MemberFiles& files)
{
    const std::string folder = temporaryFolder();
    files.small = orUnlinked(memoryFile(), folder);
    if (!files.small)
        return false;
    files.large = orUnlinked(unnamedFile(folder), folder);
    return static_cast<bool>(files.large);
}

} // namespace Archive::detail
