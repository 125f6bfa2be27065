/*
 * Tests how applyProcessingOptions runs bloom removal through the recording plug-ins. The
 * Starizona method creates one bloom plug-in per image and calls RemoveBlooms once for each ticked
 * pass, in pass order, after converting that pass's entries. A pass is skipped when its entries do
 * not convert or its call throws, a cancel stops the passes, and a missing plug-in is reported
 * while the later steps still run. The Quillon method copies every window entry into the plug-in
 * before quillonize, and any failure there ends the applier with a report naming the step. The
 * tests check the recorded calls, the status log text the applier appended and the dialogs shown.
 */
#include "ApplierFixture.h"

#include "engine/automation/ObjectRegistry.h"
#include "toolkit/OptionButtons.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Bloom removal by the Starizona method with the given passes ticked.
void chooseStarizona(ApplierFixture &f, std::initializer_list<QCheckBox *> passes) {
    // Picks the Starizona method, ticks the given passes, and turns removal on in the processing
    // window so the applier reaches it.
    setOption(*f.bloom.optStarizona, true);
    for (QCheckBox *pass : passes)
        pass->setChecked(true);
    f.process.chkRemoveBlooming->setChecked(true);
}

TEST(StarizonaPasses, OnePluginPerImageRunsTheTickedPassesInOrder) {
    ApplierFixture f;
    // The passes are ticked 3 then 1 but run 1 then 3, so the order comes from the pass number,
    // not from the order of ticking. With default entries, pass 1 records length 25 and width 3,
    // and pass 3 records length 10 and width 2.
    chooseStarizona(f, {f.bloom.chkEnable3, f.bloom.chkEnable1});
    f.apply();
    EXPECT_EQ(f.calls->bloomPluginsCreated, 1);
    EXPECT_EQ(f.calls->calls,
              (Calls{"RemoveBlooms(65000, 25, 3, 0, M42_001.fit)", "RemoveBlooms(65000, 10, 2, 0, M42_001.fit)"}));
    EXPECT_EQ(f.pieces(), QStringLiteral(" Starizona bloom removal... bloom removal... pass 1... pass 3..."));
    EXPECT_EQ(f.program.state.currentStep, QStringLiteral("Starizona bloom removal M42_001.fit"));

    // A second apply creates another plug-in, so none is kept between images.
    f.apply();
    EXPECT_EQ(f.calls->bloomPluginsCreated, 2);
}

// Length and width are 16-bit whole numbers, rounded half away from zero. A pass whose entry
// does not convert makes no call, but the log shows that the enabled pass did not run; the
// next pass still runs.
TEST(StarizonaPasses, EntriesAreConvertedOrThePassIsSkippedVisibly) {
    struct Case {
        const char *saturation, *length, *width;
        const char *firstPass; // the call of pass 1, or "" when skipped
        const char *piece;     // what pass 1 adds to the log
    };
    // Rounding half away from zero gives 12.5 to 13, -2.5 to -3, 3.5 to 4 and 2.4 to 2. 32767.4
    // rounds to 32767, the 16-bit maximum, but 32767.5 rounds to 32768 and is out of range, as is
    // -32769.
    const Case cases[] = {
        {"60000", "12.5", "2.4", "RemoveBlooms(60000, 13, 2, 0, M42_001.fit)", " pass 1..."},
        {"45000.5", "-2.5", "3.5", "RemoveBlooms(45000.5, -3, 4, 0, M42_001.fit)", " pass 1..."},
        {"65000", "32767.4", "1", "RemoveBlooms(65000, 32767, 1, 0, M42_001.fit)", " pass 1..."},
        {"65000", "32767.5", "1", "", " pass 1... skipped (out of range)"},
        {"65000", "25", "-32769", "", " pass 1... skipped (out of range)"},
        {"65000", "25", "wide", "", " pass 1... skipped (not a number)"},
        {"65000", "", "3", "", " pass 1... skipped (not a number)"},
        {"high", "25", "3", "", " pass 1... skipped (not a number)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.saturation) + " / " + c.length + " / " + c.width);
        ApplierFixture f;
        // With chkSatLinked unticked, pass 1's own saturation entry is recorded, for example
        // 45000.5, while pass 2 keeps its default 65000.
        f.bloom.chkSatLinked->setChecked(false);
        chooseStarizona(f, {f.bloom.chkEnable1, f.bloom.chkEnable2});
        f.bloom.txtSat1->setText(QString::fromLatin1(c.saturation));
        f.bloom.txtLen1->setText(QString::fromLatin1(c.length));
        f.bloom.txtWidth1->setText(QString::fromLatin1(c.width));
        f.apply();
        Calls expected;
        if (*c.firstPass)
            expected.push_back(c.firstPass);
        expected.push_back("RemoveBlooms(65000, 15, 3, 0, M42_001.fit)");
        EXPECT_EQ(f.calls->calls, expected);
        EXPECT_EQ(f.pieces(), QStringLiteral(" Starizona bloom removal... bloom removal...") +
                                  QString::fromLatin1(c.piece) + QStringLiteral(" pass 2..."));
        // Skipped passes only write to the log and never open a dialog.
        EXPECT_TRUE(f.t.dialogs.messages.empty());
    }
}

TEST(StarizonaPasses, AFailingPassIsSkippedSilently) {
    ApplierFixture f;
    chooseStarizona(f, {f.bloom.chkEnable1, f.bloom.chkEnable4});
    f.process.chkMisc_Flip->setChecked(true);
    int passes = 0;
    // The hook throws only on the first RemoveBlooms, after that call has been recorded. So pass 1
    // still appears in the calls, pass 4 and Flip still run, and no dialog is shown.
    f.calls->afterCall = [&passes](const std::string &call) {
        if (call.rfind("RemoveBlooms", 0) == 0 && ++passes == 1)
            throw engine::standardError(engine::err::InvalidCall, "pass 1");
    };
    f.apply();
    EXPECT_EQ(f.calls->calls, (Calls{"RemoveBlooms(65000, 25, 3, 0, M42_001.fit)",
                                     "RemoveBlooms(65000, 5, 2, 0, M42_001.fit)", "Flip()"}));
    EXPECT_EQ(f.pieces(), QStringLiteral(" Starizona bloom removal... bloom removal... pass 1... pass 4... flip..."));
    EXPECT_TRUE(f.t.dialogs.messages.empty());
}

TEST(StarizonaPasses, AMissingPluginIsReportedOncePerImageAndTheLaterStepsRun) {
    ApplierFixture f;
    chooseStarizona(f, {f.bloom.chkEnable1});
    f.process.chkMisc_Flip->setChecked(true);
    // Removing the class makes plug-in creation fail with error 429. The failure is shown in one
    // Ok dialog, and the log then goes on with flip.
    f.t.registry.removeClass("Remove_Blooming.Plugin");
    const QString error = QStringLiteral("Error #429: Can't create object: Remove_Blooming.Plugin.");

    f.apply();
    EXPECT_EQ(f.calls->calls, Calls{"Flip()"});
    EXPECT_EQ(f.pieces(), QStringLiteral(" Starizona bloom removal... bloom removal...No bloom removal plug-in.") +
                              error + QStringLiteral(" flip..."));
    ASSERT_EQ(f.t.dialogs.messages.size(), 1u);
    EXPECT_EQ(f.t.dialogs.messages[0].text,
              error + QStringLiteral("\r\n\r\nBlooming removal plug-in not present, cannot remove blooming.\r\n"
                                     "Click to continue."));
    EXPECT_EQ(f.t.dialogs.messages[0].buttons, MessageButtons::Ok);

    // The failure is not remembered: a second image produces a second dialog.
    f.apply();
    EXPECT_EQ(f.t.dialogs.messages.size(), 2u);
}

TEST(StarizonaPasses, ACancelStopsTheRunAfterThePassInWork) {
    ApplierFixture f;
    chooseStarizona(f, {f.bloom.chkEnable1, f.bloom.chkEnable2});
    f.process.chkMisc_Flip->setChecked(true);
    // Setting cancelRequested during the first call stops the run, so neither pass 2 nor Flip
    // reaches the document.
    f.calls->afterCall = [&f](const std::string &) { f.program.state.cancelRequested = true; };
    f.apply();
    EXPECT_EQ(f.calls->calls, Calls{"RemoveBlooms(65000, 25, 3, 0, M42_001.fit)"});
}

TEST(QuillonRun, SetsEveryPropertyFromTheWindowThenQuillonizes) {
    struct Case {
        const char *name;
        std::function<void(BloomRemovalWindow &)> change;
        bool initialSaveSettings; // what the fake starts with: shows whether the program set it
        const char *call;
    };
    // In the first case the fake starts with saveSettings true, and recording true shows the
    // program left it alone while Save to registry is unticked. The second case starts false and
    // ticks the box, so a recorded true shows the program set it. No property reads -7 in either
    // case, so each one was assigned.
    const Case cases[] = {
        {"defaults; Save to registry unticked leaves saveSettings alone", [](BloomRemovalWindow &) {}, true,
         "quillonize(M42_001.fit) saveSettings=true bloomLimit=50000 starLimit=3000 fuzzyDistance=6 iterations=1 "
         "noiseFactor=20 starRounding=1 fuzzyActive=1 autoLimits=1 starSize=9 AutoIncrement=50 starAdjustment=3200 "
         "leftAdjustment=0 rightAdjustment=0 fixByRotation=1 displayRotatedStars=0 minStarSize=3 starFactor=15"},
        {"every entry changed, Save to registry ticked",
         [](BloomRemovalWindow &w) {
             w.chkRegistry->setChecked(true);
             w.txtBloomLimit->setText(QStringLiteral("48000"));
             w.txtStarLimit->setText(QStringLiteral("3500.5"));
             w.txtFillDistance->setText(QStringLiteral("4"));
             w.txtBloomIterations->setText(QStringLiteral("2"));
             w.txtNoiseFactor->setText(QStringLiteral("35"));
             w.chkFixTopBottom->setChecked(false);
             w.chkFuzzy->setChecked(false);
             w.chkAuto->setChecked(false);
             w.txtStarSize->setText(QStringLiteral("12"));
             w.txtBloomIncrement->setText(QStringLiteral("25"));
             w.txtStarAdjust->setText(QStringLiteral("3000"));
             w.txtLeftAdjust->setText(QStringLiteral("-5"));
             w.txtRightAdjust->setText(QStringLiteral("7"));
             w.chkRotate->setChecked(false);
             w.chkNoStars->setChecked(true);
             w.txtMinStarSize->setText(QStringLiteral("2"));
             // The exponent form 1e1 is accepted and recorded as starFactor=10.
             w.txtStarFactor->setText(QStringLiteral("1e1"));
         },
         false,
         "quillonize(M42_001.fit) saveSettings=true bloomLimit=48000 starLimit=3500.5 fuzzyDistance=4 iterations=2 "
         "noiseFactor=35 starRounding=0 fuzzyActive=0 autoLimits=0 starSize=12 AutoIncrement=25 starAdjustment=3000 "
         "leftAdjustment=-5 rightAdjustment=7 fixByRotation=0 displayRotatedStars=1 minStarSize=2 starFactor=10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ApplierFixture f(c.initialSaveSettings);
        c.change(f.bloom);
        f.process.chkRemoveBlooming->setChecked(true);
        f.apply();
        EXPECT_EQ(f.calls->calls, Calls{c.call});
        EXPECT_EQ(f.pieces(), QStringLiteral(" Quillon..."));
        EXPECT_EQ(f.program.state.currentStep, QStringLiteral("Quillon bloom removal M42_001.fit"));
        EXPECT_TRUE(f.t.dialogs.messages.empty());
    }
}

TEST(QuillonRun, FailuresEndTheApplierWithItsReportNamingTheStep) {
    struct Case {
        const char *name;
        std::function<void(ApplierFixture &)> spoil;
        const char *error;
    };
    // Each case spoils one thing: a non-numeric entry, an empty entry, an unregistered plug-in, or
    // a quillonize made to throw error 5 through failingMember.
    const Case cases[] = {
        {"iterations not a number",
         [](ApplierFixture &f) { f.bloom.txtBloomIterations->setText(QStringLiteral("abc")); },
         "Error #13: Type mismatch: the entry txtBloomIterations holds \"abc\", which is not a number."},
        {"left adjustment empty", [](ApplierFixture &f) { f.bloom.txtLeftAdjust->clear(); },
         "Error #13: Type mismatch: the entry txtLeftAdjust holds \"\", which is not a number."},
        {"plug-in not installed", [](ApplierFixture &f) { f.t.registry.removeClass("Quillon.Plugin"); },
         "Error #429: Can't create object: Quillon.Plugin."},
        {"plug-in fails", [](ApplierFixture &f) { f.calls->failingMember = "quillonize"; },
         "Error #5: Invalid procedure call or argument: quillonize."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ApplierFixture f;
        f.process.chkRemoveBlooming->setChecked(true);
        f.process.chkMisc_Flip->setChecked(true);
        c.spoil(f);
        f.apply();
        // Flip is ticked as a later step but must never run, because a Quillon failure ends the
        // applier, unlike the Starizona failures above.
        for (const std::string &call : f.calls->calls)
            EXPECT_NE(call, "Flip()");
        const QString error = QString::fromLatin1(c.error);
        EXPECT_EQ(f.pieces(), QStringLiteral(" Quillon...Err3 has occured while applying processing options.") + error);
        ASSERT_EQ(f.t.dialogs.messages.size(), 1u);
        // The dialog adds the processing step to the error text, the same text a successful run
        // leaves in state.currentStep.
        EXPECT_EQ(f.t.dialogs.messages[0].text,
                  error + QStringLiteral("\r\n\r\nProcessing step: \r\nQuillon bloom removal M42_001.fit"));
    }
}

} // namespace
