#pragma once

#include "TestProgram.h"
#include "fits/SyntheticFits.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRadioButton>

#include <gtest/gtest.h>

/// A program in a temporary folder, its group list showing the home folder, and a folder
/// of raw calibration frames, for driving the group editor and the group commands.
class GroupEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.prepareWithoutStartup();
        QDir(t.dir.path()).mkpath("frames");
        frames = QDir::toNativeSeparators(t.path("frames")) + QDir::separator();
        window().File1->setPath(t.home);
        // As start-up leaves them: the main window shown, a scaling choice made.
        window().show();
        editor().optScale_None->setChecked(true);
    }

    MainWindow &window() { return *t.program->frmControl; }
    GroupEditorWindow &editor() { return *t.program->frmDetails; }
    ProgramState &state() { return t.program->state; }

    /// An 8 x 6 frame of the given image type, temperature and exposure in the frames folder.
    QString writeFrame(const QString &name, const std::string &imageType, const std::string &temperature,
                       const std::string &exposure, float level) {
        const QString path = frames + name;
        testfits::writeFits(path.toStdString(),
                            testfits::makeImage(8, 6, [&](int x, int y) { return level + x + 2 * y; }), 16,
                            {{"IMAGETYP", "'" + imageType + "'"}, {"CCD-TEMP", temperature}, {"EXPTIME", exposure},
                             {"XBINNING", "1"}, {"YBINNING", "1"}, {"FILTER", "'Clear'"}});
        return path;
    }

    /// A group file in the home folder that lists `biasFrames`.
    void writeGroup(const QString &name, const QStringList &biasFrames) {
        QFile file(t.home + name + ".dat");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QString text = "[group: " + name + "]\r\n[scale: 1|0|1]\r\n[bias]\r\n";
        for (const QString &path : biasFrames)
            text += path + "\r\n";
        file.write((text + "[endgroup]\r\n\r\n").toLatin1());
    }

    /// Touches an empty file in the home folder (a master's presence is all that counts).
    void touchHomeFile(const QString &name) {
        QFile file(t.home + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    /// The group list's entry `fileName` made current, which loads it.
    void selectGroupFile(const QString &fileName) {
        const auto found = window().File1->findItems(fileName, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        window().File1->setCurrentItem(found[0]);
    }

    QStringList homeFiles() const { return QDir(t.home).entryList(QDir::Files, QDir::Name); }

    static QStringList entries(const QListWidget &list) {
        QStringList texts;
        for (int row = 0; row < list.count(); ++row)
            texts << list.item(row)->text();
        return texts;
    }

    TestProgram t;
    QString frames;
};
