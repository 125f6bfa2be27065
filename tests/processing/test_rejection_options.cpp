/*
 * Checks the rejection choices of the align and combine window. It covers the values shown on a
 * first start and their enabling by the align box, the kappa values each reject method brings, and
 * the range checks alignCombineDone makes before it saves. It also covers how stored choices load
 * back and appear in optionsSummary. The helpers stored and store read and write keys in the
 * morvane/Resume section, with stored giving "<absent>" for a key never written.
 */
#include "TestProgram.h"
#include "app/Startup.h"
#include "forms/AlignCombineWindow.h"
#include "processing/AlignCombineDone.h"
#include "processing/OptionsSummary.h"
#include "toolkit/OptionButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

QString stored(const TestProgram &t, const char *key) {
    return t.settings.getSetting(QStringLiteral("morvane"), QStringLiteral("Resume"), QString::fromLatin1(key),
                                 QStringLiteral("<absent>"));
}

// Written before setGlobalVariables runs, so that call loads the value into the window.
void store(TestProgram &t, const char *key, const QString &value) {
    t.settings.saveSetting(QStringLiteral("morvane"), QStringLiteral("Resume"), QString::fromLatin1(key), value);
}

} // namespace

// With an empty store, setGlobalVariables leaves Option2 selected over sigma clip, with
// Winsorized, kappas of 3 and 3, additive plus scale normalisation, and the three boxes unticked.
TEST(RejectionOptions, FirstStartShowsWinsorizedThreeThreeWithAdditiveScaleAndFollowsTheEnablingRule) {
    TestProgram t;
    t.prepareWithoutStartup();
    setGlobalVariables(*t.program);
    AlignCombineWindow &w = *t.program->frmAlignCombine;
    EXPECT_FALSE(w.Option4->isChecked());
    EXPECT_TRUE(w.Option2->isChecked());
    EXPECT_EQ(w.Option4->text(), QStringLiteral("Sigma clip"));
    EXPECT_EQ(w.cboRejectMethod->currentText(), QStringLiteral("Winsorized"));
    EXPECT_EQ(w.txtKappaLow->text(), QStringLiteral("3"));
    EXPECT_EQ(w.txtKappaHigh->text(), QStringLiteral("3"));
    EXPECT_EQ(w.cboNormalization->currentText(), QStringLiteral("Additive + scale"));
    for (QCheckBox *box : {w.chkWeightNoise, w.chkRejectionMaps, w.chkSaveFloat})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    // These eight controls stay greyed until Align images is ticked, and then all of them become
    // enabled.
    const QList<QWidget *> controls = {w.Option4,         w.cboRejectMethod, w.txtKappaLow,      w.txtKappaHigh,
                                       w.cboNormalization, w.chkWeightNoise, w.chkRejectionMaps, w.chkSaveFloat};
    for (QWidget *control : controls)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    w.chkAlignImages->setChecked(true);
    for (QWidget *control : controls)
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
}

// Kappas survive a change between kappa methods; GESD brings 0.3 and 0.05, and leaving GESD for
// Linear fit brings 3 and 3.
TEST(RejectionOptions, ChangingBetweenGesdAndTheKappaMethodsBringsTheirUsualEntries) {
    TestProgram t;
    t.prepareWithoutStartup();
    AlignCombineWindow &w = *t.program->frmAlignCombine;
    w.txtKappaLow->setText(QStringLiteral("2.5"));
    w.cboRejectMethod->setCurrentText(QStringLiteral("Sigma"));
    EXPECT_EQ(w.txtKappaLow->text(), QStringLiteral("2.5")) << "kappas stay between kappa methods";
    w.cboRejectMethod->setCurrentText(QStringLiteral("GESD"));
    EXPECT_EQ(w.txtKappaLow->text(), QStringLiteral("0.3"));
    EXPECT_EQ(w.txtKappaHigh->text(), QStringLiteral("0.05"));
    w.cboRejectMethod->setCurrentText(QStringLiteral("Linear fit"));
    EXPECT_EQ(w.txtKappaLow->text(), QStringLiteral("3"));
    EXPECT_EQ(w.txtKappaHigh->text(), QStringLiteral("3"));
}

TEST(RejectionOptions, DoneChecksTheEntriesForTheMethodAndSavesTheChoices) {
    // Kappa methods accept values above 0 up to 10; GESD accepts values above 0 up to 0.5.
    const QString kappaMessage = QStringLiteral("Kappa low and Kappa high must be numbers above 0 and at most 10.");
    const QString gesdMessage = QStringLiteral("For GESD, Kappa low is the largest fraction of outliers and Kappa high "
                                               "the significance: each must be a number above 0 and at most 0.5.");
    struct Case { const char *method, *low, *high; QString message; };
    // Edges traced: Sigma with 10 and 0.5 passes because 10 is at most 10; Linear fit fails on a
    // low of 0; GESD with 0.5 and 0.5 passes while 0.6 fails; and empty or non-numeric text fails.
    const Case cases[] = {
        {"Winsorized", "3", "3", {}},         {"Sigma", "10", "0.5", {}},          {"Linear fit", "0", "3", kappaMessage},
        {"Sigma", "3", "10.5", kappaMessage}, {"Winsorized", "abc", "3", kappaMessage}, {"Sigma", "", "3", kappaMessage},
        {"GESD", "0.3", "0.05", {}},          {"GESD", "0.5", "0.5", {}},          {"GESD", "0.6", "0.05", gesdMessage},
        {"GESD", "0.3", "0", gesdMessage},    {"GESD", "3", "3", gesdMessage},
    };
    for (const Case &c : cases) {
        // The trace names the method and both kappas, so a failing row of the table can be found.
        SCOPED_TRACE(testing::Message() << c.method << " " << c.low << " / " << c.high);
        TestProgram t;
        t.prepareWithoutStartup();
        AlignCombineWindow &w = *t.program->frmAlignCombine;
        // Shown first so that isVisible can tell whether Done hid the window.
        w.show();
        // Sigma clip is selected, so an accepted call stores Option4 as True and Avg as False.
        setOption(*w.Option4, true);
        w.cboRejectMethod->setCurrentText(QString::fromLatin1(c.method));
        w.txtKappaLow->setText(QString::fromLatin1(c.low));
        w.txtKappaHigh->setText(QString::fromLatin1(c.high));
        w.chkRejectionMaps->setChecked(true);
        // An empty message marks a case that must pass.
        const bool accepted = c.message.isEmpty();
        EXPECT_EQ(alignCombineDone(*t.program), accepted);
        EXPECT_EQ(w.isVisible(), !accepted);
        if (accepted) {
            EXPECT_TRUE(t.dialogs.messages.empty());
            EXPECT_EQ(stored(t, "Option4"), QStringLiteral("True"));
            EXPECT_EQ(stored(t, "Avg"), QStringLiteral("False"));
            EXPECT_EQ(stored(t, "cboRejectMethod"), QString::fromLatin1(c.method));
            EXPECT_EQ(stored(t, "txtKappaLow"), QString::fromLatin1(c.low));
            EXPECT_EQ(stored(t, "chkRejectionMaps"), QStringLiteral("1"));
        } else {
            EXPECT_EQ(t.dialogs.messageTexts(), QStringList{c.message});
            // A rejected call leaves the store untouched.
            EXPECT_EQ(stored(t, "Option4"), QStringLiteral("<absent>"));
        }
    }
}

// Each stored method comes back into the window, and the summary's last line names it with the
// kappas as low / high, ending in \r\n.
TEST(RejectionOptions, StoredChoicesComeBackAndTheSummaryNamesMethodAndKappas) {
    struct Case { const char *method, *low, *high; const char *line; };
    for (const Case &c : {Case{"Winsorized", "3", "3", "Combine method: Winsorized sigma clip 3 / 3"},
                          Case{"Sigma", "2.5", "4", "Combine method: Sigma clip 2.5 / 4"},
                          Case{"Linear fit", "5", "2", "Combine method: Linear fit clip 5 / 2"},
                          Case{"GESD", "0.3", "0.05", "Combine method: GESD 0.3 / 0.05"}}) {
        SCOPED_TRACE(c.method);
        TestProgram t;
        t.prepareWithoutStartup();
        store(t, "Align", QStringLiteral("1"));
        store(t, "Avg", QStringLiteral("false"));
        store(t, "Option4", QStringLiteral("True"));
        store(t, "cboRejectMethod", QString::fromLatin1(c.method));
        store(t, "txtKappaLow", QString::fromLatin1(c.low));
        store(t, "txtKappaHigh", QString::fromLatin1(c.high));
        store(t, "cboNormalization", QStringLiteral("Multiplicative"));
        store(t, "chkSaveFloat", QStringLiteral("1"));
        setGlobalVariables(*t.program);
        AlignCombineWindow &w = *t.program->frmAlignCombine;
        EXPECT_TRUE(w.Option4->isChecked());
        EXPECT_FALSE(w.Option2->isChecked());
        EXPECT_EQ(w.txtKappaLow->text(), QString::fromLatin1(c.low));
        EXPECT_EQ(w.cboNormalization->currentText(), QStringLiteral("Multiplicative"));
        EXPECT_TRUE(w.chkSaveFloat->isChecked());
        // Only GESD is named without the word clip, and Winsorized reads as Winsorized sigma clip.
        EXPECT_TRUE(optionsSummary(*t.program).endsWith(QString::fromLatin1(c.line) + QStringLiteral("\r\n")))
            << optionsSummary(*t.program).toStdString();
    }
}
