/*
 * Exercises the align-and-combine stage of a batch run through a Night fixture whose document
 * calls are recorded as text. Each test builds a CombineNight, sets radio buttons, check boxes and
 * menu actions on the align/combine window or the control form, and runs process(). It then checks
 * the recorded Combine calls, the files left in the combine folder, the tail of the status log,
 * any dialog messages, and FITS pixels or keywords read back with cfitsio. Some tests inject a
 * failure or a side effect through the recorder's afterCall hook, which receives each call's text
 * as it is recorded.
 */
#include "NightFixture.h"
#include "ProcessingRecorder.h"

#include "engine/automation/Application.h"
#include "engine/core/AutomationError.h"
#include "forms/AlignCombineWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "pipeline/BatchRun.h"
#include "state/StatusLog.h"
#include "toolkit/OptionButtons.h"
#include "viewer/FrameQualityWindow.h"
#include "viewer/ImageViewer.h"
#include "viewer/ViewFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

/// A night whose lights calibrate to known values, combined as they lie (the frames of the
/// fixture are too small and starless to align).
struct CombineNight : Night {
    // The defaults chosen here are optComb_None and Option2. As the method test maps them, they
    // give alignment code 2 and combine code 1, which is why most expected calls end in "2 1" and
    // most files are named AVG.
    explicit CombineNight(int lights = 4) : Night(lights) {
        AlignCombineWindow &w = window();
        setOption(*w.optComb_None, true);
        setOption(*w.Option2, true);
        w.chkStretch->setChecked(false); // its log lines are SmartStretch's, tested there
        // Recording starts only after the options are set, so the log holds just the calls that
        // process() makes later.
        log = recordDocuments();
    }
    AlignCombineWindow &window() { return *program().frmAlignCombine; }
    // This returns plain file names sorted by name, so every expected list in these tests is
    // written in that order.
    QStringList combined() const { return QDir(combineFolder).entryList(QDir::Files, QDir::Name); }
    // This is the whole status log as one string; tests check its tail with endsWith, so earlier
    // stages do not matter.
    QString log_text() { return statuslog::text(program()); }

    // The shared recorder of document calls. Tests read it with callsOf and may set its afterCall
    // hook before process().
    std::shared_ptr<CallLog> log;
};

// Reads the whole image as a flat row-major vector and indexes row y, column x. For example, (3,
// 2) in an image of width W is element 2·W + 3. y is widened before the multiply, and at() fails
// the test on an out-of-range coordinate instead of reading past the data.
double pixelOf(const QString &path, int x, int y) {
    int width = 0;
    const std::vector<double> pixels = testfits::readPixelsWithCfitsio(path.toStdString(), &width, nullptr, nullptr);
    return pixels.at(static_cast<std::size_t>(y) * width + x);
}

// Both combines run here: first the open input images, then the calibrated output folder. Each
// writes an image and a frame table, first with no prefix and then with "M42". The average of
// lights that differ only by sky offset must match the first light's signal.
TEST(CombineStage, BothCombinesSaveTheirFilesInOrderUnderTheirNames) {
    struct Case { const char *prefix; QStringList files; };
    for (const Case &c : {Case{"", {"AVG.fts", "AVG_frames.csv", "input_combineAVG.fts", "input_combineAVG_frames.csv"}},
                          Case{"M42", {"M42_AVG.fts", "M42_AVG_frames.csv", "M42_input_combineAVG.fts",
                                       "M42_input_combineAVG_frames.csv"}}}) {
        SCOPED_TRACE(c.prefix);
        CombineNight night;
        night.program().frmControl->txtOutputPrefix->setText(QString::fromLatin1(c.prefix));
        night.window().chkAlignImages->setChecked(true);
        night.window().chkAlignCombine->setChecked(true);
        night.process();

        EXPECT_TRUE(night.dialogs().messages.empty()) << night.dialogs().lastMessage().toStdString();
        EXPECT_EQ(night.combined(), c.files);
        // c.prefix[0] is the terminating nul for the empty prefix, so the underscore is added only
        // when a prefix is set.
        const QString prefix = c.prefix[0] ? QString::fromLatin1(c.prefix) + "_" : QString();
        // Both call names begin with "Combine", so one filter catches both, in run order. The
        // output combine's file pattern is the output folder plus "*_CAL.fit".
        EXPECT_EQ(night.log->callsOf("Combine"),
                  (std::vector<std::string>{"CombineImages 2 1",
                                            "CombineFiles " + night.outputFolder.toStdString() + "*_CAL.fit 2 1"}));
        EXPECT_TRUE(night.log_text().endsWith(
            "\r\nBegin align and combine of input images... combining... complete. Saved as: " + prefix +
            "input_combineAVG.fts\r\nKept 4 of 4 frames; no stars measured; frame table " + prefix +
            "input_combineAVG_frames.csv\r\nAligning and combining output folder...(may take a long time)... "
            "combining... complete.\r\nSaved as: " + prefix + "AVG.fts\r\nKept 4 of 4 frames; no stars measured; "
            "frame table " + prefix + "AVG_frames.csv\r\nProcessing completed."))
            << night.log_text().toStdString();
        // The calibrated lights differ by a sky offset only, which the combine brings to the
        // first light's level: their average is the first light.
        EXPECT_NEAR(pixelOf(night.combineFolder + prefix + "AVG.fts", 3, 2), Night::signal(0, 3, 2), 1.0);
        // Even with both combines done, no document stays open once the run returns.
        EXPECT_EQ(night.program().state.maximApp->Documents().Count(), 0) << "nothing stays open";
    }
}

// Pins the code each radio button passes to CombineFiles: None, Auto and Match give alignment 2, 0
// and 1, and Option1, Option2 and Option3 give combine 0, 1 and 2. The buttons are found by object
// name, so renaming one breaks this test.
TEST(CombineStage, MethodsAndAlignmentsGiveTheirCodesAndSuffixes) {
    struct Case { const char *align, *combine; int alignType, combineType; const char *file; };
    for (const Case &c : {Case{"optComb_None", "Option1", 2, 0, "SUM.fts"}, Case{"optComb_Auto", "Option2", 0, 1, "AVG.fts"},
                          Case{"optComb_Match", "Option3", 1, 2, "MEDIAN.fts"}}) {
        SCOPED_TRACE(c.file);
        CombineNight night;
        setOption(*night.window().findChild<QRadioButton *>(c.align), true);
        setOption(*night.window().findChild<QRadioButton *>(c.combine), true);
        night.window().chkAlignCombine->setChecked(true);
        // rfind with position 0 is a starts-with test. Throwing as soon as CombineFiles is
        // recorded ends the run there, because the fixture's frames could not be aligned anyway.
        // Only the recorded arguments are checked.
        night.log->afterCall = [](const std::string &call) {
            if (call.rfind("CombineFiles", 0) == 0)
                throw engine::AutomationError(1004, "stop here: the fixture's frames have no stars");
        };
        night.process();
        EXPECT_EQ(night.log->callsOf("CombineFiles"),
                  std::vector<std::string>{"CombineFiles " + night.outputFolder.toStdString() + "*_CAL.fit " +
                                           std::to_string(c.alignType) + " " + std::to_string(c.combineType)});
    }
}

// A CombineFiles error shows one dialog. It holds the error number and text, the file pattern that
// was being combined, and the step that failed. The log ends with the Err2 line and "Combine
// ABORTED.", and the run button is usable again.
TEST(CombineStage, AFailedCombineFilesIsReportedWithThePatternAndEndsTheRun) {
    CombineNight night;
    night.window().chkAlignCombine->setChecked(true);
    night.log->afterCall = [](const std::string &call) {
        if (call.rfind("CombineFiles", 0) == 0)
            throw engine::AutomationError(1004, "No alignment found for M42_003_CAL.fit");
    };
    night.process();
    // This is built the same way as the call's first argument, so the message must show exactly
    // what was passed.
    const QString pattern = night.outputFolder + "*_CAL.fit";
    EXPECT_EQ(night.dialogs().messageTexts(),
              QStringList{"Error #1004: No alignment found for M42_003_CAL.fit.\r\n\r\nUnable to combine. Filespec for "
                          "combine:\r\n" + pattern + "\r\n\r\nAligning images - call CombineFiles()"});
    EXPECT_TRUE(night.log_text().endsWith(
        "\r\nErr2: 1004: No alignment found for M42_003_CAL.fit.\r\nCombine ABORTED."))
        << night.log_text().toStdString();
    EXPECT_FALSE(night.log_text().contains("Processing completed."));
    EXPECT_TRUE(night.program().frmControl->Command5->isEnabled()) << "enabled again when the run returns";
}

// Either of the two menu switches alone must suppress both combines without turning the end of the
// run into an error.
TEST(CombineStage, DisableCombineRunsNoCombineAndStillCompletes) {
    for (const char *menuSwitch : {"option_disable_combine", "options_disabled_ac"}) {
        SCOPED_TRACE(menuSwitch);
        CombineNight night;
        night.program().frmControl->findChild<QAction *>(menuSwitch)->setChecked(true);
        night.window().chkAlignImages->setChecked(true);
        night.window().chkAlignCombine->setChecked(true);
        night.process();
        EXPECT_TRUE(night.log->callsOf("Combine").empty());
        EXPECT_TRUE(night.combined().isEmpty());
        EXPECT_TRUE(night.log_text().endsWith("Processing completed."));
    }
}

// With calibration disabled, no input file selected and Text1 cleared, each combine gives its own
// warning, input first and then output. Neither calls the engine, and the run still completes.
TEST(CombineStage, WarningsLetTheStageGoOn) {
    CombineNight night;
    night.window().chkAlignImages->setChecked(true);
    night.window().chkAlignCombine->setChecked(true);
    night.program().frmControl->options_disabled_cal->setChecked(true); // nothing is calibrated or saved
    night.program().frmControl->File2->selectNone();
    night.program().frmControl->Text1->clear();
    night.process();
    EXPECT_EQ(night.dialogs().messageTexts(),
              (QStringList{"No input images are selected; cannot combine.",
                           "Cannot align and combine images. No output folder was selected."}));
    EXPECT_TRUE(night.log->callsOf("Combine").empty());
    EXPECT_TRUE(night.log_text().endsWith("Processing completed."));
}

// When both calibration and processing are off, there are no _CAL files, so the output combine
// takes the input folder with the pattern "*.fit".
TEST(CombineStage, WithCalibrationAndProcessingDisabledTheInputFolderIsCombined) {
    CombineNight night;
    night.program().frmControl->options_disabled_cal->setChecked(true);
    night.program().frmControl->options_disable_processing->setChecked(true);
    night.window().chkAlignCombine->setChecked(true);
    night.process();
    EXPECT_EQ(night.log->callsOf("CombineFiles"),
              std::vector<std::string>{"CombineFiles " + night.inputFolder.toStdString() + "*.fit 2 1"});
    EXPECT_EQ(night.combined(), (QStringList{"AVG.fts", "AVG_frames.csv"}));
}

// With open-after-combine on, only the last combine, the output folder's AVG.fts, stays open as
// combineDoc. The stretch writes its display limits into the file, a viewer window shows the
// document, and the frame quality window loads that combine's four-row table.
TEST(CombineStage, OpenAfterCombineKeepsOnlyTheLastCombineOpenAndShowsIt) {
    CombineNight night;
    night.window().chkAlignImages->setChecked(true);
    night.window().chkAlignCombine->setChecked(true);
    night.window().chkOpenAfterCombine->setChecked(true);
    night.window().chkStretch->setChecked(true);
    night.process();
    Program &program = night.program();
    ASSERT_TRUE(program.state.combineDoc);
    EXPECT_EQ(program.state.combineDoc->DisplayName(), "AVG.fts");
    EXPECT_EQ(program.state.maximApp->Documents().Count(), 1);
    EXPECT_TRUE(night.log_text().endsWith("\r\nSaved as: AVG.fts\r\nKept 4 of 4 frames; no stars measured; frame table "
                                          "AVG_frames.csv\r\nSmartStretch in progress......\r\nProcessing completed."))
        << night.log_text().toStdString();
    // SmartStretch set the display limits and saved them with the file.
    EXPECT_FALSE(testfits::readKeywordWithCfitsio((night.combineFolder + "AVG.fts").toStdString(), "CWHITE").empty());
    // Any top-level ImageViewer that holds combineDoc counts as shown; the loop does not stop at
    // the first match.
    bool shown = false;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *viewer = qobject_cast<ImageViewer *>(widget))
            shown = shown || viewer->document() == program.state.combineDoc;
    EXPECT_TRUE(shown);
    // The frame table of the last combine is shown beside it.
    const FrameQualityWindow *quality = frameQualityWindow(program);
    ASSERT_NE(quality, nullptr);
    EXPECT_TRUE(quality->isVisible());
    EXPECT_EQ(quality->tablePath(), night.combineFolder + "AVG_frames.csv");
    EXPECT_EQ(quality->rows().size(), 4u);
}

// A file opened for viewing while the stage is opening its inputs must not join the stack.
// NCOMBINE stays at the four lights, and the viewed document is still open afterwards.
TEST(CombineStage, AFileOpenedForViewingWhileTheInputsOpenIsNotCombined) {
    CombineNight night;
    Program &program = night.program();
    night.window().chkAlignImages->setChecked(true);
    // Another size: were the viewed file combined, the combine would fail on it.
    const QString viewed = night.test.path(QStringLiteral("viewed.fit"));
    // An 8×8 float image (bitpix -32) of constant value, unlike the lights in size.
    testfits::writeFits(viewed.toStdString(), testfits::makeImage(8, 8, [](int, int) { return 9000.0; }), -32, {});
    // The queued invocation runs viewFile on the next event-loop pass inside process(), after the
    // second light is opened, rather than inside the recorder's callback. program and viewed are
    // captured by reference and live until the test ends.
    night.log->afterCall = [&](const std::string &call) {
        if (call == "OpenFile M42_002.fit")
            QMetaObject::invokeMethod(qApp, [&] { viewFile(program, viewed); }, Qt::QueuedConnection);
    };
    night.process();

    ASSERT_TRUE(program.state.viewedDoc);
    EXPECT_EQ(program.state.viewedDoc->DisplayName(), "viewed.fit") << "opened in the middle of the open loop";
    EXPECT_TRUE(night.dialogs().messages.empty()) << night.dialogs().lastMessage().toStdString();
    EXPECT_TRUE(night.log_text().endsWith("complete. Saved as: input_combineAVG.fts\r\nKept 4 of 4 frames; no stars measured; "
                                         "frame table input_combineAVG_frames.csv\r\nProcessing completed."))
        << night.log_text().toStdString();
    const std::string stack = (night.combineFolder + "input_combineAVG.fts").toStdString();
    EXPECT_EQ(testfits::readKeywordWithCfitsio(stack, "NCOMBINE"), "4");
}

// One of four star frames, M42_003, cannot be aligned. The check box chosen through the member
// pointer picks either the inputs combine or the output-folder combine. In the log, the first
// writes "Saved as:" on the "complete." line and the second on a new line, and each must name the
// left-out frame exactly once.
TEST(CombineStage, FramesLeftOutAreNamedInTheLogAndInAMessage) {
    struct Case { QCheckBox *AlignCombineWindow::*combine; QString saved, complete; };
    for (const Case &c : {Case{&AlignCombineWindow::chkAlignImages, "input_combineAVG.fts", " complete. Saved as: "},
                          Case{&AlignCombineWindow::chkAlignCombine, "AVG.fts", " complete.\r\nSaved as: "}}) {
        SCOPED_TRACE(c.saved.toStdString());
        // Zero lights from the fixture, because writeStarLightsWithOneUnalignable supplies all
        // four.
        CombineNight night(0);
        night.program().frmControl->options_disabled_cal->setChecked(true); // both combine the input folder
        night.program().frmControl->options_disable_processing->setChecked(true);
        writeStarLightsWithOneUnalignable(night.inputFolder);
        night.refreshInput();
        setOption(*night.window().optComb_Match, true);
        (night.window().*c.combine)->setChecked(true);
        night.process();

        const QString log = night.log_text();
        const qsizetype leftOut = log.indexOf(c.complete + c.saved + "\r\n  left out: M42_003.fit (");
        ASSERT_GE(leftOut, 0) << log.toStdString();
        EXPECT_EQ(log.count("left out: "), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(")\r\nKept 3 of 4 frames; ")) << log.toStdString();
        // This skips c.complete, c.saved and the 2-character CRLF to reach the "  left out: "
        // line, then keeps it up to the next CRLF. mid(12) drops the two spaces and "left out: "
        // (2 + 10 characters), leaving "M42_003.fit (reason)". That same text must appear in the
        // message and in framesLeftOut.
        const QString line = log.mid(leftOut + c.complete.size() + c.saved.size() + 2).section("\r\n", 0, 0);
        EXPECT_EQ(night.dialogs().messageTexts(),
                  QStringList{"1 frame was left out of " + c.saved + ":\r\n\r\n" + line.mid(12)});
        EXPECT_EQ(testfits::readKeywordWithCfitsio((night.combineFolder + c.saved).toStdString(), "NCOMBINE"), "3");
        EXPECT_EQ(night.program().state.framesLeftOut, QStringList{line.mid(12)});
    }
}

// With processing moved after the combine, the chosen processing step (here Flip) runs once on
// each combined image, naming the inputs stack before the output stack.
TEST(CombineStage, ProcessingAfterCombineNamesTheCombinedImage) {
    CombineNight night;
    const auto processed = recordProcessingCalls(night);
    night.program().frmControl->options_disabled_cal->setChecked(true);
    night.program().frmControl->options_processing_after_combine->setChecked(true);
    night.program().frmProcess->chkMisc_Flip->setChecked(true);
    night.window().chkAlignImages->setChecked(true);
    night.window().chkAlignCombine->setChecked(true);
    night.process();
    EXPECT_EQ(processed->callsOf("Flip"), (std::vector<std::string>{"Flip input_combineAVG.fts", "Flip AVG.fts"}));
    EXPECT_TRUE(night.log_text().endsWith("Processing completed.")) << night.log_text().toStdString();
}

} // namespace
