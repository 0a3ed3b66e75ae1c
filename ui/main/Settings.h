#pragma once
// The one key of the current user that keeps the window's settings as named raw byte values:
// a QSettings INI file on Linux and macOS, the registry on Windows.
#include <memory>
#include <string>

#include <QByteArray>
#include <QString>

namespace Unit1 {

// A backend of the settings key. Values are raw bytes; a value stored in another form
// (a string, a number) is not raw bytes and does not read.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Opens the key, creating it when it is missing. False when that fails.
    virtual bool openKey() = 0;
    // True with the value's bytes when a raw-bytes value of that name exists.
    virtual bool readValue(const std::string& name, QByteArray& bytes) = 0;
    // Writes one raw-bytes value. False when it cannot be written.
    virtual bool writeValue(const std::string& name, const QByteArray& bytes) = 0;
    // Closes the key, committing what was written. False when the commit failed.
    virtual bool closeKey() = 0;
    // What the last failure was, for the error box.
    virtual QString errorText() const = 0;
};

// The backend of this platform.
std::unique_ptr<SettingsStore> createSettingsStore();

// The INI backend, in the user's configuration folder ("Orlambe/Veltrane.conf"); the file
// is replaced whole on every save, so a crash never leaves it half written.
std::unique_ptr<SettingsStore> createIniSettingsStore();
// Where the INI backend keeps its file.
QString iniSettingsFileName();

// Value names.
inline constexpr const char* WindowStateValue = "WindowState";
inline constexpr const char* WindowPositionValue = "WindowPosition";
inline constexpr const char* GridLinesValue = "ListView1.GridLines";
inline constexpr const char* ColumnWidthsValue = "ListView1.Columns.Width";
inline constexpr const char* ShowErasedValue = "Options.flag_ShowErased";
inline constexpr const char* ShowTapeHeaderSizesValue = "Options.flag_ShowTapeHeaderSizes";
inline constexpr const char* SortTypeValue = "Options.flag_SortType";

} // namespace Unit1
