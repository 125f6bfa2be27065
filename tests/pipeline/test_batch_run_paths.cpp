// Names as users make them, in every folder a run touches: blanks, letters outside ASCII,
// quotes, and characters that a shell or a file pattern would take for something else.
// A whole run writes every file where it belongs and nothing anywhere else.
#include "NightFixture.h"

#include "forms/AlignCombineWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "groups/GroupFile.h"
#include "state/StatusLog.h"
#include "toolkit/OptionButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Group files are written in a single-byte code page, so the group's name and its frames'
// folder hold only Latin-1 letters; the other folders take any letter.
const QString kOdd = QStringLiteral(" \u00e9 \u00fc 'q' \"dq\" $x `b` ;&| *?[x] a*b");
const QString kWide = QStringLiteral(" \u65e5\u672c");

// Every path under `root`, relative to it; links are listed, not followed.
QStringList tree(const QString &root) {
    QStringList paths;
    QDirIterator entries(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        paths << QDir(root).relativeFilePath(entries.next());
    paths.sort();
    return paths;
}

QString makeFolder(const TestProgram &test, const QString &name) {
    EXPECT_TRUE(QDir(test.dir.path()).mkpath(name));
    return test.path(name) + QDir::separator();
}

TEST(BatchRunPaths, OddNamesEverywhereAndEveryFileWhereItBelongs) {
    for (const bool linkedOutput : {false, true}) {
        SCOPED_TRACE(linkedOutput ? "output folder reached through a link" : "output folder");
        Night night(2, NightFolders{"in" + kOdd + kWide, "out" + kOdd + kWide, "combined" + kOdd + kWide,
                                    "cal" + kOdd});
        Program &program = night.program();
        MainWindow &window = *program.frmControl;
        const QString oddLight = "M42" + kOdd + kWide + ".fit";
        night.writeLight(oddLight, 2);
        night.refreshInput();
        QString realOutput = night.outputFolder;
        if (linkedOutput) {
            QDir(night.outputFolder).removeRecursively();
            realOutput = makeFolder(night.test, "real out" + kOdd + kWide);
            night.outputFolder = night.test.path("linked out" + kOdd + kWide) + QDir::separator();
            ASSERT_TRUE(QFile::link(QDir(realOutput).absolutePath(), QDir::cleanPath(night.outputFolder)));
            window.Text1->setText(night.outputFolder);
        }

        // The group saved in and loaded from a home folder of its own, so that its masters
        // are built there.
        program.state.homeFolder = makeFolder(night.test, "home" + kOdd);
        window.File1->setPath(program.state.homeFolder);
        GroupEditorWindow &editor = *program.frmDetails;
        editor.Text5->setText("M42" + kOdd);
        editor.Text1->setText("-20");
        editor.Combo1->setCurrentIndex(editor.Combo1->findText("1x1"));
        editor.Text2->setText("300");
        const QString group = groupName(editor);
        writeGroupFile(program);
        window.File1->setPath(program.state.homeFolder);
        const auto found = window.File1->findItems(group + ".dat", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        window.File1->setCurrentItem(found[0]);
        ASSERT_EQ(program.state.activeGroup, group);
        ASSERT_EQ(editor.List1->count(), 3);

        AlignCombineWindow &combine = *program.frmAlignCombine;
        setOption(*combine.optComb_None, true);
        setOption(*combine.Option2, true);
        combine.chkStretch->setChecked(false);
        combine.chkAlignImages->setChecked(true);
        combine.chkAlignCombine->setChecked(true);

        const QString root = night.test.dir.path();
        const QStringList before = tree(root);
        night.process();
        const QStringList after = tree(root);

        EXPECT_TRUE(night.dialogs().messages.empty()) << night.dialogs().messageTexts().join("\n").toStdString();
        const QString log = statuslog::text(program);
        EXPECT_TRUE(log.endsWith("\r\nProcessing completed.")) << log.toStdString();

        const QDir top(root);
        QStringList written;
        for (const QString kind : {"BIAS", "DARK", "FLAT"})
            written << top.relativeFilePath(program.state.homeFolder + group + "_master_" + kind + ".fit");
        const QStringList outputs = {"M42" + kOdd + kWide + "_CAL.fit", "M42_001_CAL.fit", "M42_002_CAL.fit"};
        for (const QString &name : outputs)
            written << top.relativeFilePath(realOutput + name);
        for (const QString name : {"AVG.fts", "AVG_frames.csv", "input_combineAVG.fts", "input_combineAVG_frames.csv"})
            written << top.relativeFilePath(night.combineFolder + name);
        written.sort();
        QStringList added = after;
        for (const QString &path : before)
            added.removeOne(path);
        EXPECT_EQ(added, written) << "written: " << added.join(" | ").toStdString();
        for (const QString &path : before)
            EXPECT_TRUE(after.contains(path)) << "gone: " << path.toStdString();

        const int signalIndex[] = {2, 0, 1};
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(night.calibrationError(night.outputFolder + outputs[i], signalIndex[i]), 0.5)
                << outputs[i].toStdString();
        int width = 0, height = 0;
        testfits::readPixelsWithCfitsio((night.combineFolder + "AVG.fts").toStdString(), &width, &height);
        EXPECT_EQ(width, Night::kWidth);
        EXPECT_EQ(height, Night::kHeight);
    }
}

} // namespace
