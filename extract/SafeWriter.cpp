// The one writer of the programs besides the settings: it makes new files in the folder the user
// chose for extracted records. It opens no file that exists, so it never opens an image (or
// anything else already there) for writing: a new file under a temporary name, created
// exclusively and without following a symlink, is written and then renamed. The name of the image
// being read is refused outright, so a forced replace cannot put a file in its place either.
#include "SafeWriter.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "ExtractReports.h"
#include "FileStreaming.h"

#ifdef _WIN32
#include "WindowsApi.h"
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace extraction {

namespace {

// One component of a path, never a way out of the folder.
bool plainName(const std::string& name)
{
#ifdef _WIN32
    // The explicit length keeps the NUL in the set, where it would otherwise end the literal. The
    // colon bars drive prefixes and stream names such as "a:b".
    const std::string_view separators("/\\:\0", 4);
#else
    const std::string_view separators("/\0", 2);
#endif
    return !name.empty() && name != "." && name != ".." && name.find_first_of(separators) == std::string::npos;
}

std::string reasonText(int error) { return FileStreaming::SystemErrorText(error); }

#ifdef _WIN32
std::wstring widen(const std::string& text, UINT codePage)
{
    if (text.empty())
        return {};
    // The length is passed, so the count holds no terminator. Text that cannot be converted comes
    // back empty, like empty text.
    const int count = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0)
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    return wide;
}

// Takes the handle over and closes it, so a caller can pass the result of an open straight in. A
// failed open gives an unknown identity, which equals nothing.
FileIdentity identityOfHandle(HANDLE handle)
{
    FileIdentity identity;
    BY_HANDLE_FILE_INFORMATION record{};
    if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &record)) {
        identity.known = true;
        identity.device = record.dwVolumeSerialNumber;
        // The index comes in two 32-bit halves: high 1 and low 2 make 0x100000002.
        identity.inode = (static_cast<std::uint64_t>(record.nFileIndexHigh) << 32) | record.nFileIndexLow;
    }
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    return identity;
}

// Opens for its attributes only: nothing is read or written, a symlink itself when `link` is set.
HANDLE openForIdentity(const std::wstring& path, bool link)
{
    // Without the backup flag, CreateFileW would not open a folder, and a folder has an identity
    // too.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (link ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, flags, nullptr);
}
#endif

} // namespace

FileIdentity IdentityOf(const std::string& hostPath)
{
#ifdef _WIN32
    return identityOfHandle(openForIdentity(widen(hostPath, CP_ACP), false));
#else
    FileIdentity identity;
    struct stat st {};
    // stat follows links, so an image given through a symlink is known by the file it leads to.
    // The checks in write() do not follow them: a link there is an entry of its own, and replacing
    // it leaves its target alone.
    if (::stat(hostPath.c_str(), &st) == 0) {
        identity.known = true;
        identity.device = static_cast<std::uint64_t>(st.st_dev);
        identity.inode = static_cast<std::uint64_t>(st.st_ino);
    }
    return identity;
#endif
}

std::string HostNameToUtf8(const std::string& hostName)
{
#ifdef _WIN32
    // Windows converts only to and from UTF-16, so the text takes two steps: ANSI code page to
    // wide, wide to UTF-8.
    const std::wstring wide = widen(hostName, CP_ACP);
    if (wide.empty())
        return {};
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(count > 0 ? count : 0), '\0');
    if (count > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), count, nullptr,
                            nullptr);
    return text;
#else
    return hostName;
#endif
}

OutputFolder::~OutputFolder()
{
#ifndef _WIN32
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

bool OutputFolder::fail(std::uint16_t id, const std::string& callerText) const
{
    // Reports and returns false in one go, so that a caller can end with "return fail(...)".
    ReportUnitError(id, callerText, veltrane::DialogType::Error);
    return false;
}

bool OutputFolder::failWith(std::uint16_t id, const std::string& name, int error) const
{
    // An empty name stands for trouble with the folder itself or with a temporary file, whose name
    // would mean nothing to the user; the report then shows the folder.
    const std::string where = name.empty() ? m_path : pathOf(name);
    return fail(id, veltrane::quoted(where) + ": " + reasonText(error));
}

bool OutputFolder::refuseTaken(const std::string& name)
{
    // Every refusal for a taken name must pass through here, or refusedAsTaken() would count too
    // few.
    ++m_refusedAsTaken;
    return fail(msgFileExists, pathOf(name));
}

std::string OutputFolder::pathOf(const std::string& name) const
{
    if (m_path.empty())
        return name;
    const char last = m_path.back();
#ifdef _WIN32
    const bool separated = last == '\\' || last == '/';
    const char* separator = "\\";
#else
    const bool separated = last == '/';
    const char* separator = "/";
#endif
    // Both "out" and "out/" with "a.txt" give "out/a.txt".
    return m_path + (separated ? "" : separator) + name;
}

#ifdef _WIN32

bool OutputFolder::isOpen() const { return !m_wide.empty(); }

bool OutputFolder::open(const std::string& hostPath, bool create)
{
    // The path is kept even when opening fails, since the reports are built from it. The wide form
    // is cleared first, so that after a failure isOpen() is false and not still true for an
    // earlier folder.
    m_path = hostPath;
    m_wide.clear();
    std::wstring wide = widen(hostPath.empty() ? std::string(".") : hostPath, CP_ACP);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // ERROR_ALREADY_EXISTS is no failure here: someone else may have made the folder since the
    // look above. The attributes are read again below, which also catches a plain file of that
    // name.
    if (attributes == INVALID_FILE_ATTRIBUTES && create && !CreateDirectoryW(wide.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
        return failWith(msgFolderUnusable, {}, static_cast<int>(GetLastError()));
    attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failWith(msgFolderUnusable, {}, static_cast<int>(GetLastError()));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return failWith(msgFolderUnusable, {}, ERROR_DIRECTORY);
    if (wide.back() != L'\\' && wide.back() != L'/')
        wide += L'\\';
    m_wide = std::move(wide);
    return true;
}

OutputFolder::Entry OutputFolder::entry(const std::string& name) const
{
    const DWORD attributes = GetFileAttributesW((m_wide + widen(name, CP_UTF8)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Entry::None;
    // The link test comes first, so a link to a folder is a File too, although it carries the
    // directory attribute.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return Entry::File;
    return Entry::Other;
}

bool OutputFolder::write(const std::string& name, const std::uint8_t* data, std::size_t size, bool replace)
{
    if (!isOpen())
        return fail(msgCreateFailed, veltrane::quoted(m_path));
    if (!plainName(name))
        return fail(msgNotAName, pathOf(name));
    const std::wstring target = m_wide + widen(name, CP_UTF8);
    const Entry existing = entry(name);
    // Opened as the link itself, to compare what a replace would really remove. While nothing is
    // protected, m_protected is unknown and matches no file.
    if (existing != Entry::None && identityOfHandle(openForIdentity(target, true)) == m_protected)
        return fail(msgIsTheImage, pathOf(name));
    if (existing == Entry::Other)
        return fail(msgNotAFile, pathOf(name));
    if (existing == Entry::File && !replace)
        return refuseTaken(name);

    // CREATE_NEW makes a new file or fails: nothing that exists, a link included, is opened.
    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        // The serial rises with every attempt, so a leftover of the same name costs one try and
        // the next name is a fresh one.
        temporary = m_wide + L".veltrane-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(m_serial++) + L".part";
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a taken name is worth another try; an error such as denied access would come back a
        // hundred times.
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return failWith(msgCreateFailed, {}, static_cast<int>(GetLastError()));
    }
    if (handle == INVALID_HANDLE_VALUE)
        return failWith(msgCreateFailed, {}, ERROR_FILE_EXISTS);
    DWORD error = 0;
    for (std::size_t done = 0; done < size && error == 0;) {
        // WriteFile takes a 32-bit count, so the data goes out in parts of at most 1 GiB: 2.5 GiB
        // takes three calls.
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD written = 0;
        // A call that succeeds but writes nothing would keep the loop going for ever, so it counts
        // as an error.
        if (!WriteFile(handle, data + done, part, &written, nullptr) || written == 0)
            error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
        done += written;
    }
    // The file was opened without sharing, so it must be closed before it can be renamed. An
    // earlier write error is kept over one from closing.
    if (!CloseHandle(handle) && error == 0)
        error = GetLastError();
    // Without the replace flag the move fails on a name taken since the check above, and that ends
    // as a refusal below, not as a write error.
    if (error == 0 && !MoveFileExW(temporary.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
        error = GetLastError();
    if (error != 0) {
        DeleteFileW(temporary.c_str());
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            return refuseTaken(name);
        return failWith(msgWriteFailed, name, static_cast<int>(error));
    }
    return true;
}

#else

bool OutputFolder::isOpen() const { return m_fd >= 0; }

bool OutputFolder::open(const std::string& hostPath, bool create)
{
    // An object can be opened again; the old descriptor goes first, and the next line that sets
    // m_fd overwrites its number.
    if (m_fd >= 0)
        ::close(m_fd);
    m_path = hostPath;
    const char* path = hostPath.empty() ? "." : hostPath.c_str();
    // O_DIRECTORY makes a plain file fail here. The later calls work relative to this descriptor,
    // so they stay in the same folder even if its path is renamed or replaced meanwhile.
    m_fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0 && errno == ENOENT && create) {
        // EEXIST means that the folder appeared in between, and the second open decides whether it
        // is usable.
        if (::mkdir(path, 0777) != 0 && errno != EEXIST)
            return failWith(msgFolderUnusable, {}, errno);
        m_fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (m_fd < 0)
        return failWith(msgFolderUnusable, {}, errno);
    return true;
}

OutputFolder::Entry OutputFolder::entry(const std::string& name) const
{
    struct stat st {};
    // The name is checked before the lookup because fstatat ignores the descriptor for an absolute
    // path and would follow "..".
    if (m_fd < 0 || !plainName(name) || ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Entry::None;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? Entry::File : Entry::Other;
}

bool OutputFolder::write(const std::string& name, const std::uint8_t* data, std::size_t size, bool replace)
{
    if (m_fd < 0)
        return fail(msgCreateFailed, veltrane::quoted(m_path));
    if (!plainName(name))
        return fail(msgNotAName, pathOf(name));
    // What the name holds now: never the image, never something that is no file, and a file only
    // when it is to be replaced. The rename below checks the last again, without a gap.
    auto settled = [&]() {
        struct stat st {};
        if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return true;
        FileIdentity there;
        there.known = true;
        there.device = static_cast<std::uint64_t>(st.st_dev);
        there.inode = static_cast<std::uint64_t>(st.st_ino);
        if (there == m_protected)
            return fail(msgIsTheImage, pathOf(name));
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return fail(msgNotAFile, pathOf(name));
        // With replace set, refuseTaken() is not reached, so nothing is reported or counted.
        return replace || refuseTaken(name);
    };
    // Asked before any byte is written, so a refused name costs no temporary file.
    if (!settled())
        return false;

    // O_EXCL with O_NOFOLLOW: a new file, or nothing; never a file or a link that is there.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = ".veltrane-" + std::to_string(::getpid()) + "-" + std::to_string(m_serial++) + ".part";
        fd = ::openat(m_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // EEXIST alone leads to the next serial; any other error ends the attempts at once.
        if (fd < 0 && errno != EEXIST)
            return failWith(msgCreateFailed, {}, errno);
    }
    if (fd < 0)
        return failWith(msgCreateFailed, {}, EEXIST);
    int error = 0;
    for (std::size_t done = 0; done < size && error == 0;) {
        // A short write moves done on and the loop sends the rest. EINTR changes nothing, so the
        // same part is tried again; a result of 0 becomes EIO, since it would never end the loop.
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written > 0)
            done += static_cast<std::size_t>(written);
        else if (written < 0 && errno != EINTR)
            error = errno;
        else if (written == 0)
            error = EIO;
    }
    // Some file systems report a failed write only on close, so its result decides too, before the
    // file gets its real name.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    auto discard = [&](int reason) {
        ::unlinkat(m_fd, temporary.c_str(), 0);
        // The reason came in by value, so the unlink above cannot change it through errno.
        return failWith(msgWriteFailed, name, reason);
    };
    if (error != 0)
        return discard(error);
    // Asked again because the name may have changed hands during a long write. With replace set
    // this matters most, as renameat puts the new file over whatever file is there.
    if (!settled()) {
        ::unlinkat(m_fd, temporary.c_str(), 0);
        return false;
    }
    // The rename swaps the entry in one step, so a reader finds either the old file or the
    // complete new one.
    if (replace)
        return ::renameat(m_fd, temporary.c_str(), m_fd, name.c_str()) == 0 || discard(errno);
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(m_fd, temporary.c_str(), m_fd, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These three say that the kernel or the file system lacks the flag, and the link below is
    // tried instead. Any other error is final.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        // Saved before the unlink, which may set errno itself.
        const int reason = errno;
        ::unlinkat(m_fd, temporary.c_str(), 0);
        return reason == EEXIST ? refuseTaken(name) : failWith(msgWriteFailed, name, reason);
    }
#endif
    // A second link fails where the name is taken, as the rename above would; where the file
    // system has no links either, the check above is the last word.
    if (::linkat(m_fd, temporary.c_str(), m_fd, name.c_str(), 0) == 0) {
        ::unlinkat(m_fd, temporary.c_str(), 0);
        // For a moment both names led to the same file; removing the temporary one leaves the data
        // under the final name.
        return true;
    }
    if (errno == EEXIST) {
        ::unlinkat(m_fd, temporary.c_str(), 0);
        return refuseTaken(name);
    }
    return ::renameat(m_fd, temporary.c_str(), m_fd, name.c_str()) == 0 || discard(errno);
}

#endif

} // namespace extraction
