#pragma once
// What the Windows tests share: a folder of their own under the user's temporary folder, files
// written into it with the plain Win32 calls, handles that close themselves, and the patterned
// bytes of the file stream's tests.
#include <cstdint>
#include <string>
#include <vector>

#include "FileStreamTestData.h"
#include "WindowsApi.h"

namespace wintest {

using Bytes = std::vector<std::uint8_t>;

using streamtest::pattern;

// A new empty folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without a trailing backslash.
    const std::string& path() const { return m_path; }
    // A path in the folder; nothing is created.
    std::string file(const std::string& name) const { return m_path + "\\" + name; }
    // Writes the file whole and gives its path.
    std::string write(const std::string& name, const Bytes& bytes) const;

private:
    std::string m_path;
};

// The last error of a CreateFileA with these rights and sharing on an existing file, or
// ERROR_SUCCESS when the open succeeded (the handle is closed at once).
DWORD openError(const std::string& path, DWORD access, DWORD share);

// A handle that is closed when the object goes.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }

private:
    HANDLE m_handle;
};

} // namespace wintest
