// The registry backend: REG_BINARY values under HKEY_CURRENT_USER\SOFTWARE\Orlambe\Veltrane.
// Plain Win32, no Qt.
#ifdef _WIN32

#include <string>

#include "SettingsStore.h"
#include "Vars.h"
#include "WindowsApi.h"

namespace Unit1 {

namespace {

// The wide form of a key path or value name. The wide calls are used throughout because the
// narrow RegQueryValueExA converts string-typed data on the way (a REG_MULTI_SZ comes back
// in the ANSI code page, half its stored size) instead of giving its raw bytes.
std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

class RegistrySettingsStore : public SettingsStore {
public:
    ~RegistrySettingsStore() override { closeKey(); }

    bool openKey() override
    {
        closeKey();
        std::string path = Vars::RegistryKeyPath;
        // The leading backslash only says the path starts at the root of the hive.
        if (!path.empty() && path.front() == '\\')
            path.erase(0, 1);
        DWORD disposition = 0;
        const LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, wide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_key, &disposition);
        if (result != ERROR_SUCCESS) {
            m_key = nullptr;
            m_error = std::string("Cannot open the registry key HKEY_CURRENT_USER") + Vars::RegistryKeyPath +
                      " (error " + std::to_string(result) + ")";
            return false;
        }
        return true;
    }

    bool readValue(const std::string& name, SettingBytes& bytes) override
    {
        if (!m_key)
            return false;
        const std::wstring valueName = wide(name);
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(m_key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return false;
        // Strings and numbers are not the raw bytes of a setting.
        if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_DWORD)
            return false;
        SettingBytes buffer(size);
        DWORD read = size;
        if (RegQueryValueExW(m_key, valueName.c_str(), nullptr, &type, buffer.data(), &read) != ERROR_SUCCESS)
            return false;
        buffer.resize(read);
        bytes = std::move(buffer);
        return true;
    }

    bool writeValue(const std::string& name, const SettingBytes& bytes) override
    {
        if (!m_key) {
            m_error = "The registry key is not open";
            return false;
        }
        const LONG result =
            RegSetValueExW(m_key, wide(name).c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
        if (result != ERROR_SUCCESS) {
            m_error = "Cannot write the registry value " + name + " (error " + std::to_string(result) + ")";
            return false;
        }
        return true;
    }

    bool closeKey() override
    {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
        return true;
    }

    std::string errorText() const override { return m_error; }

private:
    HKEY m_key = nullptr;
    std::string m_error;
};

} // namespace

std::unique_ptr<SettingsStore> createRegistrySettingsStore() { return std::make_unique<RegistrySettingsStore>(); }

std::unique_ptr<SettingsStore> createSettingsStore() { return createRegistrySettingsStore(); }

} // namespace Unit1

#endif
