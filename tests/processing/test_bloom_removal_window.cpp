/*
 * Checks the bloom removal window in several ways. It tests which controls each removal method
 * enables, how the four saturation levels link, the tooltips and caption styling, and what the
 * Done button does to the processing window's blooming box. It also tests when the Quillon
 * parameters are written to, read from and cleared in the stored settings. Tests that touch
 * storage build a TestProgram and use the helpers below to read and write its settings store
 * directly, under the Quillon application key and the "Resume" section. A second Program built
 * over the same store shows what a fresh start loads.
 */
#include "TestProgram.h"

#include "app/Startup.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/ProcessingWindow.h"
#include "processing/BloomSettings.h"
#include "toolkit/OptionButtons.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Section under which every Quillon parameter is stored; the helpers below address only this
// section.
const QString kResume = QStringLiteral("Resume");

// Reads one stored Quillon parameter by its control name. The "<absent>" fallback never equals a
// real value, so a test can tell a key that was never written from one written as empty or zero.
QString storedQuillon(const TestProgram &t, const char *key) {
    return t.settings.getSetting(kQuillonApplication, kResume, QString::fromLatin1(key), QStringLiteral("<absent>"));
}

// Writes a value as text, so tests can seed the store before a window reads it or resets it.
void storeQuillon(TestProgram &t, const char *key, const char *value) {
    t.settings.saveSetting(kQuillonApplication, kResume, QString::fromLatin1(key), QString::fromLatin1(value));
}

// True when every control's enabled state equals the wanted one. An empty list also gives true,
// which is why the first test checks the list sizes as well.
bool allEnabled(const QList<QWidget *> &controls, bool enabled) {
    for (const QWidget *control : controls)
        if (control->isEnabled() != enabled)
            return false;
    return true;
}

// Selecting a method must enable its own controls and disable the other method's, in both
// directions.
TEST(BloomRemovalWindow, EachMethodEnablesItsOwnControls) {
    BloomRemovalWindow w;
    setOption(*w.optStarizona, true);
    EXPECT_TRUE(allEnabled(w.starizonaControls(), true));
    EXPECT_TRUE(allEnabled(w.quillonControls(), false));
    // The counts keep the enabled checks from passing on empty lists: 19 Quillon controls and 18
    // Starizona controls.
    EXPECT_EQ(w.quillonControls().size(), 19);
    EXPECT_EQ(w.starizonaControls().size(), 18);
    setOption(*w.optBuiltIn, true);
    EXPECT_TRUE(allEnabled(w.starizonaControls(), false));
    EXPECT_TRUE(allEnabled(w.quillonControls(), true));
}

// Runs once linked and once unlinked; SCOPED_TRACE labels any failure with the case.
TEST(BloomRemovalWindow, LinkedSaturationLevelsFollowEachOther) {
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked);
        BloomRemovalWindow w;
        w.chkSatLinked->setChecked(linked);
        // Only the second level is typed; the edited field keeps its text either way.
        w.txtSat2->setText(QStringLiteral("60000"));
        EXPECT_EQ(w.txtSat2->text(), QStringLiteral("60000"));
        // Linked, the other three fields copy 60000; unlinked, they keep 45000, the value they
        // hold on a new window.
        const QString others = linked ? QStringLiteral("60000") : QStringLiteral("45000");
        for (const QLineEdit *other : {w.txtSat1, w.txtSat3, w.txtSat4})
            EXPECT_EQ(other->text(), others) << other->objectName().toStdString();
    }
}

// Tool tips are compared character for character, so any change to their wording must be made here
// too.
TEST(BloomRemovalWindow, ToolTipsOfTheQuillonControls) {
    BloomRemovalWindow w;
    struct Case { const QWidget *control; const char *tip; };
    const Case cases[] = {
        {w.txtBloomLimit, "Must be set to about 1000-5000 below the saturation level of the bloms in the image. Click "
                          "'Blooming limit' text to get a suggested value."},
        {w.txtStarLimit, "Should be set to about 2-3000 higher than the background level. Too high, it will chop off "
                         "star tops and bottoms. Too low, blooms or portions of blooms will remain.  Click 'Star "
                         "limitt' text to get a suggested value."},
        {w.txtFillDistance, "Defines how far from the bloom to apply softening. Larger numbers better preserve round "
                            "stars. Values of 3-8 are typical."},
        {w.txtBloomIterations, "Number of times to apply quillonizing."},
        {w.txtNoiseFactor, "Adjust this to match the noise level of the fill data. Values of 10 (low noise) to 35 "
                           "(noisy) are typical."},
        {w.chkFixTopBottom, "When checked, star tops and bottoms will be brightened to retain a rounder profile. "
                            "Cannot conpensate for extreme aggressiveness, however."},
        {w.chkFuzzy, "When checked, will soften the edges of blooms. Helps keep stars round."},
        {w.txtStarSize, "Determiens how far the program searches for finding stars and blooms. Larger values permit "
                        "removal of larger blooms, but could compromise stars. Values of 5-15 are usually good."},
        {w.txtBloomIncrement, "How much to increase scan length from one interation to the next."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.control->toolTip(), QString::fromLatin1(c.tip)) << c.control->objectName().toStdString();

    QStringList labelTips;
    // Collects every label that carries a tip as "caption: tip"; labels without a tip are ignored.
    for (const QLabel *label : w.findChildren<QLabel *>()) {
        if (label->toolTip().isEmpty())
            continue;
        labelTips << label->text() + QStringLiteral(": ") + label->toolTip();
        // The two captions that offer a suggested value look clickable.
        const bool suggests = label->text() == QLatin1String("Blooming limit") || label->text() == QLatin1String("Star limit");
        // Bold and a pointing-hand cursor mark exactly the two suggestion captions; every other
        // label with a tip stays plain with an arrow cursor.
        EXPECT_EQ(label->font().bold(), suggests) << label->text().toStdString();
        EXPECT_EQ(label->cursor().shape(), suggests ? Qt::PointingHandCursor : Qt::ArrowCursor)
            << label->text().toStdString();
    }
    // Sorting removes any dependence on the order in which findChildren returns the labels.
    labelTips.sort();
    EXPECT_EQ(labelTips,
              (QStringList{"Blooming limit: Click to get a suggested value for this term.",
                           "Star limit adjust: The automatic star limit will be set to the background plus this value.",
                           "Star limit: Click to get a suggested value for this term."}));
}

// Done must set the processing window's blooming box from whether any Starizona pass is enabled
// and whether auto enable is ticked.
TEST(BloomRemovalDone, SetsTheProcessingWindowsBloomBox) {
    struct Case {
        const char *name;
        bool passEnabled, autoEnable, boxBefore, boxAfter;
    };
    // Without an enabled pass the box is cleared even with auto enable. With a pass but no auto
    // enable the box keeps its earlier state, which the last two cases show from both starting
    // states.
    const Case cases[] = {
        {"no pass unticks even with auto enable", false, true, true, false},
        {"a pass with auto enable ticks", true, true, false, true},
        {"a pass without auto enable leaves it unticked", true, false, false, false},
        {"a pass without auto enable leaves it ticked", true, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestProgram t;
        Program &program = *t.program;
        BloomRemovalWindow &w = *program.frmBloomRemoval;
        // With loadingSettings set, ticking the box raises no warning; the flag is cleared again
        // so Done runs as in normal use.
        program.state.loadingSettings = true; // tick the box without its warning
        program.frmProcess->chkRemoveBlooming->setChecked(c.boxBefore);
        program.state.loadingSettings = false;
        setOption(*w.optStarizona, true);
        w.chkEnable2->setChecked(c.passEnabled);
        w.chkAutoBloomRemoval->setChecked(c.autoEnable);
        w.show();
        // Command1 is the Done button: besides setting the box, it hides the window and shows no
        // message.
        w.Command1->click();
        EXPECT_EQ(program.frmProcess->chkRemoveBlooming->isChecked(), c.boxAfter);
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(t.dialogs.messages.empty());
    }
}

// The Quillon parameters are written only while "Save to registry" is ticked and the Quillon
// method selected: at Done and at exit alike.
TEST(BloomRemovalDone, QuillonParametersAreSavedOnlyWhenAsked) {
    struct Case {
        const char *name;
        bool registry, quillon;
        std::function<void(TestProgram &)> leave;
    };
    // Done and exit are the two ways of leaving the window; each case picks one.
    const auto done = [](TestProgram &t) { t.program->frmBloomRemoval->Command1->click(); };
    const auto exit = [](TestProgram &t) { shutdownProgram(*t.program); };
    const Case cases[] = {
        {"Done, asked", true, true, done},
        {"exit, asked", true, true, exit},
        {"Done, not asked", false, true, done},
        {"exit, not asked", false, true, exit},
        {"exit, Starizona method", true, false, exit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestProgram t;
        // Starts without the startup steps, so the store holds nothing until the window writes to
        // it.
        t.prepareWithoutStartup();
        BloomRemovalWindow &w = *t.program->frmBloomRemoval;
        setOption(*(c.quillon ? w.optBuiltIn : w.optStarizona), true);
        w.chkRegistry->setChecked(c.registry);
        // Only these values are changed; txtLeftAdjust is one of the values that are never stored.
        w.txtStarLimit->setText(QStringLiteral("3600"));
        w.chkNoStars->setChecked(true);
        w.txtLeftAdjust->setText(QStringLiteral("4"));
        c.leave(t);
        // Values are saved only when the registry box is ticked and Quillon is the method; any
        // other combination leaves every checked key absent.
        const bool saved = c.registry && c.quillon;
        EXPECT_EQ(storedQuillon(t, "txtStarLimit"), saved ? QStringLiteral("3600") : QStringLiteral("<absent>"));
        EXPECT_EQ(storedQuillon(t, "chkNoStars"), saved ? QStringLiteral("1") : QStringLiteral("<absent>"));
        // chkFuzzy and txtStarFactor are never edited, yet their defaults 1 and 15 are written, so
        // the whole parameter set is saved, not only the changed fields.
        EXPECT_EQ(storedQuillon(t, "chkFuzzy"), saved ? QStringLiteral("1") : QStringLiteral("<absent>"));
        EXPECT_EQ(storedQuillon(t, "txtStarFactor"), saved ? QStringLiteral("15") : QStringLiteral("<absent>"));
        // The two adjustments and the registry box itself are never stored, even when the rest is
        // saved.
        for (const char *neverStored : {"txtLeftAdjust", "txtRightAdjust", "chkRegistry"})
            EXPECT_EQ(storedQuillon(t, neverStored), QStringLiteral("<absent>")) << neverStored;
    }
}

// Values stored before a Program is built are read into its bloom window when that window is
// created.
TEST(BloomSettings, TheWindowLoadsTheStoredParametersWhenCreated) {
    TestProgram t;
    storeQuillon(t, "txtBloomLimit", "47000");
    storeQuillon(t, "chkFixTopBottom", "0");
    storeQuillon(t, "chkNoStars", "1");
    // An unreadable check value leaves the box at its default, which is checked.
    storeQuillon(t, "chkRotate", "yes"); // unreadable: the default stays
    // Text fields take the stored text unchecked, even when it is not a number.
    storeQuillon(t, "txtStarFactor", "not checked here");
    // A second Program shares the first one's dialogs, registry and settings, so it sees what was
    // stored above.
    Program second(t.dialogs, t.registry, t.settings, ProgramFolders{t.home, t.driveRoot});
    const BloomRemovalWindow &w = *second.frmBloomRemoval;
    EXPECT_EQ(w.txtBloomLimit->text(), QStringLiteral("47000"));
    EXPECT_FALSE(w.chkFixTopBottom->isChecked());
    EXPECT_TRUE(w.chkNoStars->isChecked());
    EXPECT_TRUE(w.chkRotate->isChecked());
    EXPECT_EQ(w.txtStarFactor->text(), QStringLiteral("not checked here"));
    // A key that was never stored keeps its default of 3000.
    EXPECT_EQ(w.txtStarLimit->text(), QStringLiteral("3000"));
}

// Reset (Command3) must put every Quillon parameter back to its default, whether or not a stored
// section exists, and leave the two adjustments as typed.
TEST(BloomSettings, ResetShowsTheDefaultsAndKeepsTheAdjustments) {
    for (const bool sectionStored : {true, false}) {
        SCOPED_TRACE(sectionStored);
        TestProgram t;
        BloomRemovalWindow &w = *t.program->frmBloomRemoval;
        struct Control { QLineEdit *entry; QCheckBox *box; const char *value; };
        // Each default is given as text; for check boxes "1" means checked and "0" unchecked, as
        // the stored values use.
        const Control defaults[] = {
            {w.txtBloomLimit, nullptr, "50000"}, {w.txtStarLimit, nullptr, "3000"},
            {w.txtFillDistance, nullptr, "6"},   {w.txtBloomIterations, nullptr, "1"},
            {w.txtNoiseFactor, nullptr, "20"},   {nullptr, w.chkFixTopBottom, "1"},
            {nullptr, w.chkFuzzy, "1"},          {nullptr, w.chkAuto, "1"},
            {w.txtStarSize, nullptr, "9"},       {w.txtBloomIncrement, nullptr, "50"},
            {w.txtStarAdjust, nullptr, "3200"},  {nullptr, w.chkRotate, "1"},
            {nullptr, w.chkNoStars, "0"},        {w.txtMinStarSize, nullptr, "3"},
            {w.txtStarFactor, nullptr, "15"},
        };
        // Every field is set to 99 and every box flipped first, so each must actually change for
        // the checks below to pass.
        for (const Control &c : defaults) {
            if (c.entry)
                c.entry->setText(QStringLiteral("99"));
            else
                c.box->setChecked(!c.box->isChecked());
        }
        w.txtLeftAdjust->setText(QStringLiteral("-3"));
        w.txtRightAdjust->setText(QStringLiteral("5"));
        // The stored values differ from the defaults, so a reset that read them back would fail
        // the checks.
        if (sectionStored) {
            storeQuillon(t, "txtStarLimit", "4000");
            storeQuillon(t, "chkAuto", "0");
        }
        w.Command3->click();
        for (const Control &c : defaults) {
            if (c.entry)
                EXPECT_EQ(c.entry->text(), QString::fromLatin1(c.value)) << c.entry->objectName().toStdString();
            else
                EXPECT_EQ(c.box->isChecked(), *c.value == '1') << c.box->objectName().toStdString();
        }
        EXPECT_EQ(w.txtLeftAdjust->text(), QStringLiteral("-3"));
        EXPECT_EQ(w.txtRightAdjust->text(), QStringLiteral("5"));
        // Afterwards the stored star limit reads absent in both cases, so reset removes the stored
        // value rather than writing the default there.
        EXPECT_EQ(storedQuillon(t, "txtStarLimit"), QStringLiteral("<absent>"));
        EXPECT_TRUE(t.dialogs.messages.empty());
    }
}

} // namespace
