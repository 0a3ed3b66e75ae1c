/*
 * Gives each test a scratch folder and takes it away again, and wraps the Win32 file calls that
 * the tests need. The constructor of the folder either creates one and stores its path or leaves
 * the path empty, and the destructor relies on that to know whether there is a tree to remove.
 * Failures of setup are recorded as test failures and not thrown.
 */
#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

namespace wintest {

namespace {

void removeTree(const std::string& folder)
{
    WIN32_FIND_DATAA entry{};
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            // A read-only file cannot be deleted, so its attributes are reset first; the test for
            // a folder below still uses those the search returned.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                removeTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &entry));
        // The search handle is closed before the folder is removed, as an open one can keep the
        // folder in use.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

} // namespace

TempFolder::TempFolder()
{
    char temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    EXPECT_GT(length, 0u);
    std::string base(temp, length);
    while (!base.empty() && base.back() == '\\')
        base.pop_back();
    // The process id, the tick count and the attempt make the name; only a name already taken
    // leads to another try, with attempt 101 the last.
    for (unsigned attempt = 0;; ++attempt) {
        const std::string candidate = base + "\\veltrane-" + std::to_string(GetCurrentProcessId()) + "-" +
                                      std::to_string(GetTickCount()) + "-" + std::to_string(attempt);
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            m_path = candidate;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100) {
            ADD_FAILURE() << "cannot make a folder under " << base << " (error " << GetLastError() << ")";
            return;
        }
    }
}

TempFolder::~TempFolder()
{
    // An empty path must not reach removeTree: it would search "\*", the root of the current
    // drive.
    if (!m_path.empty())
        removeTree(m_path);
}

std::string TempFolder::write(const std::string& name, const Bytes& bytes) const
{
    const std::string path = file(name);
    const Handle handle(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(handle.valid()) << path << " (error " << GetLastError() << ")";
    DWORD written = 0;
    // Empty content skips the write, and the count stays 0 as the check below expects.
    if (handle.valid() && !bytes.empty()) {
        EXPECT_TRUE(WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    }
    EXPECT_EQ(written, bytes.size());
    return path;
}

DWORD openError(const std::string& path, DWORD access, DWORD share)
{
    const Handle handle(
        CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The error is read before the handle's destructor runs, so CloseHandle cannot change it.
    return handle.valid() ? ERROR_SUCCESS : GetLastError();
}

Handle::~Handle()
{
    if (valid())
        CloseHandle(m_handle);
}

} // namespace wintest
