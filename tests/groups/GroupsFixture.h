#pragma once

#include "TestProgram.h"
#include "fits/SyntheticFits.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "groups/GroupFile.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSignalBlocker>

#include <gtest/gtest.h>

/// A program prepared as start-up would leave it, with a "frames" folder for raw frames
/// beside its home folder.
class GroupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test.dir.isValid());
        QDir().mkpath(frames);
        test.prepareWithoutStartup();
    }

    /// A fresh program in the same folders, with no state left from earlier calls.
    void createProgram() {
        program = std::make_unique<Program>(dialogs, registry, test.settings, ProgramFolders{home, test.driveRoot});
        test.prepareWithoutStartup();
    }

    GroupEditorWindow &editor() { return *program->frmDetails; }

    static QStringList entries(const QListWidget &list) {
        QStringList texts;
        for (int row = 0; row < list.count(); ++row)
            texts << list.item(row)->text();
        return texts;
    }

    static QByteArray readBytes(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeBytes(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    /// A small FITS frame in the frames folder with the given cards; returns its path.
    QString writeFrame(const QString &name, const std::vector<testfits::Card> &cards, float level = 1000.0f,
                       int width = 8, int height = 6) {
        const QString path = frames + name;
        testfits::writeFits(path.toStdString(),
                            testfits::makeImage(width, height, [&](int x, int y) { return level + x + 2 * y; }), -32,
                            cards);
        return path;
    }

    TestProgram test;
    std::unique_ptr<Program> &program = test.program;
    ScriptedDialogs &dialogs = test.dialogs;
    engine::ObjectRegistry &registry = test.registry;
    const QString home = test.home;
    const QString frames = test.path("frames") + QDir::separator();
};

/// Selects `fileName` in the main window's group list (without the list's own reaction to
/// the selection) and loads it.
inline void loadGroupFile(Program &program, const QString &fileName) {
    FileListBox &groups = *program.frmControl->File1;
    const QSignalBlocker quiet(groups);
    groups.setPath(program.state.homeFolder);
    int row = -1;
    for (int index = 0; index < groups.count(); ++index) {
        if (groups.fileName(index) == fileName)
            row = index;
    }
    groups.setCurrentRow(row);
    loadGroup(program);
}
