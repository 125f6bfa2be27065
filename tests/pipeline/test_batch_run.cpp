/*
 * Runs whole batch runs on a Night of synthetic frames and checks the saved files, their
 * calibrated pixels, the status log, the window and program state after the run, and the engine
 * calls made. Each test builds its own Night, changes options on the program's windows, then calls
 * process(); tests that count engine calls install a recording document factory between those two
 * steps so that every document opened during the run is recorded.
 */
#include "NightFixture.h"
#include "ProcessingRecorder.h"

#include "engine/automation/Application.h"
#include "forms/AlignCombineWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "pipeline/BatchRun.h"
#include "state/NumberFormat.h"
#include "state/StatusLog.h"
#include "toolkit/OptionButtons.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString outputName(const QString &lightName, const char *suffix) {
    // The copy is edited, not the caller's string: "M42_001.fit" with "_CAL.fit" becomes
    // "M42_001_CAL.fit".
    return QString(lightName).replace(QStringLiteral(".fit"), QString::fromUtf8(suffix));
}

TEST(BatchRun, CalibratesEverySelectedLightIntoItsOutputFile) {
    Night night;
    night.process();
    Program &program = night.program();

    QStringList expected;
    for (const QString &light : night.lightNames)
        expected << outputName(light, "_CAL.fit");
    // ASSERT stops the test here so the loop below cannot index past a short list; both lists are
    // sorted, so output i belongs to light i.
    ASSERT_EQ(night.outputFiles(), expected);
    for (int i = 0; i < night.lightNames.size(); ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        // The last light, index 9, peaks at 500 + 90 + 6 = 596, the brightest-pixel value the log
        // reports below.
        EXPECT_LE(night.calibrationError(night.outputFolder + expected[i], i), 0.5);
    }

    // The log shows the last image's lines only, then the end of the run.
    EXPECT_EQ(statuslog::text(program), QStringLiteral("Processing image #10 of 10... calibrating... done...\r\n"
                                                       "Finding brightest pixel...value is 596; no stretch...\r\n"
                                                       "Saving as M42_010_CAL.fit... - saved...\r\nProcessing completed."));
    // A successful run shows no message box.
    EXPECT_TRUE(night.dialogs().messages.empty()) << night.dialogs().lastMessage().toStdString();

    // After the run the Command5 and Command2 buttons and the progress bar are back in their idle
    // state.
    MainWindow &window = *program.frmControl;
    EXPECT_TRUE(window.Command5->isEnabled());
    EXPECT_FALSE(window.Command2->isEnabled());
    EXPECT_TRUE(window.runProgress->isHidden());
    EXPECT_FALSE(program.state.runInProgress);
    // Every image document slot is cleared and the engine has no document left open.
    for (const auto &document : program.state.imageDocs)
        EXPECT_EQ(document, nullptr);
    EXPECT_EQ(program.state.maximApp->Documents().Count(), 0);
}

TEST(BatchRun, PrefixAndSelectionShapeTheSavedNames) {
    Night night(3);
    Program &program = night.program();
    program.state.outputPrefix = QStringLiteral("ab_");
    // Deselecting row 1, M42_002.fit, leaves the first and third lights to process.
    night.program().frmControl->File2->setSelected(1, false);
    night.process();
    EXPECT_EQ(night.outputFiles(), (QStringList{QStringLiteral("ab_M42_001_CAL.fit"), QStringLiteral("ab_M42_003_CAL.fit")}));
    // M42_003 is the third light written, so it is compared with index 2.
    EXPECT_LE(night.calibrationError(night.outputFolder + QStringLiteral("ab_M42_003_CAL.fit"), 2), 0.5);
}

TEST(BatchRun, EmptyOutputFolderSavesIntoTheInputFolder) {
    Night night(2);
    // With no output folder the saved files go next to their lights.
    night.program().frmControl->Text1->clear();
    night.process();
    EXPECT_TRUE(night.outputFiles().isEmpty());
    // Two lights and their two outputs give the four entries counted below.
    EXPECT_LE(night.calibrationError(night.inputFolder + QStringLiteral("M42_002_CAL.fit"), 1), 0.5);
    // The stage end lists the files saved into the input folder.
    EXPECT_EQ(night.program().frmControl->File2->count(), 4);
}

TEST(BatchRun, StageSwitchesDecideWhatIsOpenedCalibratedAndSaved) {
    struct Case {
        const char *name;
        bool calibrationDisabled, processingDisabled, processingAfterCombine, ddp;
        bool opened, calibrated;
        // The suffix shows which stages ran: _CAL after calibration, _PROCESSED when calibration
        // is off, and _DDP appended when digital development ran.
        const char *savedSuffix; // nullptr: nothing saved
    };
    for (const auto &c : {
             Case{"all stages", false, false, false, false, true, true, "_CAL.fit"},
             Case{"digital development", false, false, false, true, true, true, "_CAL_DDP.fit"},
             Case{"no calibration", true, false, false, false, true, false, "_PROCESSED.fit"},
             Case{"no calibration, DDP", true, false, false, true, true, false, "_PROCESSED_DDP.fit"},
             Case{"no processing", false, true, false, false, true, true, "_CAL.fit"},
             Case{"processing after combine", false, false, true, false, true, true, "_CAL.fit"},
             Case{"no calibration, processing after combine", true, false, true, false, true, false, nullptr},
             Case{"no calibration, no processing", true, true, false, false, false, false, nullptr},
         }) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh night of two lights, so each call count is either 2 or 0.
        Night night(2);
        Program &program = night.program();
        MainWindow &window = *program.frmControl;
        window.options_disabled_cal->setChecked(c.calibrationDisabled);
        window.options_disable_processing->setChecked(c.processingDisabled);
        window.options_processing_after_combine->setChecked(c.processingAfterCombine);
        setOption(*program.frmProcess->optSharp_DDP, c.ddp);
        // Flip and DDP are recorded without touching the pixels, so the calibrated values can
        // still be checked.
        const auto log = recordProcessingCalls(night);
        night.process();

        EXPECT_EQ(log->callsOf("OpenFile").size(), c.opened ? 2u : 0u);
        EXPECT_EQ(log->callsOf("Calibrate").size(), c.calibrated ? 2u : 0u);
        // DDP runs in the loop only when processing is neither disabled nor deferred until after
        // combining.
        const bool processedInLoop = !c.processingDisabled && !c.processingAfterCombine;
        EXPECT_EQ(log->callsOf("DDP").size(), c.ddp && processedInLoop ? 2u : 0u);
        // Without calibration the group is not handed to the engine at all.
        EXPECT_EQ(program.state.maximApp->preparedCalibration() != nullptr, !c.calibrationDisabled);
        QStringList saved;
        if (c.savedSuffix)
            for (const QString &light : night.lightNames)
                saved << outputName(light, c.savedSuffix);
        EXPECT_EQ(night.outputFiles(), saved);
        // Only calibrated output can be compared with signal(); saved[1] is M42_002, which
        // calibrates to index 1.
        if (c.savedSuffix && c.calibrated) {
            EXPECT_LE(night.calibrationError(night.outputFolder + saved[1], 1), 0.5);
        }
        const QString text = statuslog::text(program);
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nProcessing completed."))) << text.toStdString();
        // When nothing is opened, the log holds only the counter line of the last image.
        if (!c.opened) {
            EXPECT_EQ(text, QStringLiteral("Processing image #2 of 2...\r\nProcessing completed."));
        }
        EXPECT_TRUE(night.dialogs().messages.empty());
    }
}

TEST(BatchRun, SmartStretchKeepsSavedImagesWithinSixteenBits) {
    // With no lights from the constructor, the bright light is the run's only input.
    Night night(0);
    // A light that reaches 151000 once calibrated.
    night.writeLight(QStringLiteral("bright.fit"), [](int x, int) { return 1000.0 + 10000.0 * x; });
    // The light was written after the folder was listed, so the list must be refreshed.
    night.refreshInput();
    Program &program = night.program();
    program.frmAlignCombine->chkStretch->setChecked(true);
    night.process();
    const QString log = statuslog::text(program);
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nFinding brightest pixel...value is ")) && log.contains(QStringLiteral("; stretching...")))
        << log.toStdString();
    int width = 0, height = 0;
    const auto pixels = testfits::readPixelsWithCfitsio((night.outputFolder + QStringLiteral("bright_CAL.fit")).toStdString(),
                                                        &width, &height);
    // Stretched, the brightest pixel is at full scale instead of clipped with its neighbours.
    EXPECT_NEAR(*std::max_element(pixels.begin(), pixels.end()), 65535.0, 1.0);
    // The smallest calibrated value is 1000 at x = 0, so a minimum below 1000 shows the whole
    // image was scaled, not just clipped at the top.
    EXPECT_LT(*std::min_element(pixels.begin(), pixels.end()), 1000.0);
}

TEST(BatchRun, CcdSoftKeywordsAreConvertedInTheSavedImage) {
    Night night(0);
    // These cards replace the EXPTIME and CCD-TEMP that lights usually carry.
    night.writeLight(QStringLiteral("ccdsoft.fit"), 0, {{"EXPOSURE", "120"}, {"TEMPERAT", "-15.5"}});
    night.refreshInput();
    night.process();
    const std::string saved = (night.outputFolder + QStringLiteral("ccdsoft_CAL.fit")).toStdString();
    EXPECT_DOUBLE_EQ(std::stod(testfits::readKeywordWithCfitsio(saved, "EXPTIME")), 120.0);
    EXPECT_DOUBLE_EQ(std::stod(testfits::readKeywordWithCfitsio(saved, "CCD-TEMP")), -15.5);
    // The saved header holds the converted keywords and also keeps the original EXPOSURE.
    EXPECT_DOUBLE_EQ(std::stod(testfits::readKeywordWithCfitsio(saved, "EXPOSURE")), 120.0);
}

TEST(BatchRun, RunSetsTheCalibrationOptionsFromTheGroupEditor) {
    struct Case { QString scaleText; double manualScale; };
    // The second case checks that text that does not parse leaves the manual scale at 1.0.
    for (const auto &c : {Case{numbers::toText(0.25), 0.25}, Case{QStringLiteral("not a number"), 1.0}}) {
        SCOPED_TRACE(c.scaleText.toStdString());
        Night night(0);
        Program &program = night.program();
        program.frmControl->options_disabled_cal->setChecked(true); // no frames needed
        program.frmDetails->txtScale_manual->setText(c.scaleText);
        // Even with calibration off, the run copies the group editor's scale type, median and flat
        // choices to the engine's Cal properties.
        setOption(*program.frmDetails->optScale_DurationTemp, true);
        program.frmDetails->chkMedian->setChecked(false);
        program.frmDetails->chkScale_flats->setChecked(true);
        night.process();
        const engine::Application &app = *program.state.maximApp;
        EXPECT_EQ(app.CalManualScale, c.manualScale);
        EXPECT_EQ(app.CalScaleType, 2);
        EXPECT_FALSE(app.CalMedianDark);
        EXPECT_FALSE(app.CalMedianFlat);
        EXPECT_TRUE(app.CalAutoFlat);
    }
}

} // namespace
