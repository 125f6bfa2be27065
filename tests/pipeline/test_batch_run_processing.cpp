/*
 * Tests where processing steps fall in a batch run, using a recorder that logs each engine call by
 * name and can run a hook after each call. One test checks that every light is opened, calibrated,
 * flipped, DDPed and saved in that order. The others use the hook to throw from Flip or to request
 * a cancel, and check the dialogs, the saved files and the calls that follow.
 */
#include "NightFixture.h"
#include "ProcessingRecorder.h"

#include "engine/core/ErrorNumbers.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "state/StatusLog.h"
#include "toolkit/OptionButtons.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Full output path as the recorder logs it in a SaveFile call.
std::string out(const Night &night, const char *name) {
    return (night.outputFolder + QString::fromLatin1(name)).toStdString();
}

// Two processing steps, Flip and DDP, so a failure or a cancel can land between them.
void chooseFlipAndDdp(Program &program) {
    program.frmProcess->chkMisc_Flip->setChecked(true);
    setOption(*program.frmProcess->optSharp_DDP, true);
}

TEST(BatchRunProcessing, EachImageIsProcessedAfterCalibrationAndBeforeItIsSaved) {
    Night night(2);
    chooseFlipAndDdp(night.program());
    const auto log = recordProcessingCalls(night);
    night.process();

    // Both steps run on each light after Calibrate and before SaveFile, and one light's save comes
    // before the next light is opened. DDP adds _DDP to the saved name.
    EXPECT_EQ(log->calls, (std::vector<std::string>{
                              "OpenFile M42_001.fit", "Calibrate M42_001.fit", "Flip M42_001.fit", "DDP M42_001.fit",
                              "SaveFile " + out(night, "M42_001_CAL_DDP.fit"), "OpenFile M42_002.fit",
                              "Calibrate M42_002.fit", "Flip M42_002.fit", "DDP M42_002.fit",
                              "SaveFile " + out(night, "M42_002_CAL_DDP.fit")}));
    const QString text = statuslog::text(night.program());
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "Processing image #2 of 2... calibrating... done... flip... DDPed...\r\nFinding brightest pixel...")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nSaving as M42_002_CAL_DDP.fit... - saved...\r\nProcessing completed.")))
        << text.toStdString();
    EXPECT_TRUE(night.dialogs().messages.empty()) << night.dialogs().lastMessage().toStdString();
}

// A processing failure is reported by the applier; the run saves the image as it is and goes on.
TEST(BatchRunProcessing, AFailedStepIsReportedAndTheRunGoesOn) {
    Night night(2);
    chooseFlipAndDdp(night.program());
    const auto log = recordProcessingCalls(night);
    // rfind with position 0 matches only at the start, so this throws after each Flip call, on
    // both lights.
    log->afterCall = [](const std::string &call) {
        if (call.rfind("Flip", 0) == 0)
            throw engine::standardError(engine::err::InvalidCall, "Flip");
    };
    night.process();

    // After Flip fails, DDP is never called on either light.
    EXPECT_TRUE(log->callsOf("DDP").empty());
    // The saved names still carry _DDP, though DDP was not applied.
    EXPECT_EQ(night.outputFiles(),
              (QStringList{QStringLiteral("M42_001_CAL_DDP.fit"), QStringLiteral("M42_002_CAL_DDP.fit")}));
    const QString report = QStringLiteral("Error #5: Invalid procedure call or argument: Flip.");
    const QString step = QStringLiteral("\r\n\r\nProcessing step: \r\nFlip image ");
    // One dialog per light, each naming the failed step and the file.
    EXPECT_EQ(night.dialogs().messageTexts(), (QStringList{report + step + QStringLiteral("M42_001.fit"),
                                                           report + step + QStringLiteral("M42_002.fit")}));
    const QString text = statuslog::text(night.program());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Processing image #2 of 2... calibrating... done... flip..."
                                               "Err3 has occured while applying processing options.") +
                                report + QStringLiteral("\r\nFinding brightest pixel...")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nProcessing completed.")));
}

TEST(BatchRunProcessing, ACancelDuringProcessingEndsTheRunBeforeTheSave) {
    Night night(2);
    chooseFlipAndDdp(night.program());
    const auto log = recordProcessingCalls(night);
    Program &program = night.program();
    // The cancel is raised on the first light only, right after its flip.
    log->afterCall = [&program](const std::string &call) {
        if (call == "Flip M42_001.fit")
            program.state.cancelRequested = true;
    };
    night.process();

    // The recorder sees no DDP and no SaveFile after the cancel, and the second light is never
    // opened.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"OpenFile M42_001.fit", "Calibrate M42_001.fit", "Flip M42_001.fit"}));
    EXPECT_TRUE(night.outputFiles().isEmpty());
    EXPECT_TRUE(night.dialogs().messages.empty());
}

} // namespace
