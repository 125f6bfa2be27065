/*
 * Tests the startup sequence, the reset offer and the closing of the main window on a TestProgram
 * whose scripted dialogs record each message and answer questions from a queue, answering No when
 * it is empty. Most tests first call stored::markVersionSeen so that the first-run reset offer is
 * not among the messages they count. storeFile reads the raw store file so a test can show that an
 * action wrote nothing. touch creates empty files in the home folder, which the main window lists
 * as groups.
 */
#include "StoredOptions.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "forms/AlignCombineWindow.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Title of the reset question; the question's text repeats this sentence.
const QString kResetTitle = QStringLiteral("Do you want to RESET your existing options?");

// Expected reset text; only a first run adds the leading sentence, and every line ends in CRLF.
QString resetQuestion(bool firstRun) {
    return QString(firstRun ? "This is the first time you are running this version. " : "") +
           "Do you want to RESET your existing options?\r\n\r\n"
           "Click YES to reset all options to defaults.\r\n\r\n"
           "Click NO to keep your existing Morvane options.\r\n\r\n"
           "Note: The main reason to click YES is if you are having trouble\r\n"
           "starting the program due to an incorrectly set option.\r\n\r\n";
}

// Flushes first so the file holds every pending write. A store that was never written reads as an
// empty array, so two reads of it still compare equal.
QByteArray storeFile(TestProgram &t, const QString &application = QStringLiteral("morvane")) {
    t.settings.flush();
    QFile file(t.path(QStringLiteral("settings/") + application + QStringLiteral(".ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates an empty file or truncates an existing one. A failed assertion here only leaves this
// helper, so the calling test goes on.
void touch(const QString &path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(Startup, FirstLaunchOffersTheResetWithTheFirstRunSentenceBeforeShowingTheWindow) {
    TestProgram t;
    // Nothing is queued for the reset question, so it is answered No and the start goes on to show
    // the window.
    ASSERT_TRUE(startProgram(*t.program));

    ASSERT_FALSE(t.dialogs.messages.empty());
    const MessageRequest &offer = t.dialogs.messages.front();
    EXPECT_EQ(offer.text, resetQuestion(true));
    EXPECT_EQ(offer.title, kResetTitle);
    EXPECT_EQ(offer.buttons, MessageButtons::YesNo);
    EXPECT_EQ(offer.icon, MessageIcon::Warning);
    EXPECT_EQ(offer.defaultButton, MessageAnswer::No);
    EXPECT_EQ(t.dialogs.messages.size(), 1u);

    const Program &p = *t.program;
    EXPECT_EQ(p.state.versionString, programVersion());
    // The message box shows the version in brackets.
    EXPECT_EQ(p.frmControl->msgs->text(), QStringLiteral("[") + programVersion() + QStringLiteral("]"));
    EXPECT_TRUE(p.frmControl->isVisible());
    EXPECT_EQ(p.state.decimalSeparator, QStringLiteral("."));
    EXPECT_EQ(p.state.homeFolder, t.home);
    EXPECT_TRUE(p.state.maximApp->CalMedianDark);
    EXPECT_TRUE(p.state.maximApp->CalMedianFlat);
    EXPECT_FALSE(p.frmControl->txtListOptions->toPlainText().isEmpty());
    // The validation of the processing options wrote their group back at once.
    EXPECT_EQ(stored::get(t, QStringLiteral("optBG_None")), QStringLiteral("True"));
    // Declining the offer leaves the version unrecorded, even though the processing group was
    // written.
    EXPECT_EQ(stored::version(t), stored::kAbsent);
}

TEST(Startup, TheSameVersionAgainOffersNoReset) {
    TestProgram t;
    stored::markVersionSeen(t);
    ASSERT_TRUE(startProgram(*t.program));
    EXPECT_TRUE(t.dialogs.messages.empty()) << t.dialogs.lastMessage().toStdString();
}

TEST(Startup, MissingEngineShowsOnlyItsMessageAndLeavesTheStoreAlone) {
    TestProgram t;
    stored::set(t, QStringLiteral("optBG_Flatten"), QStringLiteral("True"));
    const QByteArray before = storeFile(t);
    // Without this registered class the engine cannot be created, which is the failure the start
    // reports.
    t.registry.removeClass("MaxIm.Application");

    EXPECT_FALSE(startProgram(*t.program));
    ASSERT_EQ(t.dialogs.messages.size(), 1u);
    const QString text = t.dialogs.messages.front().text;
    // The error description between these fixed parts comes from the failed creation and is not
    // checked.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot initialize Morvane.\r\nError #429: "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nMaxIm DL is not installed, or could not be started.")));
    EXPECT_EQ(t.dialogs.messages.front().buttons, MessageButtons::Ok);
    EXPECT_FALSE(t.program->frmControl->isVisible());
    // The store bytes match those from before the start, so a failed start skips even the
    // processing-group write that the first-launch test sees.
    EXPECT_EQ(storeFile(t), before);
}

TEST(Startup, ACorruptOptionIsReportedAndTheStartGoesOn) {
    TestProgram t;
    stored::markVersionSeen(t);
    // A value that is neither True nor False makes the load stop with a type-mismatch error.
    stored::set(t, QStringLiteral("optSharp_DDP"), QStringLiteral("sometimes"));
    ASSERT_TRUE(startProgram(*t.program));

    ASSERT_EQ(t.dialogs.messages.size(), 1u);
    EXPECT_EQ(t.dialogs.messages.front().text,
              QStringLiteral("Error within 'setGlobalVariables() function. Error #13 - Type mismatch"));
    EXPECT_TRUE(t.program->frmControl->isVisible());
    // Both loading flags are cleared after the failed load, and the window is still shown.
    EXPECT_FALSE(t.program->state.groupListLoading);
    EXPECT_FALSE(t.program->state.loadingSettings);

    // The reset is the way back to working options.
    t.dialogs.questionAnswers.push_back(MessageAnswer::Yes);
    // false marks a reset asked from the menu rather than a first run. The Yes answer restores
    // defaults, optSharp_DDP among them, and a second message follows the question.
    offerSettingsReset(*t.program, false);
    EXPECT_EQ(t.dialogs.messages.size(), 2u) << t.dialogs.lastMessage().toStdString();
    EXPECT_EQ(stored::get(t, QStringLiteral("optSharp_DDP")), QStringLiteral("False"));
}

TEST(Startup, ResetFromTheMenuAnsweredNoChangesNothing) {
    TestProgram t;
    stored::markVersionSeen(t);
    stored::set(t, QStringLiteral("optBG_Flatten"), QStringLiteral("True"));
    stored::set(t, QStringLiteral("optBG_None"), QStringLiteral("False"));
    ASSERT_TRUE(startProgram(*t.program));
    const QByteArray before = storeFile(t);

    // With no answer queued the question is declined, so the store file and the checked button
    // stay as loaded.
    offerSettingsReset(*t.program, false);
    ASSERT_EQ(t.dialogs.messages.size(), 1u);
    EXPECT_EQ(t.dialogs.messages.front().text, resetQuestion(false));
    EXPECT_EQ(storeFile(t), before);
    EXPECT_TRUE(t.program->frmProcess->optBG_Flatten->isChecked());
}

TEST(Startup, ResetFromTheMenuAnsweredYesShowsTheDefaultsAtOnce) {
    TestProgram t;
    stored::markVersionSeen(t);
    // An empty group file gives the main window's list a row to select after the reset.
    touch(t.home + QStringLiteral("M42.dat"));
    stored::set(t, QStringLiteral("optBG_Flatten"), QStringLiteral("True"));
    stored::set(t, QStringLiteral("optBG_None"), QStringLiteral("False"));
    stored::set(t, QStringLiteral("StartFolder"), t.home);
    // A key stored under another application, whose store file the reset must leave byte for byte
    // as it was.
    t.settings.saveSetting(QStringLiteral("Veltrane Quillon"), QStringLiteral("Resume"), QStringLiteral("txtStarLimit"),
                           QStringLiteral("4000"));
    ASSERT_TRUE(startProgram(*t.program));
    const QByteArray quillonBefore = storeFile(t, QStringLiteral("Veltrane Quillon"));

    t.dialogs.questionAnswers.push_back(MessageAnswer::Yes);
    offerSettingsReset(*t.program, false);

    const Program &p = *t.program;
    EXPECT_TRUE(p.frmProcess->optBG_None->isChecked());
    EXPECT_FALSE(p.frmProcess->optBG_Flatten->isChecked());
    EXPECT_EQ(stored::get(t, QStringLiteral("optBG_Flatten")), QStringLiteral("False"));
    // The reset removes StartFolder from the store rather than writing a default.
    EXPECT_EQ(stored::get(t, QStringLiteral("StartFolder")), stored::kAbsent);
    EXPECT_EQ(stored::version(t), programVersion());
    EXPECT_EQ(storeFile(t, QStringLiteral("Veltrane Quillon")), quillonBefore);
    // The reset also refills this combo box with None followed by Map1 to Map5, with None
    // selected.
    const QComboBox &maps = *p.frmProcess->Combo1;
    ASSERT_EQ(maps.count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(maps.itemText(i), i == 0 ? QStringLiteral("None") : QStringLiteral("Map%1").arg(i));
    EXPECT_EQ(maps.currentText(), QStringLiteral("None"));
    EXPECT_EQ(p.frmControl->File1->currentRow(), 0);
}

TEST(Startup, ActiveGroupIsFoundByNameInListOrderOrTheFirstIsTaken) {
    struct Case { const char *activeGroup; const char *selected; };
    // The stored name is looked for within the file names in list order. "M42" is already found in
    // "AM42.dat", the first row, while "M42_" only matches "M42_-10.dat"; an unknown or empty name
    // falls back to the first row.
    for (const Case &c : {Case{"M42", "AM42.dat"}, Case{"M42_", "M42_-10.dat"}, Case{"Orion", "AM42.dat"},
                          Case{"", "AM42.dat"}}) {
        SCOPED_TRACE(c.activeGroup);
        TestProgram t;
        stored::markVersionSeen(t);
        for (const char *name : {"AM42.dat", "M42.dat", "M42_-10.dat"})
            touch(t.home + QLatin1String(name));
        stored::set(t, QStringLiteral("activeGroup"), QString::fromLatin1(c.activeGroup));
        ASSERT_TRUE(startProgram(*t.program));

        const MainWindow &main = *t.program->frmControl;
        const int row = main.File1->currentRow();
        ASSERT_GE(row, 0);
        EXPECT_EQ(main.File1->fileName(row), QString::fromLatin1(c.selected));
        // Once a row is selected these buttons are enabled.
        EXPECT_TRUE(main.Command9->isEnabled());
        EXPECT_TRUE(main.Command3->isEnabled());
        EXPECT_FALSE(t.program->state.groupListLoading);
    }
}

TEST(Startup, NoGroupsLeavesTheListUnselectedAndDeleteDisabled) {
    TestProgram t;
    stored::markVersionSeen(t);
    ASSERT_TRUE(startProgram(*t.program));
    // -1 means no row is selected.
    EXPECT_EQ(t.program->frmControl->File1->currentRow(), -1);
    EXPECT_FALSE(t.program->frmControl->Command9->isEnabled());
}

TEST(Shutdown, ClosingTheMainWindowSavesItsGroupTheVersionAndAnEmptyActiveGroup) {
    TestProgram t;
    QDir(t.dir.path()).mkpath(QStringLiteral("combined"));
    ASSERT_TRUE(startProgram(*t.program));
    Program &p = *t.program;
    // A non-empty active group, which the close must still save as empty.
    p.state.activeGroup = QStringLiteral("M42");
    p.state.combineOutputFolder = t.path(QStringLiteral("combined/"));
    p.frmControl->options_disabled_cal->setChecked(true);
    p.frmProcess->show();

    // true means the close was accepted.
    EXPECT_TRUE(p.frmControl->close());
    EXPECT_EQ(stored::version(t), programVersion());
    EXPECT_EQ(stored::get(t, QStringLiteral("CombineOutputFolder")), t.path(QStringLiteral("combined/")));
    EXPECT_EQ(stored::get(t, QStringLiteral("activeGroup")), QString());
    EXPECT_EQ(stored::get(t, QStringLiteral("noCal")), QStringLiteral("True"));
    EXPECT_EQ(stored::get(t, QStringLiteral("StartFolder")), p.frmControl->File2->path());
    EXPECT_NE(stored::get(t, QStringLiteral("frmControlWidth")), stored::kAbsent);
    // Closing the main window also hides the processing window shown above.
    EXPECT_FALSE(p.frmProcess->isVisible());
}

TEST(Shutdown, ClosingDuringARunAsksFirstAndStopsTheRunOnlyOnYes) {
    // Runs once declining and once agreeing to stop the run.
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        const bool stop = answer == MessageAnswer::Yes;
        SCOPED_TRACE(stop);
        TestProgram t;
        stored::markVersionSeen(t);
        ASSERT_TRUE(startProgram(*t.program));
        Program &p = *t.program;
        p.state.runInProgress = true;
        t.dialogs.questionAnswers = {answer};

        // The close is refused either way while the run lasts; Yes only requests the stop and a
        // close once the run ends.
        EXPECT_FALSE(p.frmControl->close());
        ASSERT_EQ(t.dialogs.messages.size(), 1u);
        const MessageRequest &question = t.dialogs.messages.front();
        EXPECT_EQ(question.text, QStringLiteral("A batch run is in progress. Stop it after the current step and exit?"));
        EXPECT_EQ(question.buttons, MessageButtons::YesNo);
        EXPECT_EQ(question.icon, MessageIcon::Question);
        EXPECT_EQ(question.defaultButton, MessageAnswer::No);
        EXPECT_TRUE(p.frmControl->isVisible());
        EXPECT_EQ(p.state.cancelRequested, stop);
        EXPECT_EQ(p.state.closeAfterRun, stop);
        // Nothing is saved while the close is refused.
        EXPECT_EQ(stored::get(t, QStringLiteral("StartFolder")), stored::kAbsent);

        // Once agreed, a second request waits for the run without asking again.
        EXPECT_FALSE(p.frmControl->close());
        // After No, the second close asks again, which makes two messages.
        EXPECT_EQ(t.dialogs.messages.size(), stop ? 1u : 2u);
    }
}

} // namespace
