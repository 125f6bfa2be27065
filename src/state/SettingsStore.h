#pragma once

#include <QString>

#include <map>
#include <memory>
#include <set>

class QSettings;

/// The per-user settings store: text values by application, section and key. Each
/// application is one INI file in the store's folder ("morvane.ini"); a section is a group
/// of that file. Keys keep their letter case.
///
/// Writes reach the file at the latest when the event loop next runs, at flush() and when the
/// store ends; a save of many keys flushes once, since every file write is also a disk sync.
class SettingsStore {
public:
    explicit SettingsStore(QString folder);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    /// The folder the real program keeps its settings in: the user's configuration folder
    /// followed by "morvane".
    static QString userFolder();

    /// The stored text, or `defaultValue` when the key or its section is absent.
    QString getSetting(const QString &application, const QString &section, const QString &key,
                       const QString &defaultValue) const;
    /// Creates the key or replaces its value.
    void saveSetting(const QString &application, const QString &section, const QString &key,
                     const QString &value);
    /// Removes the section with all its keys; false when there was no such section.
    bool deleteSettingsSection(const QString &application, const QString &section);
    /// Writes every pending change to the files now.
    void flush();

    /// From here on, writes and deletions are kept in memory for the store's life (reads see
    /// them) and never reach the files: a run from the command line changes no option.
    void keepChangesInMemory();

private:
    QSettings &file(const QString &application) const;

    QString folder_;
    mutable std::map<QString, std::unique_ptr<QSettings>> files_;
    bool inMemory_ = false;
    std::map<QString, QString> changedValues_;  // "application/section/key" -> value, in memory only
    std::set<QString> deletedSections_;         // "application/section", in memory only
};
