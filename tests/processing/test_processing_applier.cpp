/*
 * Checks the applier that runs the processing options on one image, M42_001.fit. It works through
 * an ApplierFixture that records each step call as text, collects the progress pieces the applier
 * writes and keeps the program's messages. Cases set controls in the processing and bloom windows,
 * run apply, and compare the recorded calls, the progress text, the last current-step description
 * and the messages. Together they fix the step order, how each control's text becomes call
 * arguments, which bad input skips a step silently or with a message, how a failing step ends the
 * run, and where a cancel request is honoured.
 */
#include "ApplierFixture.h"

#include "toolkit/OptionButtons.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every case applies to this one image name, which appears in the step descriptions.
const QString kName = QStringLiteral("M42_001.fit");
// The bad-pixel step sets this description even when the map is None and nothing is called, so it
// is the last step whenever no later step runs.
const QString kNothingStep = QStringLiteral("Removing bad pixels for image M42_001.fit using map None");

// Selects a radio option through setOption, the helper the other tests use as well.
void select(QRadioButton *option) {
    setOption(*option, true);
}

// Sets cancelRequested at the applier's next yield.
void cancelAtNextYield(Program &program) {
    // Posted to the application object as a queued call, the lambda waits in the event queue until
    // events are next processed; the program is captured by reference and must outlive that
    // moment.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&program] { program.state.cancelRequested = true; }, Qt::QueuedConnection);
}

// Each case enables some steps, then checks the exact calls, the progress pieces, the last step
// description and that no message appeared.
TEST(ApplyProcessingOptions, CallsEachEnabledStepWithItsArguments) {
    struct Case {
        const char *name;
        std::function<void(ProcessingWindow &)> choose;
        Calls calls;
        QString pieces;
        QString lastStep;
    };
    // With nothing enabled, no call is made and no piece is written.
    const Case cases[] = {
        {"nothing enabled", [](ProcessingWindow &) {}, {}, QString(), kNothingStep},
        {"map from the list", [](ProcessingWindow &w) { w.Combo1->setCurrentIndex(3); },
         {"RemoveBadPixels(\"Map3\", 1)"}, " fixed pixels... done...",
         "Removing bad pixels for image M42_001.fit using map Map3"},
        {"map typed", [](ProcessingWindow &w) { w.Combo1->setCurrentText(QStringLiteral("Night map")); },
         {"RemoveBadPixels(\"Night map\", 1)"}, " fixed pixels... done...",
         "Removing bad pixels for image M42_001.fit using map Night map"},
        {"only the exact None skips the map", [](ProcessingWindow &w) { w.Combo1->setCurrentText(QStringLiteral("none")); },
         {"RemoveBadPixels(\"none\", 1)"}, " fixed pixels... done...",
         "Removing bad pixels for image M42_001.fit using map none"},
        {"dead before hot",
         [](ProcessingWindow &w) {
             // Dead pixels are repaired before hot pixels whatever order the boxes are ticked in;
             // the first-start thresholds give 80 for dead and 20 for hot.
             w.chkKernel_Hot->setChecked(true);
             w.chkKernel_Dead->setChecked(true);
         },
         {"KernelFilter(4, 80)", "KernelFilter(5, 20)"}, " DeadPix... HotPix...",
         "Kernel Filter Remove Hot Pixels for image M42_001.fit, Threshold 20"},
        {"automatic DDP",
         [](ProcessingWindow &w) {
             // A background that is not a number, such as AUTO or sky, passes 0 with the second
             // flag true. An empty or non-numeric midlevel does the same for the third flag, and a
             // non-numeric cutoff gives 5.
             select(w.optSharp_DDP);
             w.txtDDP_BG->setText(QStringLiteral("AUTO"));
             w.txtDDP_Midlevel->clear();
             w.txtDDP_Cutoff->setText(QStringLiteral("abc"));
         },
         {"DDP(1, true, true, 0, 0, 5)"}, " DDPed...", "Apply DDP to image M42_001.fit, 1, True, True, 0, 0, 5"},
        {"DDP with values",
         [](ProcessingWindow &w) {
             select(w.optSharp_DDP);
             // The DDP kernel choice is the first argument: 0 here for optDDP_FFT, 1 on first
             // start and 2 for optDDP_LowMore below.
             select(w.optDDP_FFT);
             w.txtDDP_BG->setText(QStringLiteral("1200"));
             w.txtDDP_Midlevel->setText(QStringLiteral("3000"));
             w.txtDDP_Cutoff->setText(QStringLiteral("10"));
         },
         {"DDP(0, false, false, 1200, 3000, 10)"}, " DDPed...",
         "Apply DDP to image M42_001.fit, 0, False, False, 1200, 3000, 10"},
        {"DDP kernel low pass more, background not numeric",
         [](ProcessingWindow &w) {
             select(w.optSharp_DDP);
             select(w.optDDP_LowMore);
             w.txtDDP_BG->setText(QStringLiteral("sky"));
             // Numeric texts pass through as numbers, so 2500.5 keeps its fraction.
             w.txtDDP_Midlevel->setText(QStringLiteral("2500.5"));
         },
         {"DDP(2, true, false, 0, 2500.5, 5)"}, " DDPed...",
         "Apply DDP to image M42_001.fit, 2, True, False, 0, 2500.5, 5"},
        {"median 5 x 5",
         [](ProcessingWindow &w) {
             // Kernel filters pass a filter number and a size: median 5 x 5 gives 7 and 5.
             select(w.optSharp_Kernel);
             select(w.optKernel_median);
             select(w.optKernel_5);
         },
         {"KernelFilter(7, 5)"}, " Kernel...", "Kernel Filter of image M42_001.fit, 7, 5"},
        {"erosion without a size",
         [](ProcessingWindow &w) {
             select(w.optSharp_Kernel);
             select(w.optKernel_erode);
             // With no size option selected, erosion still passes a size of 7.
             setOption(*w.optKernel_3, false);
         },
         {"KernelFilter(9, 7)"}, " Kernel...", "Kernel Filter of image M42_001.fit, 9, 7"},
        {"high pass more takes no size",
         [](ProcessingWindow &w) {
             select(w.optSharp_Kernel);
             // High pass more passes only its filter number, even with a size selected.
             select(w.optKernel_HighMore);
             select(w.optKernel_5);
         },
         {"KernelFilter(1)"}, " Kernel...", "Kernel Filter of image M42_001.fit, 1"},
        {"FFT high pass, texts passed as typed",
         [](ProcessingWindow &w) {
             select(w.optSharp_FFT);
             // The FFT cutoff and weight go to the call as the typed text, so "30.0" stays "30.0".
             w.txtFFT_Cutoff->setText(QStringLiteral("50"));
             w.txtFFT_Weight->setText(QStringLiteral("30.0"));
         },
         {"FFTFilter(0, \"50\", \"30.0\")"}, " FFT...", "FFT Filter of image M42_001.fit, 0, 50, 30.0"},
        {"FFT low pass",
         [](ProcessingWindow &w) {
             select(w.optSharp_FFT);
             select(w.optFFT_Low);
         },
         {"FFTFilter(1, \"5\", \"30\")"}, " FFT...", "FFT Filter of image M42_001.fit, 1, 5, 30"},
        {"FFT weight not numeric is skipped silently",
         [](ProcessingWindow &w) {
             select(w.optSharp_FFT);
             // A non-numeric weight drops the FFT step without a call, a piece or a message.
             w.txtFFT_Weight->setText(QStringLiteral("x"));
         },
         {}, QString(), kNothingStep},
        {"unsharp mask",
         [](ProcessingWindow &w) {
             select(w.optSharp_Mask);
             // Unsharp mask passes the kernel choice, 50, the geometric box and the cutoff.
             select(w.optMask_LowMore);
             w.chkMask_Geometric->setChecked(true);
         },
         {"UnsharpMask(2, 50, true, 5)"}, " unsharp mask...", "Unsharp mask of image M42_001.fit, 2, 50, True, 5"},
        {"unsharp mask with FFT low pass",
         [](ProcessingWindow &w) {
             select(w.optSharp_Mask);
             select(w.optMask_FFT);
             w.txtMask_Cutoff->setText(QStringLiteral("12.5"));
         },
         {"UnsharpMask(0, 50, false, 12.5)"}, " unsharp mask...",
         "Unsharp mask of image M42_001.fit, 0, 50, False, 12.5"},
        {"resize by the numbers",
         [](ProcessingWindow &w) {
             w.chkMisc_Resize->setChecked(true);
             // Resize by numbers on first start passes 765 by 510.
             select(w.optMisc_Resize);
         },
         {"Resize(765, 510)"}, " resize...", "Resize image M42_001.fit, 765, 510"},
        {"resize with a size that is no number is skipped silently",
         [](ProcessingWindow &w) {
             w.chkMisc_Resize->setChecked(true);
             select(w.optMisc_Resize);
             // A size that is not a number drops the resize with no call and no message.
             w.txtMisc_Height->setText(QStringLiteral("tall"));
         },
         {}, QString(), kNothingStep},
        {"double size", [](ProcessingWindow &w) { w.chkMisc_Resize->setChecked(true); }, {"DoubleSize()"}, " double...",
         "DoubleSize image M42_001.fit"},
        {"resize unticked",
         [](ProcessingWindow &w) {
             // An unticked resize box disables the step whatever option is selected; ticked on
             // first start, the step doubles the size.
             w.chkMisc_Resize->setChecked(false);
             select(w.optMisc_Resize);
         },
         {}, QString(), kNothingStep},
        {"gradient", [](ProcessingWindow &w) { select(w.optBG_Gradient); }, {"RemoveGradient()"}, " gradient...",
         "Remove gradient in image M42_001.fit"},
        {"background, flip and mirror before sharpening, resize last",
         [](ProcessingWindow &w) {
             // Background comes first, then flip before mirror, then sharpening, and resize last,
             // regardless of the order in which the controls are set.
             select(w.optBG_Flatten);
             w.chkMisc_Mirror->setChecked(true);
             w.chkMisc_Flip->setChecked(true);
             select(w.optSharp_DDP);
             w.chkMisc_Resize->setChecked(true);
         },
         {"FlattenBackground()", "Flip()", "Mirror()", "DDP(1, true, true, 0, 0, 5)", "DoubleSize()"},
         " flatten BG... flip... mirror... DDPed... double...", "DoubleSize image M42_001.fit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ApplierFixture f;
        c.choose(f.process);
        f.apply();
        // Calls are compared as a whole list, so both order and count matter.
        EXPECT_EQ(f.calls->calls, c.calls);
        EXPECT_EQ(f.pieces(), c.pieces);
        EXPECT_EQ(f.program.state.currentStep, c.lastStep);
        // On failure the last message is printed to help locate it.
        EXPECT_TRUE(f.t.dialogs.messages.empty()) << f.t.dialogs.lastMessage().toStdString();
    }
}

// A threshold that is not a number skips only its own repair: one Ok message and no filter call,
// yet its piece is still written and the flip still runs.
TEST(ApplyProcessingOptions, ThresholdThatIsNoNumberSkipsItsRepairWithAMessage) {
    struct Case {
        // Pointers to members let one loop body drive either the dead or the hot controls.
        QCheckBox *ProcessingWindow::*box;
        QLineEdit *ProcessingWindow::*threshold;
        const char *message, *pieces;
    };
    // The dead-pixel case reports cold pixels in its message.
    for (const Case &c : {Case{&ProcessingWindow::chkKernel_Dead, &ProcessingWindow::txtKernel_thresholdDead,
                               "Unable to remove cold pixels - non-numeric or invalid value found.", " DeadPix... flip..."},
                          Case{&ProcessingWindow::chkKernel_Hot, &ProcessingWindow::txtKernel_thresholdHot,
                               "Unable to remove hot pixels - non-numeric or invalid value found.", " HotPix... flip..."}}) {
        SCOPED_TRACE(c.message);
        ApplierFixture f;
        (f.process.*c.box)->setChecked(true);
        (f.process.*c.threshold)->setText(QStringLiteral("abc"));
        f.process.chkMisc_Flip->setChecked(true);
        f.apply();
        EXPECT_EQ(f.calls->calls, Calls{"Flip()"});
        EXPECT_EQ(f.pieces(), QString::fromLatin1(c.pieces));
        ASSERT_EQ(f.t.dialogs.messages.size(), 1u);
        EXPECT_EQ(f.t.dialogs.messages[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(f.t.dialogs.messages[0].buttons, MessageButtons::Ok);
    }
}

// A failing step stops the applier: no later call runs, and the error is appended to the progress
// text and shown once together with the step that failed.
TEST(ApplyProcessingOptions, AFailingStepEndsTheApplierWithItsReport) {
    ApplierFixture f;
    // Starizona pass 2 plus blooming removal makes the first call RemoveBlooms, with the image
    // name last.
    select(f.bloom.optStarizona);
    f.bloom.chkEnable2->setChecked(true);
    f.process.chkRemoveBlooming->setChecked(true);
    select(f.process.optBG_Flatten);
    f.process.chkMisc_Flip->setChecked(true);
    // Makes the recorded FlattenBackground call fail; Flip is ticked so that its absence shows the
    // run ended.
    f.calls->failingMember = "FlattenBackground";

    f.apply();

    EXPECT_EQ(f.calls->calls, (Calls{"RemoveBlooms(65000, 15, 3, 0, M42_001.fit)", "FlattenBackground()"}));
    const QString error = QStringLiteral("Error #5: Invalid procedure call or argument: FlattenBackground.");
    EXPECT_EQ(f.pieces(), QStringLiteral(" Starizona bloom removal... bloom removal... pass 2... flatten BG..."
                                         "Err3 has occured while applying processing options.") +
                              error);
    ASSERT_EQ(f.t.dialogs.messages.size(), 1u);
    // The message joins the error, a blank line and the current step's description.
    EXPECT_EQ(f.t.dialogs.messages[0].text,
              error + QStringLiteral("\r\n\r\nProcessing step: \r\nFlatten background of image M42_001.fit"));
    EXPECT_EQ(f.t.dialogs.messages[0].buttons, MessageButtons::Ok);
}

// Cancel is honoured only between steps; each case shows which calls still run after the flag is
// set.
TEST(ApplyProcessingOptions, StopsBeforeTheNextStepOnceCancelled) {
    struct Case {
        const char *name;
        std::function<void(ApplierFixture &)> arrange;
        Calls calls;
    };
    const Case cases[] = {
        // Step 1 runs without looking; the check comes before every later step.
        {"cancelled before the call",
         [](ApplierFixture &f) {
             // The flag is set before apply starts, yet the map step runs while flatten, flip and
             // mirror do not.
             f.program.state.cancelRequested = true;
             f.process.Combo1->setCurrentIndex(1);
         },
         {"RemoveBadPixels(\"Map1\", 1)"}},
        // The flip's yield serves the Cancel button; its call still runs.
        {"cancel during the flip's yield",
         [](ApplierFixture &f) {
             // afterCall serves as a hook after each recorded call; here it queues the cancel once
             // flatten has run, so mirror never runs.
             f.calls->afterCall = [&f](const std::string &call) {
                 if (call == "FlattenBackground()")
                     cancelAtNextYield(f.program);
             };
         },
         {"FlattenBackground()", "Flip()"}},
        // The Quillon step has no yield of its own: a cancel waiting in the event queue is
        // served by the flatten step's yield, after Quillon has run.
        {"no yield in the Quillon step",
         [](ApplierFixture &f) {
             f.process.chkRemoveBlooming->setChecked(true);
             f.process.chkKernel_Hot->setChecked(true);
             // The cancel is queued after the hot-pixel filter; the Quillon step and flatten still
             // run, and the flip does not.
             f.calls->afterCall = [&f](const std::string &call) {
                 if (call == "KernelFilter(5, 20)")
                     cancelAtNextYield(f.program);
             };
         },
         {"KernelFilter(5, 20)", "quillonize", "FlattenBackground()"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ApplierFixture f;
        // Flatten, flip and mirror are enabled in every case, so the recorded list shows where the
        // run stopped.
        select(f.process.optBG_Flatten);
        f.process.chkMisc_Flip->setChecked(true);
        f.process.chkMisc_Mirror->setChecked(true);
        c.arrange(f);
        f.apply();
        Calls names;
        for (const std::string &call : f.calls->calls)
            names.push_back(call.rfind("quillonize", 0) == 0 ? "quillonize" : call);
        EXPECT_EQ(names, c.calls);
        // A cancel shows no message.
        EXPECT_TRUE(f.t.dialogs.messages.empty());
    }
}

} // namespace
