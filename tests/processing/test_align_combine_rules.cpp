/*
 * Tests the enabling rules of the align-and-combine window. The seven combine choices are on
 * exactly while either of two combine boxes is ticked, and the stretch entries stay enabled
 * throughout. Each selection bound's entry follows its tick, and the weight box is off for one
 * combine choice. The rules are checked after clicks and also after loadSettings applies stored
 * values.
 */
#include "TestProgram.h"
#include "app/Settings.h"
#include "forms/AlignCombineWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Returns whether all seven choice controls are enabled and fails the test if only some are, so
// callers compare a single bool.
bool choicesEnabled(const AlignCombineWindow &w) {
    const bool all = w.optComb_None->isEnabled() && w.optComb_Auto->isEnabled() && w.optComb_Match->isEnabled() &&
                     w.Option1->isEnabled() && w.Option2->isEnabled() && w.Option3->isEnabled() &&
                     w.chkOpenAfterCombine->isEnabled();
    const bool none = !w.optComb_None->isEnabled() && !w.optComb_Auto->isEnabled() && !w.optComb_Match->isEnabled() &&
                      !w.Option1->isEnabled() && !w.Option2->isEnabled() && !w.Option3->isEnabled() &&
                      !w.chkOpenAfterCombine->isEnabled();
    EXPECT_TRUE(all || none) << "the seven controls move together";
    return all;
}

TEST(AlignCombineRules, ChoicesAreEnabledExactlyWhileACombineBoxIsTicked) {
    TestProgram t;
    AlignCombineWindow &w = *t.program->frmAlignCombine;
    struct Step { QCheckBox *box; bool tick; bool enabled; };
    // The steps run in order on one window. After chkAlignImages is unticked the choices stay on
    // because chkAlignCombine is still ticked; they go off only when both are unticked.
    for (const Step &s : {Step{w.chkAlignImages, true, true}, Step{w.chkAlignCombine, true, true},
                          Step{w.chkAlignImages, false, true}, Step{w.chkAlignCombine, false, false}}) {
        SCOPED_TRACE(s.box->objectName().toStdString() + (s.tick ? " ticked" : " unticked"));
        s.box->setChecked(s.tick);
        EXPECT_EQ(choicesEnabled(w), s.enabled);
        EXPECT_TRUE(w.chkStretch->isEnabled() && w.txtMinStretch->isEnabled() && w.txtMaxStretch->isEnabled());
    }
}

TEST(AlignCombineRules, TheLoadAppliesTheRuleToWhatWasStored) {
    struct Case { const char *images, *output; bool enabled; };
    for (const Case &c : {Case{"0", "0", false}, Case{"1", "0", true}, Case{"0", "1", true}}) {
        SCOPED_TRACE(std::string(c.images) + c.output);
        TestProgram t;
        // Stored under the keys of the settings table ("Align" holds "Combine output folder").
        t.settings.saveSetting("morvane", "Resume", "chkAlignImages", QString::fromLatin1(c.images));
        t.settings.saveSetting("morvane", "Resume", "Align", QString::fromLatin1(c.output));
        // The values are saved before prepareWithoutStartup and loadSettings. The load then reads
        // them, so the rule is applied to loaded ticks rather than to clicks.
        t.prepareWithoutStartup();
        loadSettings(*t.program);
        EXPECT_EQ(choicesEnabled(*t.program->frmAlignCombine), c.enabled);
    }
}

} // namespace

namespace {

TEST(AlignCombineRules, EachBoundFollowsItsRuleAndWeightsAreOffForAMedian) {
    TestProgram t;
    AlignCombineWindow &w = *t.program->frmAlignCombine;
    w.chkAlignCombine->setChecked(true);
    w.chkSelFwhm->setChecked(false);
    w.chkKeepBest->setChecked(true);
    EXPECT_TRUE(w.fraSelection->isEnabled());
    EXPECT_FALSE(w.txtSelFwhm->isEnabled());
    EXPECT_TRUE(w.txtKeepBest->isEnabled());
    w.chkSelFwhm->setChecked(true);
    EXPECT_TRUE(w.txtSelFwhm->isEnabled());
    // Ticking Option3 disables cboWeight, and ticking Option2 enables it again.
    w.Option3->setChecked(true);
    EXPECT_FALSE(w.cboWeight->isEnabled()) << "a median weighs every frame alike";
    w.Option2->setChecked(true);
    EXPECT_TRUE(w.cboWeight->isEnabled());
    // Unticking the combine box disables the whole selection frame, even though chkKeepBest is
    // still ticked.
    w.chkAlignCombine->setChecked(false);
    EXPECT_FALSE(w.fraSelection->isEnabled()) << "nothing to select without a combine";
}

} // namespace
