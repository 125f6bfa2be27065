#pragma once

#include "ScriptedDialogs.h"
#include "engine/automation/ObjectRegistry.h"
#include "state/Program.h"
#include "state/SettingsStore.h"

#include <QTemporaryDir>

#include <memory>

/// A whole program in its own temporary folder: the engine's standard classes, a settings
/// store in "settings/", group files in "home/", "drive/" standing for "C:\", and scripted
/// dialogs. Nothing is started; a test that needs the start-up runs it on `program`.
/// Replace or remove engine classes in `registry` before the code under test creates them.
class TestProgram {
public:
    TestProgram();

    /// Sets what start-up would: homeFolder, the engine's application object and the
    /// repair-map list.
    void prepareWithoutStartup();

    /// A path inside the temporary folder.
    QString path(const QString &relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
    QString home;       // ends with the separator
    QString driveRoot;  // ends with the separator
    ScriptedDialogs dialogs;
    SettingsStore settings;
    engine::ObjectRegistry registry;
    std::unique_ptr<Program> program;
};
