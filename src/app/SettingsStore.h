#pragma once

#include <QString>

/// The per-user settings store: text values by application, section and key. Each
/// application is one INI file in the store's folder ("morvane.ini"); a section is a group
/// of that file. Keys keep their letter case.
class SettingsStore {
public:
    explicit SettingsStore(QString folder);

    /// The folder the real program keeps its settings in: the user's configuration folder
    /// followed by "morvane".
    static QString userFolder();

    /// The stored text, or `defaultValue` when the key or its section is absent.
    QString getSetting(const QString &application, const QString &section, const QString &key,
                       const QString &defaultValue) const;
    /// Creates the key or replaces its value; the file is written at once.
    void saveSetting(const QString &application, const QString &section, const QString &key,
                     const QString &value);
    /// Removes the section with all its keys; false when there was no such section.
    bool deleteSettingsSection(const QString &application, const QString &section);

private:
    QString filePath(const QString &application) const;

    QString folder_;
};
