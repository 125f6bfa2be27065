/*
 * Tests alignCombineDone, the accept step of the align-and-combine window. With valid entries it
 * stores the stretch bounds as fractions in program state, saves the entries to the settings store
 * and hides the window. With invalid ones it shows one message, keeps the window open, and changes
 * neither the state nor the store. Every case builds its own TestProgram, so stored settings and
 * queued dialog answers do not carry over between cases.
 */
#include "TestProgram.h"
#include "forms/AlignCombineWindow.h"
#include "processing/AlignCombineDone.h"

#include <QCheckBox>
#include <QLineEdit>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Reads a saved entry from the morvane/Resume section and returns "<absent>" when nothing was
// saved, so a test can tell "never saved" apart from a saved empty text.
QString stored(const TestProgram &t, const char *key) {
    return t.settings.getSetting(QStringLiteral("morvane"), QStringLiteral("Resume"), QString::fromLatin1(key),
                                 QStringLiteral("<absent>"));
}

TEST(AlignCombineDone, TakesTheBoundsAsFractionsSavesThemAndHides) {
    struct Case { const char *minText, *maxText; double minimum, maximum; const char *storedMin, *storedMax; };
    // The entries are percentages: "98.22" becomes 0.9822 in state, while the store keeps the text
    // as typed, for example "98.22".
    for (const Case &c : {Case{"10", "99", 0.10, 0.99, "10", "99"}, Case{"12", "98.22", 0.12, 0.9822, "12", "98.22"}}) {
        SCOPED_TRACE(c.maxText);
        TestProgram t;
        t.prepareWithoutStartup();
        AlignCombineWindow &window = *t.program->frmAlignCombine;
        window.show();
        window.txtMinStretch->setText(QString::fromLatin1(c.minText));
        window.txtMaxStretch->setText(QString::fromLatin1(c.maxText));

        EXPECT_TRUE(alignCombineDone(*t.program));
        EXPECT_DOUBLE_EQ(t.program->state.minStretch, c.minimum);
        EXPECT_DOUBLE_EQ(t.program->state.maxStretch, c.maximum);
        EXPECT_EQ(stored(t, "txtMinStretch"), QString::fromLatin1(c.storedMin));
        EXPECT_EQ(stored(t, "txtMaxStretch"), QString::fromLatin1(c.storedMax));
        EXPECT_FALSE(window.isVisible());
    }
}

TEST(AlignCombineDone, BoundsThatAreNoPercentagesOrCrossedKeepTheWindowOpenAndChangeNothing) {
    struct Case { const char *minText, *maxText; };
    // Each pair breaks one rule: not a number, empty, below 0, above 100, equal bounds, and min
    // above max.
    for (const Case &c : {Case{"12", "abc"}, Case{"", "99"}, Case{"-1", "99"}, Case{"12", "100.5"}, Case{"50", "50"},
                          Case{"60", "40"}}) {
        SCOPED_TRACE(std::string(c.minText) + " " + c.maxText);
        TestProgram t;
        t.prepareWithoutStartup();
        // A value other than the default shows that a rejected accept leaves state as it was
        // rather than resetting it.
        t.program->state.maxStretch = 0.996;
        AlignCombineWindow &window = *t.program->frmAlignCombine;
        window.show();
        window.txtMinStretch->setText(QString::fromLatin1(c.minText));
        window.txtMaxStretch->setText(QString::fromLatin1(c.maxText));

        EXPECT_FALSE(alignCombineDone(*t.program));
        EXPECT_EQ(t.dialogs.messageTexts(),
                  QStringList{"Min stretch and Max stretch must be numbers from 0 to 100, and Min stretch must be "
                              "below Max stretch."});
        EXPECT_DOUBLE_EQ(t.program->state.maxStretch, 0.996);
        // The max key staying absent shows that nothing was saved, even for pairs whose min was
        // valid.
        EXPECT_EQ(stored(t, "txtMaxStretch"), QStringLiteral("<absent>"));
        EXPECT_TRUE(window.isVisible());
    }
}

} // namespace

namespace {

// An unticked rule's entry is not read, so junk text in it is accepted. A ticked rule needs a
// value in its range, and each failing case expects exactly its own message and nothing else.
TEST(AlignCombineDone, ATickedRuleNeedsABoundInItsRangeAnUntickedOneIsNotRead) {
    struct Case {
        const char *what;
        std::function<void(AlignCombineWindow &)> set;
        QString message; // empty: accepted
    };
    const Case cases[] = {
        {"unticked rules with any text", [](AlignCombineWindow &w) { w.txtSelFwhm->setText("x"); }, ""},
        {"first-start bounds, all ticked",
         [](AlignCombineWindow &w) {
             // Ticking all five boxes without typing anything checks that the window's starting
             // bounds already pass their rules.
             for (QCheckBox *box : {w.chkSelFwhm, w.chkSelRound, w.chkSelStars, w.chkSelBackground, w.chkKeepBest})
                 box->setChecked(true);
         },
         ""},
        {"FWHM at 1", [](AlignCombineWindow &w) { w.chkSelFwhm->setChecked(true), w.txtSelFwhm->setText("1"); },
         "The FWHM bound must be a number above 1 (times the night's median FWHM)."},
        {"roundness above 1",
         [](AlignCombineWindow &w) { w.chkSelRound->setChecked(true), w.txtSelRound->setText("1.2"); },
         "The roundness bound must be a number above 0 and at most 1."},
        {"stars no number", [](AlignCombineWindow &w) { w.chkSelStars->setChecked(true), w.txtSelStars->setText(""); },
         "The star bound must be a percentage above 0 and at most 100 (of the best frame's stars)."},
        {"background 0",
         [](AlignCombineWindow &w) { w.chkSelBackground->setChecked(true), w.txtSelBackground->setText("0"); },
         "The background bound must be a number of sigmas above 0."},
        {"keep best 101", [](AlignCombineWindow &w) { w.chkKeepBest->setChecked(true), w.txtKeepBest->setText("101"); },
         "Keep best must be a percentage above 0 and at most 100."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram t;
        t.prepareWithoutStartup();
        AlignCombineWindow &window = *t.program->frmAlignCombine;
        window.show();
        // Valid stretch bounds are set first, so only the rule under test can cause a rejection.
        window.txtMinStretch->setText("12");
        window.txtMaxStretch->setText("99.6");
        c.set(window);
        EXPECT_EQ(alignCombineDone(*t.program), c.message.isEmpty());
        EXPECT_EQ(t.dialogs.messageTexts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(window.isVisible(), !c.message.isEmpty());
        // chkSelFwhm stands for the saved entries: its key exists only after an accepted run,
        // whether or not the box was ticked.
        EXPECT_EQ(stored(t, "chkSelFwhm") == QStringLiteral("<absent>"), !c.message.isEmpty()) << "saved only when taken";
    }
}

} // namespace
