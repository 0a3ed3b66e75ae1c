// The registry backend: REG_BINARY values under HKEY_CURRENT_USER\SOFTWARE\Orlambe\Veltrane.
#ifdef _WIN32

#include "WindowsApi.h"

#include "Settings.h"
#include "Vars.h"

namespace Unit1 {

namespace {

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
        const LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_key, &disposition);
        if (result != ERROR_SUCCESS) {
            m_key = nullptr;
            m_error = QStringLiteral("Cannot open the registry key HKEY_CURRENT_USER%1 (error %2)")
                          .arg(QString::fromLatin1(Vars::RegistryKeyPath))
                          .arg(result);
            return false;
        }
        return true;
    }

    bool readValue(const std::string& name, QByteArray& bytes) override
    {
        if (!m_key)
            return false;
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExA(m_key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return false;
        // Strings and numbers are not the raw bytes of a setting.
        if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_DWORD)
            return false;
        QByteArray buffer(static_cast<qsizetype>(size), '\0');
        DWORD read = size;
        if (RegQueryValueExA(m_key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &read) !=
            ERROR_SUCCESS)
            return false;
        buffer.resize(static_cast<qsizetype>(read));
        bytes = buffer;
        return true;
    }

    bool writeValue(const std::string& name, const QByteArray& bytes) override
    {
        if (!m_key) {
            m_error = QStringLiteral("The registry key is not open");
            return false;
        }
        const LONG result =
            RegSetValueExA(m_key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.constData()),
                           static_cast<DWORD>(bytes.size()));
        if (result != ERROR_SUCCESS) {
            m_error = QStringLiteral("Cannot write the registry value %1 (error %2)")
                          .arg(QString::fromStdString(name))
                          .arg(result);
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

    QString errorText() const override { return m_error; }

private:
    HKEY m_key = nullptr;
    QString m_error;
};

} // namespace

std::unique_ptr<SettingsStore> createSettingsStore() { return std::make_unique<RegistrySettingsStore>(); }

} // namespace Unit1

#endif
