/*
 * Keeps settings as raw byte values in a per-user INI file through QSettings. A caller opens the
 * key, reads or writes values, then closes it; the value methods work on the QSettings object that
 * openKey makes and closeKey releases. writeValue only hands values to that object, and closeKey
 * is where the write to disk is forced and checked.
 */
#include "SettingsIni.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include "Vars.h"

namespace Unit1 {

namespace {

class IniSettingsStore : public SettingsStore {
public:
    bool openKey() override
    {
        m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                 QString::fromLatin1(Vars::OrganizationName),
                                                 QString::fromLatin1(Vars::ProductName));
        // QSettings writes the INI file through QSaveFile (a temporary file renamed over the
        // old one); never let it fall back to rewriting the file in place.
        m_settings->setAtomicSyncRequired(true);
        if (m_settings->status() == QSettings::AccessError) {
            m_error = QStringLiteral("Cannot open the settings file '%1'").arg(m_settings->fileName());
            return false;
        }
        // A missing key is created, empty, as the registry creates one: the first run leaves the
        // file behind even before anything is saved. An existing file is never opened here.
        const QString fileName = m_settings->fileName();
        if (!QFileInfo::exists(fileName)) {
            QFile file(fileName);
            // The folder has to exist before the file can be made, and mkpath also succeeds if it
            // already does. NewOnly makes the open fail rather than empty a file that appeared
            // after the check above.
            if (!QDir().mkpath(QFileInfo(fileName).absolutePath()) ||
                !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                m_error = QStringLiteral("Cannot create the settings file '%1'").arg(fileName);
                return false;
            }
        }
        return true;
    }

    bool readValue(const std::string& name, SettingBytes& bytes) override
    {
        if (!m_settings)
            return false;
        const QVariant value = m_settings->value(QString::fromStdString(name));
        // A missing value gives an invalid variant and plain text such as WindowState=5 gives a
        // string, so both fail this test and leave bytes untouched.
        if (value.metaType().id() != QMetaType::QByteArray)
            return false;
        const QByteArray raw = value.toByteArray();
        bytes.assign(raw.begin(), raw.end());
        return true;
    }

    bool writeValue(const std::string& name, const SettingBytes& bytes) override
    {
        if (!m_settings) {
            m_error = QStringLiteral("The settings file is not open");
            return false;
        }
        m_settings->setValue(QString::fromStdString(name), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                                      static_cast<qsizetype>(bytes.size())));
        // True means only that QSettings took the value; a failed write to disk shows in
        // closeKey().
        return true;
    }

    bool closeKey() override
    {
        if (!m_settings)
            return true;
        m_settings->sync();
        const bool ok = m_settings->status() == QSettings::NoError;
        // The message needs the file name, so it is built before the object is released.
        if (!ok)
            m_error = QStringLiteral("Cannot write the settings file '%1'").arg(m_settings->fileName());
        m_settings.reset();
        return ok;
    }

    std::string errorText() const override { return m_error.toStdString(); }

private:
    std::unique_ptr<QSettings> m_settings;
    QString m_error;
};

} // namespace

std::unique_ptr<SettingsStore> createIniSettingsStore() { return std::make_unique<IniSettingsStore>(); }

QString iniSettingsFileName()
{
    // The format, scope and names match those in openKey(), so both give the same path.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QString::fromLatin1(Vars::OrganizationName),
                     QString::fromLatin1(Vars::ProductName))
        .fileName();
}

#ifndef _WIN32
// On Windows the registry backend defines this function, so a second definition there would clash.
std::unique_ptr<SettingsStore> createSettingsStore() { return createIniSettingsStore(); }
#endif

} // namespace Unit1
