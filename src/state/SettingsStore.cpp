/*
 * Keeps text settings in one INI file per application, each opened on first use through a cached
 * QSettings and synced by flush and by the destructor. Once keepChangesInMemory has run, writes go
 * to changedValues_ and deletions to deletedSections_. getSetting looks in those before the file,
 * so reads see changes that never reach disk.
 */
#include "state/SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

SettingsStore::SettingsStore(QString folder) : folder_(std::move(folder)) {}

// Syncs every opened file, so writes made before the store ends reach disk.
SettingsStore::~SettingsStore() {
    flush();
}

QString SettingsStore::userFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/morvane");
}

QSettings &SettingsStore::file(const QString &application) const {
    // operator[] inserts an empty pointer for an application not yet seen, so the file is opened
    // once and then reused; files_ being mutable lets const reads open it.
    std::unique_ptr<QSettings> &settings = files_[application];
    if (!settings)
        settings = std::make_unique<QSettings>(QDir(folder_).filePath(application + QStringLiteral(".ini")),
                                               QSettings::IniFormat);
    return *settings;
}

namespace {

QString sectionPath(const QString &application, const QString &section) {
    return application + QLatin1Char('/') + section;
}

} // namespace

QString SettingsStore::getSetting(const QString &application, const QString &section, const QString &key,
                                  const QString &defaultValue) const {
    const QString path = sectionPath(application, section);
    // An in-memory value wins over a deleted section. After "morvane/Resume" is deleted and "Sum"
    // is saved, "Sum" reads the saved text while the section's other keys give their defaults.
    if (const auto changed = changedValues_.find(path + QLatin1Char('/') + key); changed != changedValues_.end())
        return changed->second;
    if (deletedSections_.contains(path))
        return defaultValue;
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
    if (inMemory_) {
        changedValues_[sectionPath(application, section) + QLatin1Char('/') + key] = value;
        return;
    }
    file(application).setValue(section + QLatin1Char('/') + key, value);
}

bool SettingsStore::deleteSettingsSection(const QString &application, const QString &section) {
    QSettings &settings = file(application);
    if (inMemory_) {
        const QString path = sectionPath(application, section);
        const QString keyPrefix = path + QLatin1Char('/');
        // True when the file holds the section and it was not already deleted in memory; a second
        // deletion returns false unless keys were saved in between.
        const bool stored = !deletedSections_.contains(path) && settings.childGroups().contains(section);
        const auto forgotten =
            std::erase_if(changedValues_, [&](const auto &entry) { return entry.first.startsWith(keyPrefix); });
        deletedSections_.insert(path);
        return stored || forgotten > 0;
    }
    if (!settings.childGroups().contains(section))
        return false;
    settings.remove(section);
    return true;
}

void SettingsStore::keepChangesInMemory() {
    flush();
    inMemory_ = true;
}

void SettingsStore::flush() {
    for (auto &[application, settings] : files_)
        settings->sync();
}
