/*
 * Checks how a batch run starts and how it ends: the questions asked before writing into the input
 * folder, the refused output prefix, cancel, an empty selection, a calibration failure, other
 * failures, an unreadable light and leaving the window mid-run. Each test builds a `Night`, starts
 * the run with `processClicked` or `night.process()`, and often hooks the document call log's
 * `afterCall` to act at a chosen engine call. It then checks the dialogs shown, the status log
 * text, the files written and the state of the buttons and run flags. Actions meant to land while
 * the run works go through `atNextYield`, so they happen when the run next serves events.
 */
#include "NightFixture.h"

#include "engine/core/AutomationError.h"
#include "forms/MainWindow.h"
#include "pipeline/BatchRun.h"
#include "state/StatusLog.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <new>

namespace {

// The dialog text that ends every cancelled run, compared verbatim by the cancel tests below.
const QString kCancelMessage = QStringLiteral(
    "Processing canceled. Some files may have been completed before processing was canceled. Please check the "
    "output folder to see which files were processed, and which were not.");

/// Runs `action` at the run's next yield, as a click during the run would.
void atNextYield(std::function<void()> action) {
    // A zero-delay single shot on `qApp` only queues `action`; it runs when the event loop next
    // turns, which inside a run is at its next yield, not inside the hook that scheduled it.
    QTimer::singleShot(0, qApp, std::move(action));
}

// Each case sets which output folders match the input folder and how the questions are answered,
// then checks which questions came, in order, and whether the run started.
TEST(BatchRunProcess, AsksBeforeWritingIntoTheInputFolder) {
    // Both questions are compared exactly, including their CRLF line breaks and wording.
    const QString outputQuestion = QStringLiteral(
        "Warning: Input folder and Calibration/Processing output folder are the same!\r\n\r\nAre you sure you want to do continue?");
    const QString combineQuestion = QStringLiteral(
        "Warning: Input folder and Combined output folder are the same!\r\n\r\nAre you sure you want to do continue?");
    // `answers` is queued for the question dialogs in order; `questions` lists what must be asked;
    // `started` says whether `Timer1` should end up running.
    struct Case {
        bool outputSame, combineSame;
        std::vector<MessageAnswer> answers;
        QStringList questions;
        bool started;
    };
    // Both questions are asked even when the first one gets No, as the third case shows: answers
    // No then Yes still expect both questions and no start. A single match asks only its own
    // question.
    for (const auto &c : {
             Case{false, false, {}, {}, true},
             Case{true, true, {MessageAnswer::Yes, MessageAnswer::Yes}, {outputQuestion, combineQuestion}, true},
             Case{true, true, {MessageAnswer::No, MessageAnswer::Yes}, {outputQuestion, combineQuestion}, false},
             Case{true, true, {MessageAnswer::Yes, MessageAnswer::No}, {outputQuestion, combineQuestion}, false},
             Case{false, true, {MessageAnswer::Yes}, {combineQuestion}, true},
             Case{true, false, {MessageAnswer::No}, {outputQuestion}, false},
         }) {
        SCOPED_TRACE(c.questions.join(QStringLiteral(" / ")).toStdString());
        Night night(1);
        MainWindow &window = *night.program().frmControl;
        // Copying `Text2`'s folder into `Text1` makes the two folders match for the first
        // question.
        if (c.outputSame)
            window.Text1->setText(window.Text2->text());
        if (c.combineSame)
            window.txtCombineFolder->setText(window.Text2->text());
        // The fake dialogs take these answers one per question, front first.
        night.dialogs().questionAnswers.assign(c.answers.begin(), c.answers.end());
        // Seeding the log shows whether starting cleared it: a start replaces it with the
        // placeholder text, a refusal leaves this text as it was.
        statuslog::set(night.program(), QStringLiteral("earlier text"));
        // `processClicked` only checks and sets up; an active `Timer1` is what stands for a
        // started run here.
        processClicked(night.program());
        EXPECT_EQ(night.dialogs().messageTexts(), c.questions);
        for (const MessageRequest &question : night.dialogs().messages) {
            // Every question is a Yes/No critical dialog that defaults to No.
            EXPECT_EQ(question.buttons, MessageButtons::YesNo);
            EXPECT_EQ(question.icon, MessageIcon::Critical);
            EXPECT_EQ(question.defaultButton, MessageAnswer::No);
        }
        EXPECT_EQ(window.Timer1->isActive(), c.started);
        EXPECT_EQ(statuslog::text(night.program()),
                  c.started ? QStringLiteral("Status messages appear here.") : QStringLiteral("earlier text"));
        // Stops the started run's timer so it never fires before this case's `Night` goes away.
        window.Timer1->stop();
    }
}

// A prefix that climbs out of the output folder is refused twice: at start, and again at save time
// if it is changed once the run is under way.
TEST(BatchRunProcess, RefusesAPrefixThatLeavesTheOutputFolder) {
    Night night(1);
    night.program().state.outputPrefix = QStringLiteral("../escape_");
    processClicked(night.program());
    EXPECT_FALSE(night.program().frmControl->Timer1->isActive());
    ASSERT_EQ(night.dialogs().messages.size(), 1u);
    // The refusal dialog quotes the rejected prefix.
    EXPECT_TRUE(night.dialogs().lastMessage().contains(QStringLiteral("../escape_")));

    // Changed during the run, it is refused where it is used: nothing is written outside.
    Night during(1);
    const auto log = during.recordDocuments();
    // `rfind(..., 0) == 0` tests for a prefix: the first `OpenFile` call changes the prefix after
    // the start checks have passed.
    log->afterCall = [&](const std::string &call) {
        if (call.rfind("OpenFile", 0) == 0)
            during.program().state.outputPrefix = QStringLiteral("../escape_");
    };
    during.process();
    // No `SaveFile` is made and nothing is written, and the run ends with the abort line.
    EXPECT_TRUE(during.outputFiles().isEmpty());
    EXPECT_TRUE(log->callsOf("SaveFile").empty());
    EXPECT_TRUE(statuslog::text(during.program()).endsWith(QStringLiteral("\r\nProcessing ABORTED.")));
}

TEST(BatchRunEnds, CancelStopsAtTheNextCheckAndKeepsFinishedFiles) {
    Night night(5);
    Program &program = night.program();
    const auto log = night.recordDocuments();
    bool progressShown = false;
    int progressValue = 0;
    log->afterCall = [&](const std::string &call) {
        // At the third save, progress must be visible at 3 and cancel enabled. Cancel is queued
        // for the next yield, so the third save still completes and no fourth image is opened.
        if (call.rfind("SaveFile", 0) == 0 && log->callsOf("SaveFile").size() == 3) {
            progressShown = !program.frmControl->runProgress->isHidden();
            progressValue = program.frmControl->runProgress->value();
            EXPECT_TRUE(program.frmControl->Command2->isEnabled());
            atNextYield([&] { cancelClicked(program); });
        }
    };
    night.process();

    // The three files saved before cancel are kept.
    EXPECT_EQ(night.outputFiles(), (QStringList{QStringLiteral("M42_001_CAL.fit"), QStringLiteral("M42_002_CAL.fit"),
                                                QStringLiteral("M42_003_CAL.fit")}));
    EXPECT_EQ(log->callsOf("OpenFile").size(), 3u);
    EXPECT_EQ(night.dialogs().messageTexts(), QStringList{kCancelMessage});
    EXPECT_EQ(statuslog::text(program), QStringLiteral("Processing aborted."));
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(progressValue, 3);
    // After a cancel, `Command5` is enabled again, `Command2` is disabled, progress is hidden and
    // `runInProgress` is cleared.
    EXPECT_TRUE(program.frmControl->Command5->isEnabled());
    EXPECT_FALSE(program.frmControl->Command2->isEnabled());
    EXPECT_TRUE(program.frmControl->runProgress->isHidden());
    EXPECT_FALSE(program.state.runInProgress);
}

TEST(BatchRunEnds, NoSelectionEndsBeforeCalibrationUnlessCalibrationIsDisabled) {
    for (const bool calibrationDisabled : {false, true}) {
        SCOPED_TRACE(calibrationDisabled);
        Night night(2);
        Program &program = night.program();
        // With nothing selected in `File2`, calibration has no images. The run ends at once with a
        // message unless calibration is disabled, in which case it completes quietly.
        program.frmControl->File2->selectNone();
        program.frmControl->options_disabled_cal->setChecked(calibrationDisabled);
        night.process();
        if (calibrationDisabled) {
            EXPECT_TRUE(night.dialogs().messages.empty());
            EXPECT_EQ(statuslog::text(program), QStringLiteral("Setting up...\r\nProcessing completed."));
        } else {
            EXPECT_EQ(night.dialogs().messageTexts(),
                      QStringList{QStringLiteral("There are no images selected; nothing to calibrate.")});
            EXPECT_EQ(statuslog::text(program), QStringLiteral("Setting up..."));
            // Ending early means no calibration was ever prepared in the engine.
            EXPECT_EQ(program.state.maximApp->preparedCalibration(), nullptr);
        }
        EXPECT_TRUE(night.outputFiles().isEmpty());
        EXPECT_TRUE(program.frmControl->Command5->isEnabled());
        EXPECT_TRUE(program.frmControl->runProgress->isHidden());
    }
}

TEST(BatchRunEnds, CalibrationFailureIsReportedAndEndsTheRun) {
    Night night(2);
    // The third light is 4 pixels wider than the others, so its calibration fails. The fourth is
    // normal but is never reached.
    night.writeLight(QStringLiteral("M42_003.fit"), 2, {}, Night::kWidth + 4, Night::kHeight);
    night.writeLight(QStringLiteral("M42_004.fit"), 3);
    night.refreshInput();
    Program &program = night.program();
    night.process();

    EXPECT_EQ(night.outputFiles(), (QStringList{QStringLiteral("M42_001_CAL.fit"), QStringLiteral("M42_002_CAL.fit")}));
    ASSERT_EQ(night.dialogs().messages.size(), 1u);
    const QString message = night.dialogs().lastMessage();
    const QString log = statuslog::text(program);
    // "Err1: 65535: <description>." then the abort line, after the third image's lines.
    const qsizetype errorAt = log.indexOf(QStringLiteral("\r\nErr1: 65535: "));
    ASSERT_GE(errorAt, 0) << log.toStdString();
    EXPECT_TRUE(log.startsWith(QStringLiteral("Processing image #3 of 4... calibrating...\r\nErr1: 65535: ")))
        << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral(".\r\nProcessing ABORTED."))) << log.toStdString();
    // 15 is the length of "\r\nErr1: 65535: " (2 + 6 + 7). The description is what lies between
    // that and the trailing ".\r\nProcessing ABORTED.".
    const QString description = log.mid(errorAt + 15, log.size() - errorAt - 15 - QStringLiteral(".\r\nProcessing ABORTED.").size());
    EXPECT_FALSE(description.isEmpty());
    // The dialog embeds the same description. Its step names selected image #3 at loop iteration
    // 2, a one-based image number beside a zero-based loop index.
    EXPECT_EQ(message, QStringLiteral("Unable to calibrate - error #65535: ") + description +
                           QStringLiteral(".There is a problem with one or more of the calibration frames, or there may be "
                                          "incorrect calibration frames set. You may have calibration frames that are the "
                                          "wrong size or bin mode, or there may be some other incompatability. Double-click "
                                          "the calibration frames to view them in MaxIm, and to see statistical information "
                                          "about the frames.\r\n\r\nCreating MaxIm DL object for selected image #3, (loop "
                                          "iteration is 2)"));
    EXPECT_TRUE(program.frmControl->Command5->isEnabled());
}

/// A document whose SaveFile fails with what the test throws.
TEST(BatchRunEnds, EveryOtherFailureGoesToTheGeneralReport) {
    // Each case gives what the hook throws and the error number and description the report must
    // show.
    struct Case {
        const char *name;
        std::function<void()> raise;
        int number;
        QString description;
    };
    // An `AutomationError` keeps its own number and text, `std::bad_alloc` becomes 7 "Out of
    // memory", and another standard exception becomes 51 "Internal error: " followed by its
    // `what()`.
    for (const auto &c : {
             Case{"engine error", [] { throw engine::AutomationError(75, "Path/File access error: disk full"); }, 75,
                  QStringLiteral("Path/File access error: disk full")},
             Case{"out of memory", [] { throw std::bad_alloc(); }, 7, QStringLiteral("Out of memory")},
             Case{"other failure", [] { throw std::logic_error("broken invariant"); }, 51,
                  QStringLiteral("Internal error: broken invariant")},
         }) {
        SCOPED_TRACE(c.name);
        Night night(2);
        Program &program = night.program();
        const auto log = night.recordDocuments();
        log->afterCall = [&](const std::string &call) {
            // Throwing from the hook at the second `SaveFile` makes that save fail.
            if (call.rfind("SaveFile", 0) == 0 && log->callsOf("SaveFile").size() == 2)
                c.raise();
        };
        night.process();
        const QString path = night.outputFolder + QStringLiteral("M42_002_CAL.fit");
        // For example "75: Path/File access error: disk full.", shared by the dialog and the log
        // line.
        const QString report = QString::number(c.number) + QStringLiteral(": ") + c.description + QLatin1Char('.');
        EXPECT_EQ(night.dialogs().messageTexts(),
                  QStringList{QStringLiteral("Error #") + report + QStringLiteral("\r\n\r\nProcessing step: \r\n") +
                              QStringLiteral("Saving image M42_002.fit using filename ") + path});
        // The log keeps only the second image's lines, then "Err3: " with the report and the abort
        // line.
        EXPECT_EQ(statuslog::text(program),
                  QStringLiteral("Processing image #2 of 2... calibrating... done...\r\nFinding brightest pixel...value "
                                 "is 516; no stretch...\r\nSaving as M42_002_CAL.fit...\r\nErr3: ") +
                      report + QStringLiteral("\r\nProcessing ABORTED."));
        EXPECT_EQ(night.outputFiles(), QStringList{QStringLiteral("M42_001_CAL.fit")});
        EXPECT_TRUE(program.frmControl->Command5->isEnabled());
        EXPECT_FALSE(program.state.runInProgress);
    }
}

TEST(BatchRunEnds, UnreadableLightIsReportedWithItsStep) {
    Night night(1);
    // Overwriting the second light with plain text makes it unreadable; `refreshInput` rereads the
    // input listing.
    QFile broken(night.inputFolder + QStringLiteral("M42_002.fit"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a FITS file");
    broken.close();
    night.refreshInput();
    night.process();
    ASSERT_EQ(night.dialogs().messages.size(), 1u);
    // The step names image #2 at loop iteration 1.
    EXPECT_TRUE(night.dialogs().lastMessage().endsWith(
        QStringLiteral("\r\n\r\nProcessing step: \r\nCreating MaxIm DL object for selected image #2, (loop iteration is 1)")))
        << night.dialogs().lastMessage().toStdString();
    // An unreadable light goes to the general "Err3" report, not the calibration "Err1" one.
    EXPECT_TRUE(statuslog::text(night.program()).contains(QStringLiteral("\r\nErr3: ")));
    EXPECT_EQ(night.outputFiles(), QStringList{QStringLiteral("M42_001_CAL.fit")});
}

TEST(BatchRunEnds, LeavingDuringARunAsksAndOnYesStopsAsCancelThenCloses) {
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        const bool stop = answer == MessageAnswer::Yes;
        SCOPED_TRACE(stop);
        Night night(3);
        Program &program = night.program();
        ASSERT_TRUE(night.start());
        // Clears what `start()` showed so that only the leave question is counted.
        night.dialogs().messages.clear();
        night.dialogs().questionAnswers = {answer};
        const auto log = night.recordDocuments();
        log->afterCall = [&](const std::string &call) {
            // Escape presses Exit, the window's cancel button, at the run's next yield.
            if (call.rfind("SaveFile", 0) == 0 && log->callsOf("SaveFile").size() == 1)
                atNextYield([&] { program.frmControl->Command1->click(); });
        };
        night.process();
        ASSERT_EQ(night.dialogs().messages.size(), 1u);
        // Only one dialog appears in either case. On Yes the run stops like a cancel but without
        // the cancel message, and the window closes once it has stopped.
        EXPECT_EQ(night.dialogs().messages.front().icon, MessageIcon::Question);
        if (stop) {
            EXPECT_EQ(night.outputFiles(), QStringList{QStringLiteral("M42_001_CAL.fit")});
            EXPECT_EQ(statuslog::text(program), QStringLiteral("Processing aborted."));
            EXPECT_FALSE(program.frmControl->isVisible());
        } else {
            EXPECT_EQ(night.outputFiles().size(), 3);
            EXPECT_TRUE(statuslog::text(program).endsWith(QStringLiteral("Processing completed.")));
            EXPECT_TRUE(program.frmControl->isVisible());
        }
        // `closeAfterRun` is left cleared whether the window closed or stayed.
        EXPECT_FALSE(program.state.closeAfterRun);
    }
}

TEST(BatchRunEnds, LeavingAtTheRunsFirstYieldStopsItBeforeAnyImage) {
    Night night(3);
    Program &program = night.program();
    ASSERT_TRUE(night.start());
    night.dialogs().messages.clear();
    night.dialogs().questionAnswers = {MessageAnswer::Yes};
    // `processClicked` sets up, the `Command1` click is queued, and `startRun` serves it at its
    // first yield, before any image is opened.
    processClicked(program);
    atNextYield([&] { program.frmControl->Command1->click(); });
    startRun(program);
    EXPECT_EQ(night.dialogs().messages.size(), 1u);
    EXPECT_EQ(night.outputFiles(), QStringList{});
    EXPECT_EQ(statuslog::text(program), QStringLiteral("Processing aborted."));
    EXPECT_FALSE(program.frmControl->isVisible());
}

TEST(BatchRunEnds, AfterCancelTheAbortLineIsTheLogsLast) {
    // Cancel while a step is between its pieces: " calibrating..." has been written, the
    // calibration and its " done..." are still to come.
    Night night(3);
    Program &program = night.program();
    const auto log = night.recordDocuments();
    log->afterCall = [&](const std::string &call) {
        // At the second `OpenFile`, cancel is queued for the next yield, which falls between image
        // 2's " calibrating..." and its " done...".
        if (call.rfind("OpenFile", 0) == 0 && log->callsOf("OpenFile").size() == 2)
            atNextYield([&] { cancelClicked(program); });
    };
    night.process();
    EXPECT_EQ(night.dialogs().messageTexts(), QStringList{kCancelMessage});
    // The log holds exactly the abort line; nothing of the interrupted image's pieces follows it,
    // and `abortLogOwed` ends cleared.
    EXPECT_EQ(statuslog::text(program), QStringLiteral("Processing aborted."));
    EXPECT_EQ(log->callsOf("OpenFile").size(), 2u);
    EXPECT_FALSE(program.state.abortLogOwed);
}

} // namespace
