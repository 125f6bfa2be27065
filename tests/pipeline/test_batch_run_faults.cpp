// A batch run whose output folder goes away under it (a drive unplugged, a folder moved).
#include "NightFixture.h"

#include "app/StatusLog.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(BatchRunFaults, OutputFolderDisappearingMidRunAbortsAndKeepsTheFilesWrittenBefore) {
    Night night(4);
    Program &program = night.program();
    const auto log = night.recordDocuments();
    QString outputFolder = night.outputFolder;
    outputFolder.chop(1);
    const QString movedFolder = outputFolder + QStringLiteral(" moved");
    // The hook runs as a call is recorded, before the document does it: the third save
    // finds the folder gone.
    log->afterCall = [&](const std::string &call) {
        if (call.rfind("SaveFile", 0) == 0 && log->callsOf("SaveFile").size() == 3) {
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
    EXPECT_EQ(log->callsOf("OpenFile").size(), 3u) << "the run went on after the failure";
    EXPECT_FALSE(QDir(outputFolder).exists()) << "the run recreated the folder";
    EXPECT_FALSE(program.state.runInProgress);

    const QStringList kept = QDir(movedFolder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(kept, (QStringList{QStringLiteral("M42_001_CAL.fit"), QStringLiteral("M42_002_CAL.fit")}));
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_LE(night.calibrationError(movedFolder + QDir::separator() + kept[i], i), 0.5) << kept[i].toStdString();
}

} // namespace
