#pragma once
// The one key of the current user that keeps the window's settings as named raw byte values:
// a QSettings INI file on Linux and macOS, the registry on Windows. No Qt here, so that the
// registry backend builds and runs without it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Unit1 {

using SettingBytes = std::vector<std::uint8_t>;

// A backend of the settings key. Values are raw bytes; a value stored in another form
// (a string, a number) is not raw bytes and does not read.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Opens the key, creating it when it is missing. False when that fails.
    virtual bool openKey() = 0;
    // True with the value's bytes when a raw-bytes value of that name exists.
    virtual bool readValue(const std::string& name, SettingBytes& bytes) = 0;
    // Writes one raw-bytes value. False when it cannot be written.
    virtual bool writeValue(const std::string& name, const SettingBytes& bytes) = 0;
    // Closes the key, committing what was written. False when the commit failed.
    virtual bool closeKey() = 0;
    // What the last failure was, in UTF-8, for the error box.
    virtual std::string errorText() const = 0;
};

// The backend of this platform.
std::unique_ptr<SettingsStore> createSettingsStore();

#ifdef _WIN32
// REG_BINARY values under HKEY_CURRENT_USER\SOFTWARE\Orlambe\Veltrane.
std::unique_ptr<SettingsStore> createRegistrySettingsStore();
#endif

} // namespace Unit1
