/*
 * Tests SettingsStore against real files in a temporary folder. Absent files, sections and keys
 * give the caller's default. Values of every awkward kind, and keys differing only in case,
 * survive a flush and a fresh store. Each application gets its own "<app>.ini", written at flush
 * or when the store is destroyed. Deleting a section reports whether it existed, and after
 * keepChangesInMemory nothing reaches the disk.
 */
#include "state/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The application name becomes the file name, so kApp is stored in "morvane.ini", as the later
// tests look for it.
const QString kApp = QStringLiteral("morvane");
const QString kSection = QStringLiteral("Resume");

TEST(SettingsStore, AbsentKeyOrSectionOrFileGivesTheDefault) {
    QTemporaryDir dir;
    // The "settings" subfolder does not exist yet, so this first read meets no file at all.
    SettingsStore store(dir.filePath(QStringLiteral("settings")));
    EXPECT_EQ(store.getSetting(kApp, kSection, QStringLiteral("Sum"), QStringLiteral("false")), QStringLiteral("false"));
    // Writing Avg creates the section, yet Sum in it and the whole Init section still read as
    // their defaults.
    store.saveSetting(kApp, kSection, QStringLiteral("Avg"), QStringLiteral("True"));
    EXPECT_EQ(store.getSetting(kApp, kSection, QStringLiteral("Sum"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(store.getSetting(kApp, QStringLiteral("Init"), QStringLiteral("Avg"), QStringLiteral("0")), QStringLiteral("0"));
}

TEST(SettingsStore, ValuesComeBackAsWrittenWithTheKeysCase) {
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    // These values meet the INI syntax head on: both decimal marks, list separators and an equals
    // sign, a trailing backslash, an empty value, outer spaces, a non-ASCII letter and double
    // quotes.
    const QStringList values = {QStringLiteral("98.22"), QStringLiteral("1,5"), QStringLiteral("a, b; c = d"),
                                QStringLiteral("C:\\"), QStringLiteral(""), QStringLiteral("  spaced  "),
                                QStringLiteral("M\u00e9ridien \"quoted\"")};
    for (int i = 0; i < values.size(); ++i)
        store.saveSetting(kApp, kSection, QStringLiteral("Key%1").arg(i), values[i]);
    // These two keys differ only in case and must stay two entries, not one overwriting the other.
    store.saveSetting(kApp, kSection, QStringLiteral("chkenable1"), QStringLiteral("lower"));
    store.saveSetting(kApp, kSection, QStringLiteral("chkEnable1"), QStringLiteral("mixed"));
    // Without this flush the reopened store could read an older file and miss these writes.
    store.flush();

    SettingsStore reopened(dir.path());
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].toStdString());
        EXPECT_EQ(reopened.getSetting(kApp, kSection, QStringLiteral("Key%1").arg(i), QStringLiteral("default")), values[i]);
    }
    EXPECT_EQ(reopened.getSetting(kApp, kSection, QStringLiteral("chkenable1"), QString()), QStringLiteral("lower"));
    EXPECT_EQ(reopened.getSetting(kApp, kSection, QStringLiteral("chkEnable1"), QString()), QStringLiteral("mixed"));
}

TEST(SettingsStore, EachApplicationIsOneFileWrittenAtFlush) {
    QTemporaryDir dir;
    // The folder is missing, so writing the files must create it.
    const QString folder = dir.filePath(QStringLiteral("not yet there"));
    SettingsStore store(folder);
    store.saveSetting(kApp, kSection, QStringLiteral("Map"), QStringLiteral("Map2"));
    // A second application, with a space in its name, must land in its own file and leave kApp's
    // file alone.
    store.saveSetting(QStringLiteral("Veltrane Quillon"), kSection, QStringLiteral("Map"), QStringLiteral("other"));
    store.flush();

    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("morvane.ini"))));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("Veltrane Quillon.ini"))));
    // A fresh store over the folder proves that kApp's value reached disk and was not overwritten
    // by the other application's write.
    EXPECT_EQ(SettingsStore(folder).getSetting(kApp, kSection, QStringLiteral("Map"), QString()), QStringLiteral("Map2"));
}

TEST(SettingsStore, PendingWritesReachTheFileWhenTheStoreEnds) {
    QTemporaryDir dir;
    {
        // This store is never flushed, so only its destructor can put Map4 in the file.
        SettingsStore store(dir.path());
        store.saveSetting(kApp, kSection, QStringLiteral("Map"), QStringLiteral("Map4"));
    }
    QFile file(dir.filePath(QStringLiteral("morvane.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are searched, so the value must be stored as "key=value" with no spaces or
    // quoting.
    EXPECT_TRUE(file.readAll().contains("Map=Map4"));
}

TEST(SettingsStore, DeletingASectionKeepsTheOthersAndReportsAnAbsentOne) {
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.saveSetting(kApp, kSection, QStringLiteral("Map"), QStringLiteral("Map2"));
    store.saveSetting(kApp, QStringLiteral("Init"), QStringLiteral("Version"), QStringLiteral("1.0.0"));

    // True means the section existed; the other section in the same file must survive.
    EXPECT_TRUE(store.deleteSettingsSection(kApp, kSection));
    EXPECT_EQ(store.getSetting(kApp, kSection, QStringLiteral("Map"), QStringLiteral("None")), QStringLiteral("None"));
    EXPECT_EQ(store.getSetting(kApp, QStringLiteral("Init"), QStringLiteral("Version"), QString()), QStringLiteral("1.0.0"));
    // The section is already gone, and an application with no file at all is also reported as
    // absent.
    EXPECT_FALSE(store.deleteSettingsSection(kApp, kSection));
    EXPECT_FALSE(store.deleteSettingsSection(QStringLiteral("never written"), kSection));
}

TEST(SettingsStore, ChangesKeptInMemoryAreReadBackButNeverWritten) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("morvane.ini"));
    {
        SettingsStore store(dir.path());
        store.saveSetting(kApp, kSection, QStringLiteral("Sum"), QStringLiteral("True"));
        store.saveSetting(kApp, QStringLiteral("Init"), QStringLiteral("Version"), QStringLiteral("1.0.0"));
    }
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The file as written by the first store; the second store must leave these bytes exactly as
    // they are.
    const QByteArray before = stored.readAll();
    stored.close();

    {
        SettingsStore store(dir.path());
        // From here, saves and deletions change only what this store reads back.
        store.keepChangesInMemory();
        store.saveSetting(kApp, kSection, QStringLiteral("Avg"), QStringLiteral("False"));
        EXPECT_EQ(store.getSetting(kApp, kSection, QStringLiteral("Avg"), QString()), QStringLiteral("False"));
        // Deleting in memory hides both the value from disk (Sum) and the one saved in memory
        // (Avg).
        EXPECT_TRUE(store.deleteSettingsSection(kApp, kSection));
        EXPECT_EQ(store.getSetting(kApp, kSection, QStringLiteral("Sum"), QStringLiteral("gone")), QStringLiteral("gone"));
        EXPECT_EQ(store.getSetting(kApp, kSection, QStringLiteral("Avg"), QStringLiteral("gone")), QStringLiteral("gone"));
        EXPECT_FALSE(store.deleteSettingsSection(kApp, kSection));
        store.saveSetting(kApp, kSection, QStringLiteral("Median"), QStringLiteral("True"));
        EXPECT_EQ(store.getSetting(kApp, kSection, QStringLiteral("Median"), QString()), QStringLiteral("True"));
        EXPECT_EQ(store.getSetting(kApp, QStringLiteral("Init"), QStringLiteral("Version"), QString()),
                  QStringLiteral("1.0.0"));
        // Even an explicit flush must write nothing in this mode.
        store.flush();
    }
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), before);
}

} // namespace
