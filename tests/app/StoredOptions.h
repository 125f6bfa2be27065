#pragma once

#include "TestProgram.h"
#include "state/SettingsStore.h"
#include "toolkit/Version.h"

#include <QString>

/// Reading and writing the options of a test program's settings store.
namespace stored {

inline const QString kAbsent = QStringLiteral("<absent>");

inline void set(TestProgram &t, const QString &key, const QString &value) {
    t.settings.saveSetting(QStringLiteral("morvane"), QStringLiteral("Resume"), key, value);
}

/// The stored option, or kAbsent.
inline QString get(const TestProgram &t, const QString &key) {
    return t.settings.getSetting(QStringLiteral("morvane"), QStringLiteral("Resume"), key, kAbsent);
}

inline QString version(const TestProgram &t) {
    return t.settings.getSetting(QStringLiteral("morvane"), QStringLiteral("Init"), QStringLiteral("Version"), kAbsent);
}

/// Marks the running version as seen, so that the start-up offers no reset.
inline void markVersionSeen(TestProgram &t) {
    t.settings.saveSetting(QStringLiteral("morvane"), QStringLiteral("Init"), QStringLiteral("Version"), programVersion());
}

} // namespace stored
