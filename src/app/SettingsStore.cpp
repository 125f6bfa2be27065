/*
 * Per-application INI files in one folder hold the text settings. file() creates each file's
 * QSettings on first use and caches it in files_ by application name. Keys are addressed as
 * "section/key". flush, which the destructor also calls, syncs every cached file.
 */
#include "app/SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

SettingsStore::SettingsStore(QString folder) : folder_(std::move(folder)) {}

SettingsStore::~SettingsStore() {
    flush();
}

QString SettingsStore::userFolder() {
    // With Qt's generic configuration location, on Linux this is usually ~/.config/morvane.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/morvane");
}

QSettings &SettingsStore::file(const QString &application) const {
    // operator[] inserts an empty pointer for an unknown application, which the next lines fill.
    // Later calls reuse the same object.
    std::unique_ptr<QSettings> &settings = files_[application];
    if (!settings)
        settings = std::make_unique<QSettings>(QDir(folder_).filePath(application + QStringLiteral(".ini")),
                                               QSettings::IniFormat);
    return *settings;
}

QString SettingsStore::getSetting(const QString &application, const QString &section, const QString &key,
                                  const QString &defaultValue) const {
    const QVariant value = file(application).value(section + QLatin1Char('/') + key);
    if (!value.isValid())
        return defaultValue;
    // An unquoted value with commas, as a hand-edited file may hold, reads as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void SettingsStore::saveSetting(const QString &application, const QString &section, const QString &key,
                                const QString &value) {
    file(application).setValue(section + QLatin1Char('/') + key, value);
}

bool SettingsStore::deleteSettingsSection(const QString &application, const QString &section) {
    QSettings &settings = file(application);
    // Only top-level groups of the file are looked at. A missing section returns false and leaves
    // the file untouched.
    if (!settings.childGroups().contains(section))
        return false;
    settings.remove(section);
    return true;
}

void SettingsStore::flush() {
    // Pending values are written to each file.
    for (auto &[application, settings] : files_)
        settings->sync();
}
