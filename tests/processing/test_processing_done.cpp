/*
 * Checks processingDone, which the Done button runs on the processing window. When every entry is
 * valid, it saves the options to the morvane/Resume store, hides the window and returns true. When
 * any entry is not valid, it puts that entry's default back, shows one OK message, keeps the
 * window open, saves nothing and returns false; a second call then succeeds. Each test starts from
 * OpenProcessingWindow, and in both outcomes the main window's options list is expected to be
 * filled.
 */
#include "TestProgram.h"
#include "app/Startup.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "processing/ProcessingDone.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Compared as an exact string, so the \r\n pairs between lines must match what the message
// carries.
const QString kInvalidMessage = QStringLiteral(
    "One or more entries in the processing options window were not valid.\r\n\r\n"
    "As a result, one or more default values have been set.\r\n"
    "This means that the processing options may not be set the way you want them.");

// Returns "<absent>" for a key that was never written, so tests can tell a missing save from a
// saved value.
QString storedOption(const TestProgram &t, const char *key) {
    return t.settings.getSetting(QStringLiteral("morvane"), QStringLiteral("Resume"), QString::fromLatin1(key),
                                 QStringLiteral("<absent>"));
}

// A started program (defaults loaded) with the processing window open and an empty store.
struct OpenProcessingWindow {
    // The program is built first and setGlobalVariables then loads the defaults into the windows.
    // Only after that are the stored section and the options list emptied, so any key or list text
    // seen later came from processingDone. The window is shown so that isVisible can prove a later
    // hide.
    OpenProcessingWindow() {
        t.prepareWithoutStartup();
        setGlobalVariables(program);
        t.settings.deleteSettingsSection(QStringLiteral("morvane"), QStringLiteral("Resume"));
        program.frmControl->txtListOptions->clear();
        window.show();
    }
    TestProgram t;
    // Bound after t in declaration order, so t.program already exists; moving these fields above t
    // would bind them to an unbuilt object.
    Program &program = *t.program;
    ProcessingWindow &window = *program.frmProcess;
};

TEST(ProcessingDone, ValidEntriesAreSavedAndTheWindowHides) {
    OpenProcessingWindow open;
    open.window.txtDDP_BG->setText(QStringLiteral("AUTO"));
    open.window.txtDDP_Midlevel->setText(QStringLiteral("120"));
    open.window.chkKernel_Hot->setChecked(false);
    open.window.txtKernel_thresholdHot->setText(QStringLiteral("abc")); // not tested while unticked

    EXPECT_TRUE(processingDone(open.program));
    EXPECT_TRUE(open.t.dialogs.messages.empty());
    EXPECT_FALSE(open.window.isVisible());
    EXPECT_EQ(open.window.txtDDP_BG->text(), QStringLiteral("AUTO"));
    // Left as typed: the hot threshold entry is only checked, and only repaired, while its own box
    // is ticked.
    EXPECT_EQ(open.window.txtKernel_thresholdHot->text(), QStringLiteral("abc"));
    EXPECT_EQ(storedOption(open.t, "txtDDP_BG"), QStringLiteral("AUTO"));
    // optStarizona is an option of the bloom removal window, and it is stored here as the text
    // False, so the save covers more than this window's own entries.
    EXPECT_EQ(storedOption(open.t, "optStarizona"), QStringLiteral("False"));
    EXPECT_FALSE(open.program.frmControl->txtListOptions->toPlainText().isEmpty());
}

// Each case spoils one entry in a fresh window and states what the repair must leave behind; the
// defaults here (auto, 5, 20, 80, 50, 30, and 765 by 510) are the values processingDone writes
// back.
TEST(ProcessingDone, EachInvalidEntryGetsItsDefaultBackAndTheWindowStays) {
    struct Case {
        const char *name;
        std::function<void(ProcessingWindow &)> spoil;
        std::function<void(const ProcessingWindow &)> expectRepaired;
    };
    // Takes a pointer to a QLineEdit member, so one helper builds the check for any entry of the
    // window.
    const auto text = [](QLineEdit *ProcessingWindow::*entry, const char *expected) {
        return [entry, expected](const ProcessingWindow &w) { EXPECT_EQ((w.*entry)->text(), QString::fromLatin1(expected)); };
    };
    const auto spoil = [](QLineEdit *ProcessingWindow::*entry, const char *value) {
        return [entry, value](ProcessingWindow &w) { (w.*entry)->setText(QString::fromLatin1(value)); };
    };
    const Case cases[] = {
        {"background empty", spoil(&ProcessingWindow::txtDDP_BG, ""), text(&ProcessingWindow::txtDDP_BG, "auto")},
        {"mid level empty", spoil(&ProcessingWindow::txtDDP_Midlevel, ""), text(&ProcessingWindow::txtDDP_Midlevel, "auto")},
        {"DDP cutoff", spoil(&ProcessingWindow::txtDDP_Cutoff, "x"), text(&ProcessingWindow::txtDDP_Cutoff, "5")},
        {"width while resize unticked",
         [](ProcessingWindow &w) {
             // Width is checked even with the resize box unticked, and its repair resets the whole
             // group: Double size is selected again, the box stays unticked, and width and height
             // go back to 765 and 510.
             w.chkMisc_Resize->setChecked(false);
             w.optMisc_Resize->setChecked(true);
             w.txtMisc_Width->setText(QStringLiteral("abc"));
         },
         [](const ProcessingWindow &w) {
             EXPECT_TRUE(w.optMisc_Double->isChecked());
             EXPECT_FALSE(w.chkMisc_Resize->isChecked());
             EXPECT_EQ(w.txtMisc_Width->text(), QStringLiteral("765"));
             EXPECT_EQ(w.txtMisc_Height->text(), QStringLiteral("510"));
         }},
        {"height empty while resize ticked",
         [](ProcessingWindow &w) {
             // With the box ticked, an empty height is repaired by unticking the box as well as
             // restoring 510.
             w.chkMisc_Resize->setChecked(true);
             w.txtMisc_Height->clear();
         },
         [](const ProcessingWindow &w) {
             EXPECT_FALSE(w.chkMisc_Resize->isChecked());
             EXPECT_EQ(w.txtMisc_Height->text(), QStringLiteral("510"));
         }},
        {"hot threshold",
         [](ProcessingWindow &w) {
             w.chkKernel_Hot->setChecked(true);
             w.txtKernel_thresholdHot->setText(QStringLiteral("abc"));
         },
         [](const ProcessingWindow &w) {
             EXPECT_FALSE(w.chkKernel_Hot->isChecked());
             EXPECT_EQ(w.txtKernel_thresholdHot->text(), QStringLiteral("20"));
         }},
        {"dead threshold",
         [](ProcessingWindow &w) {
             w.chkKernel_Dead->setChecked(true);
             w.txtKernel_thresholdDead->clear();
         },
         [](const ProcessingWindow &w) {
             EXPECT_FALSE(w.chkKernel_Dead->isChecked());
             EXPECT_EQ(w.txtKernel_thresholdDead->text(), QStringLiteral("80"));
         }},
        {"mask cutoff", spoil(&ProcessingWindow::txtMask_Cutoff, ""), text(&ProcessingWindow::txtMask_Cutoff, "5")},
        {"mask weight", spoil(&ProcessingWindow::txtMask_Weight, "heavy"), text(&ProcessingWindow::txtMask_Weight, "50")},
        {"FFT cutoff", spoil(&ProcessingWindow::txtFFT_Cutoff, "abc"), text(&ProcessingWindow::txtFFT_Cutoff, "50")},
        {"FFT weight", spoil(&ProcessingWindow::txtFFT_Weight, "1..2"), text(&ProcessingWindow::txtFFT_Weight, "30")},
    };
    // A new fixture per case keeps one case's repair or message out of the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenProcessingWindow open;
        c.spoil(open.window);

        EXPECT_FALSE(processingDone(open.program));
        c.expectRepaired(open.window);
        // Asserted so that front() is never read from an empty list.
        ASSERT_EQ(open.t.dialogs.messages.size(), 1u);
        EXPECT_EQ(open.t.dialogs.messages.front().text, kInvalidMessage);
        EXPECT_EQ(open.t.dialogs.messages.front().buttons, MessageButtons::Ok);
        EXPECT_TRUE(open.window.isVisible());
        // Still absent after the failed call, which proves nothing was saved.
        EXPECT_EQ(storedOption(open.t, "optBG_None"), QStringLiteral("<absent>"));
        EXPECT_FALSE(open.program.frmControl->txtListOptions->toPlainText().isEmpty());

        // The repaired values are valid: a second Done saves and closes.
        EXPECT_TRUE(processingDone(open.program));
        EXPECT_FALSE(open.window.isVisible());
        // Written only by the second, accepted call; True is the default background choice.
        EXPECT_EQ(storedOption(open.t, "optBG_None"), QStringLiteral("True"));
    }
}

// Two failing entries in different groups are both repaired by one call with a single message, so
// checking does not stop at the first failure.
TEST(ProcessingDone, AllFailingChecksRepairInOneDone) {
    OpenProcessingWindow open;
    open.window.txtDDP_BG->clear();
    open.window.txtFFT_Weight->clear();
    EXPECT_FALSE(processingDone(open.program));
    EXPECT_EQ(open.window.txtDDP_BG->text(), QStringLiteral("auto"));
    EXPECT_EQ(open.window.txtFFT_Weight->text(), QStringLiteral("30"));
    EXPECT_EQ(open.t.dialogs.messages.size(), 1u);
}

TEST(ProcessingDone, TheDoneButtonRunsIt) {
    OpenProcessingWindow open;
    open.window.Command1->click();
    EXPECT_FALSE(open.window.isVisible());
    EXPECT_EQ(storedOption(open.t, "optBG_None"), QStringLiteral("True"));
}

} // namespace
