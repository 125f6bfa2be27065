// A batch run whose output folder goes away under it (a drive unplugged, a folder moved),
// and one whose masters cannot be written.
#include "NightFixture.h"

#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "state/StatusLog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Renaming the output folder mid-run must end the run with the general error, and the files
// already written must stay intact in the moved folder.
TEST(BatchRunFaults, OutputFolderDisappearingMidRunAbortsAndKeepsTheFilesWrittenBefore) {
    Night night(4);
    Program &program = night.program();
    const auto log = night.recordDocuments();
    QString outputFolder = night.outputFolder;
    // Drops the trailing separator so `rename` acts on the folder itself.
    outputFolder.chop(1);
    const QString movedFolder = outputFolder + QStringLiteral(" moved");
    // The hook runs as a call is recorded, before the document does it: the third save
    // finds the folder gone.
    log->afterCall = [&](const std::string &call) {
        if (call.rfind("SaveFile", 0) == 0 && log->callsOf("SaveFile").size() == 3) {
            // As the third `SaveFile` is recorded, the folder is moved away, so that save finds no
            // folder.
            ASSERT_TRUE(QDir().rename(outputFolder, movedFolder));
        }
    };
    night.process();

    const QString text = statuslog::text(program);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nErr3: 75: ")) && text.contains(QStringLiteral("M42_003_CAL.fit")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nProcessing ABORTED."))) << text.toStdString();
    ASSERT_EQ(night.dialogs().messages.size(), 1u);
    EXPECT_TRUE(night.dialogs().lastMessage().contains(night.outputFolder + QStringLiteral("M42_003_CAL.fit")))
        << night.dialogs().lastMessage().toStdString();
    // The run stops at the failed save: only three images were opened, and the folder was not
    // remade.
    EXPECT_EQ(log->callsOf("OpenFile").size(), 3u) << "the run went on after the failure";
    EXPECT_FALSE(QDir(outputFolder).exists()) << "the run recreated the folder";
    EXPECT_FALSE(program.state.runInProgress);

    // The kept files are listed by name, so index `i` matches the light number that
    // `calibrationError` checks against.
    const QStringList kept = QDir(movedFolder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(kept, (QStringList{QStringLiteral("M42_001_CAL.fit"), QStringLiteral("M42_002_CAL.fit")}));
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_LE(night.calibrationError(movedFolder + QDir::separator() + kept[i], i), 0.5) << kept[i].toStdString();
}

// A master that cannot be written gets its own dialog, yet the run still completes and the lights
// are calibrated.
TEST(BatchRunFaults, AMasterThatCannotBeWrittenIsReportedAndTheRawFramesStillCalibrate) {
    // Root ignores permissions, so the paths are made unwritable by what stands in their
    // place, once the run has begun to build the masters.
    struct Case {
        const char *label;
        QString group;
        std::function<void(const QString &home, const QString &biasMaster)> block;
        QStringList unwritable; // the masters whose saves fail
    };
    // A folder at the bias path fails only BIAS. A file in place of the home folder, or a group
    // name of 240 characters, fails all three masters.
    const Case cases[] = {
        {"a folder where the master bias goes", QStringLiteral("M42 night"),
         [](const QString &, const QString &biasMaster) { ASSERT_TRUE(QDir().mkpath(biasMaster)); },
         {QStringLiteral("BIAS")}},
        {"a file where the masters folder was", QStringLiteral("M42 night"),
         [](const QString &home, const QString &) {
             // `cleanPath` strips the trailing separator, so the file takes the exact place of the
             // removed folder.
             ASSERT_TRUE(QDir(home).removeRecursively());
             QFile file(QDir::cleanPath(home));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         {QStringLiteral("BIAS"), QStringLiteral("DARK"), QStringLiteral("FLAT")}},
        // The group file's name fits the system's limit of 255 bytes, its masters' do not.
        {"a group name too long for its masters' file names", QString(240, QLatin1Char('n')),
         [](const QString &, const QString &) {},
         {QStringLiteral("BIAS"), QStringLiteral("DARK"), QStringLiteral("FLAT")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Night night(2);
        Program &program = night.program();
        // A loaded group whose masters are still to be built.
        ProgramState &state = program.state;
        // These settings make the run build all three masters for this group before it calibrates.
        state.activeGroup = c.group;
        state.needMasterBias = state.needMasterDark = state.needMasterFlat = true;
        for (QCheckBox *box : {program.frmDetails->chkCreateBias, program.frmDetails->chkCreateDark,
                               program.frmDetails->chkCreateFlat})
            box->setChecked(true);
        // For example home + "M42 night_master_BIAS.fit". With 240 'n's the name is 240 + 16 = 256
        // bytes, one more than the limit, for each kind.
        const auto master = [&](const QString &kind) { return state.homeFolder + c.group + "_master_" + kind + ".fit"; };
        bool blocked = false;
        // The block is placed once, the first time the log begins with "Creating master bias",
        // after the run has started building masters.
        QObject::connect(program.frmControl->txtStatusMsgs, &QPlainTextEdit::textChanged, [&] {
            if (!blocked && statuslog::text(program).startsWith("Creating master bias")) {
                blocked = true;
                c.block(state.homeFolder, master(QStringLiteral("BIAS")));
            }
        });
        night.process();
        EXPECT_TRUE(blocked);

        const QStringList messages = night.dialogs().messageTexts();
        // There is one error-75 dialog per failing master, in BIAS, DARK, FLAT order, each naming
        // the master's path and kind.
        ASSERT_EQ(messages.size(), c.unwritable.size()) << messages.join("\n").toStdString();
        for (int i = 0; i < messages.size(); ++i) {
            EXPECT_TRUE(messages[i].startsWith("Error while creating master calibration frames #75: \r\n"))
                << messages[i].toStdString();
            EXPECT_TRUE(messages[i].contains(master(c.unwritable[i]))) << messages[i].toStdString();
            EXPECT_TRUE(messages[i].contains("Unable to create master " + c.unwritable[i] + " calibration frames."))
                << messages[i].toStdString();
        }
        // Only masters whose saves failed are missing; every other master exists as a file.
        for (const QString kind : {"BIAS", "DARK", "FLAT"})
            EXPECT_EQ(QFileInfo(master(kind)).isFile(), !c.unwritable.contains(kind)) << kind.toStdString();
        const QString log = statuslog::text(program);
        EXPECT_TRUE(log.endsWith("\r\nProcessing completed.")) << log.toStdString();
        ASSERT_EQ(night.outputFiles(), (QStringList{"M42_001_CAL.fit", "M42_002_CAL.fit"}));
        for (int i = 0; i < 2; ++i)
            EXPECT_LE(night.calibrationError(night.outputFolder + night.outputFiles()[i], i), 0.5);
    }
}

} // namespace
