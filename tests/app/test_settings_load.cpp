/*
 * Checks loadSettings, which reads the stored options into the program's windows and state. Each
 * test stores values with stored::set before TestProgram::prepareWithoutStartup and loadSettings
 * run, then reads back widget texts, ticks, selected choices, folders and derived state. The cases
 * cover the defaults of an empty store, how truth words, whole numbers and folders are read,
 * stretch percentages becoming fractions, the decimal mark of the system, a value that fails to
 * convert ending the load with error 13 while loadingSettings is cleared, and the toggled signals
 * the load emits.
 */
#include "StoredOptions.h"
#include "app/Settings.h"
#include "engine/core/AutomationError.h"
#include "forms/AlignCombineWindow.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/CalibrationLibraryWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Stores the given pairs, prepares the program and loads the settings, in that order, so
// loadSettings finds the stored values in place. program is bound to t's program in its member
// initialiser, so t must stay declared before it.
struct LoadedProgram {
    explicit LoadedProgram(std::initializer_list<std::pair<QString, QString>> options = {}) {
        for (const auto &[key, value] : options)
            stored::set(t, key, value);
        t.prepareWithoutStartup();
        loadSettings(program);
    }
    TestProgram t;
    Program &program = *t.program;
};

// Drops the final character, the separator, since File2 reports its path without one while the
// folder fields keep it.
QString withoutTrailingSeparator(QString folder) {
    folder.chop(1);
    return folder;
}

TEST(LoadSettings, EmptyStoreGivesTheTableDefaultsNotTheDesignValues) {
    LoadedProgram loaded;
    const Program &p = loaded.program;
    const BloomRemovalWindow &bloom = *p.frmBloomRemoval;
    for (const QLineEdit *saturation : {bloom.txtSat1, bloom.txtSat2, bloom.txtSat3, bloom.txtSat4})
        EXPECT_EQ(saturation->text(), QStringLiteral("65000"));
    EXPECT_EQ(bloom.txtLen1->text(), QStringLiteral("25"));
    EXPECT_EQ(bloom.txtLen4->text(), QStringLiteral("5"));
    EXPECT_EQ(bloom.txtWidth3->text(), QStringLiteral("2"));
    EXPECT_TRUE(bloom.optBuiltIn->isChecked());

    EXPECT_EQ(p.frmAlignCombine->txtMaxStretch->text(), QStringLiteral("99.6"));
    EXPECT_EQ(p.frmAlignCombine->txtMinStretch->text(), QStringLiteral("12"));
    // The stretch fields hold percentages and the state their fractions: 99.6 gives 0.996 and 12
    // gives 0.12.
    EXPECT_DOUBLE_EQ(p.state.maxStretch, 0.996);
    EXPECT_DOUBLE_EQ(p.state.minStretch, 0.12);
    EXPECT_TRUE(p.frmAlignCombine->Option2->isChecked());
    EXPECT_TRUE(p.frmAlignCombine->optComb_Match->isChecked());
    const AlignCombineWindow &combine = *p.frmAlignCombine;
    for (const QCheckBox *rule : {combine.chkSelFwhm, combine.chkSelRound, combine.chkSelStars,
                                  combine.chkSelBackground, combine.chkKeepBest})
        EXPECT_FALSE(rule->isChecked()) << rule->objectName().toStdString();
    EXPECT_EQ(combine.txtSelFwhm->text(), QStringLiteral("1.5"));
    EXPECT_EQ(combine.txtSelRound->text(), QStringLiteral("0.6"));
    EXPECT_EQ(combine.txtSelStars->text(), QStringLiteral("50"));
    EXPECT_EQ(combine.txtSelBackground->text(), QStringLiteral("3"));
    EXPECT_EQ(combine.txtKeepBest->text(), QStringLiteral("80"));
    EXPECT_EQ(combine.cboWeight->currentText(), QStringLiteral("None"));
    EXPECT_TRUE(p.frmDetails->chkSetCalOnSave->isChecked());
    EXPECT_TRUE(p.frmDetails->optScale_Duration->isChecked());

    const MainWindow &main = *p.frmControl;
    const QString driveRoot = loaded.t.driveRoot;
    // With nothing stored every folder falls back to the drive root.
    EXPECT_EQ(main.File2->path(), withoutTrailingSeparator(driveRoot));
    EXPECT_EQ(main.Text2->text(), driveRoot);
    EXPECT_EQ(main.Text1->text(), driveRoot);
    EXPECT_EQ(main.txtCombineFolder->text(), driveRoot);
    EXPECT_EQ(p.state.combineOutputFolder, driveRoot);
    EXPECT_EQ(p.state.bias_path, driveRoot);
    EXPECT_EQ(main.txtOutputPrefix->text(), QString());
    for (const QAction *stageSwitch : {main.options_processing_after_combine, main.option_disable_combine,
                                       main.options_disabled_cal, main.options_disable_processing,
                                       main.options_disabled_ac, main.options_match_groups})
        EXPECT_FALSE(stageSwitch->isChecked()) << stageSwitch->objectName().toStdString();
    EXPECT_EQ(p.frmLibrary->txtTempTolerance->text(), QStringLiteral("2"));
    // The load clears loadingSettings once it has finished.
    EXPECT_FALSE(p.state.loadingSettings);
}

TEST(LoadSettings, ChoiceReadsTruthWordsInAnyCaseAndNumbers) {
    struct Case { const char *stored; bool selected; };
    // Choices accept TRUE, true, 1 and -1 as true, and 0 and False in any case as false.
    for (const Case &c : {Case{"TRUE", true}, Case{"true", true}, Case{"1", true}, Case{"-1", true},
                          Case{"0", false}, Case{"False", false}, Case{"fAlSe", false}}) {
        SCOPED_TRACE(c.stored);
        // optBG_None is stored as false first so that a false Flatten leaves no other choice of
        // the group selected.
        LoadedProgram loaded({{QStringLiteral("optBG_None"), QStringLiteral("0")},
                              {QStringLiteral("optBG_Flatten"), QString::fromLatin1(c.stored)},
                              {QStringLiteral("option_disable_combine"), QString::fromLatin1(c.stored)}});
        EXPECT_EQ(loaded.program.frmProcess->optBG_Flatten->isChecked(), c.selected);
        EXPECT_EQ(loaded.program.frmControl->option_disable_combine->isChecked(), c.selected);
    }
}

// Storing False for the selected choice of a group leaves every choice of the group unchecked.
TEST(LoadSettings, ChoiceSetFalseLeavesAGroupWithNoneSelected) {
    LoadedProgram loaded({{QStringLiteral("optBG_None"), QStringLiteral("False")}});
    const ProcessingWindow &process = *loaded.program.frmProcess;
    EXPECT_FALSE(process.optBG_None->isChecked());
    EXPECT_FALSE(process.optBG_Gradient->isChecked());
    EXPECT_FALSE(process.optBG_Flatten->isChecked());
}

TEST(LoadSettings, TickReadsWholeNumbers) {
    struct Case { const char *stored; bool ticked; };
    for (const Case &c : {Case{"1", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.stored);
        LoadedProgram loaded({{QStringLiteral("chkMisc_Flip"), QString::fromLatin1(c.stored)},
                              {QStringLiteral("chkSetCalOnSave"), QString::fromLatin1(c.stored)}});
        EXPECT_EQ(loaded.program.frmProcess->chkMisc_Flip->isChecked(), c.ticked);
        EXPECT_EQ(loaded.program.frmDetails->chkSetCalOnSave->isChecked(), c.ticked);
    }
}

// Only the word true, in any case, selects a method, so "1" does not; when several are true the
// one loaded last wins, Median over Sum and Avg over Sum; when none is, Option2 stays selected as
// in an empty store.
TEST(LoadSettings, CombineMethodsSelectOnlyOnTheWordTrueAndTheLastWins) {
    struct Case { const char *sum, *average, *median; int selected; };
    for (const Case &c : {Case{"TRUE", "false", "false", 1}, Case{"1", "false", "false", 2},
                          Case{"true", "true", "false", 2}, Case{"false", "false", "True", 3},
                          Case{"false", "false", "false", 2}, Case{"true", "false", "true", 3}}) {
        SCOPED_TRACE(std::string(c.sum) + " " + c.average + " " + c.median);
        LoadedProgram loaded({{QStringLiteral("Sum"), QString::fromLatin1(c.sum)},
                              {QStringLiteral("Avg"), QString::fromLatin1(c.average)},
                              {QStringLiteral("Median"), QString::fromLatin1(c.median)}});
        const AlignCombineWindow &window = *loaded.program.frmAlignCombine;
        EXPECT_EQ(window.Option1->isChecked(), c.selected == 1);
        EXPECT_EQ(window.Option2->isChecked(), c.selected == 2);
        EXPECT_EQ(window.Option3->isChecked(), c.selected == 3);
    }
}

TEST(LoadSettings, StartFolderGetsItsSeparatorAndMissingFoldersFallBack) {
    TestProgram t;
    QDir(t.dir.path()).mkpath(QStringLiteral("lights"));
    QDir(t.dir.path()).mkpath(QStringLiteral("out"));
    const QString lights = QDir::toNativeSeparators(t.path(QStringLiteral("lights")));
    const QString out = QDir::toNativeSeparators(t.path(QStringLiteral("out"))) + QDir::separator();
    const QString gone = QDir::toNativeSeparators(t.path(QStringLiteral("gone"))) + QDir::separator();
    // lights is stored without a trailing separator; the list takes it as is while Text2 gets the
    // separator appended.
    stored::set(t, QStringLiteral("StartFolder"), lights);
    stored::set(t, QStringLiteral("OutputFolder"), out);
    stored::set(t, QStringLiteral("CombineOutputFolder"), gone);
    stored::set(t, QStringLiteral("bias_path"), out);
    stored::set(t, QStringLiteral("dark_path"), gone);
    // Folders that do not exist, and the stored "C:\\", end up at the drive root; the tooltip of
    // chkAlignCombine shows the combine folder that results.
    stored::set(t, QStringLiteral("flat_path"), QStringLiteral("C:\\"));
    t.prepareWithoutStartup();
    loadSettings(*t.program);

    const Program &p = *t.program;
    EXPECT_EQ(p.frmControl->File2->path(), lights);
    EXPECT_EQ(p.frmControl->Text2->text(), lights + QDir::separator());
    EXPECT_EQ(p.frmControl->Text1->text(), out);
    EXPECT_EQ(p.state.combineOutputFolder, t.driveRoot);
    EXPECT_EQ(p.frmControl->txtCombineFolder->text(), t.driveRoot);
    EXPECT_EQ(p.frmAlignCombine->chkAlignCombine->toolTip(), QStringLiteral("Output folder for combine: ") + t.driveRoot);
    EXPECT_EQ(p.state.bias_path, out);
    EXPECT_EQ(p.state.dark_path, t.driveRoot);
    EXPECT_EQ(p.state.flat_path, t.driveRoot);
}

TEST(LoadSettings, ProcessEnabledOnlyWhenTheInputFolderHasImagesAndAllAreSelected) {
    for (const bool withImages : {false, true}) {
        SCOPED_TRACE(withImages);
        TestProgram t;
        QDir(t.dir.path()).mkpath(QStringLiteral("lights"));
        if (withImages)
            for (const char *name : {"a.fit", "b.fts"}) {
                QFile file(t.path(QStringLiteral("lights/") + QLatin1String(name)));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        stored::set(t, QStringLiteral("StartFolder"), t.path(QStringLiteral("lights")));
        t.prepareWithoutStartup();
        loadSettings(*t.program);
        const MainWindow &main = *t.program->frmControl;
        // Command5 is enabled and both files selected only when the start folder holds images.
        EXPECT_EQ(main.Command5->isEnabled(), withImages);
        EXPECT_EQ(main.File2->selectedCount(), withImages ? 2 : 0);
    }
}

TEST(LoadSettings, StretchLimitsAreFractionsOfTheStoredPercentages) {
    LoadedProgram loaded({{QStringLiteral("txtMaxStretch"), QStringLiteral("98.22")},
                          {QStringLiteral("txtMinStretch"), QStringLiteral("10")}});
    // The text keeps the stored percentage while the state holds it divided by 100: 98.22 gives
    // 0.9822 and 10 gives 0.1.
    EXPECT_EQ(loaded.program.frmAlignCombine->txtMaxStretch->text(), QStringLiteral("98.22"));
    EXPECT_DOUBLE_EQ(loaded.program.state.maxStretch, 0.9822);
    EXPECT_DOUBLE_EQ(loaded.program.state.minStretch, 0.1);
}

TEST(LoadSettings, DisabledProcessingGreysTheSummary) {
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        // A stored chkProcessDisable greys the summary text after loading, and False leaves it
        // black.
        LoadedProgram loaded({{QStringLiteral("chkProcessDisable"), disabled ? QStringLiteral("True") : QStringLiteral("False")}});
        const QColor colour = loaded.program.frmControl->txtListOptions->palette().color(QPalette::Text);
        EXPECT_EQ(colour, disabled ? QColor(100, 100, 100) : QColor(Qt::black));
    }
}

TEST(LoadSettings, StoredAutoPressesTheDdpAutoButton) {
    bool pressed = false;
    TestProgram t;
    stored::set(t, QStringLiteral("cmdDDP_Auto"), QStringLiteral("True"));
    // Connected before loading, since the load clicks the button while it runs.
    QObject::connect(t.program->frmProcess->cmdDDP_Auto, &QPushButton::clicked, [&pressed] { pressed = true; });
    t.prepareWithoutStartup();
    loadSettings(*t.program);
    EXPECT_TRUE(pressed);
}

TEST(LoadSettings, AValueThatDoesNotConvertEndsTheLoadAtItsKey) {
    struct Case { const char *key, *value; };
    // Neither "maybe", "yes" nor an empty value converts for its key.
    for (const Case &c : {Case{"optBG_Flatten", "maybe"}, Case{"chkMisc_Flip", "yes"}, Case{"optBG_Flatten", ""}}) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        TestProgram t;
        // chkAlignImages is stored before the bad key and chkProcessDisable and txtSat1 after it,
        // so the checks show what the load had applied when it stopped.
        stored::set(t, QStringLiteral("chkAlignImages"), QStringLiteral("1"));       // before the key
        stored::set(t, QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        stored::set(t, QStringLiteral("chkProcessDisable"), QStringLiteral("True")); // after it
        stored::set(t, QStringLiteral("txtSat1"), QStringLiteral("60000"));
        t.prepareWithoutStartup();
        const Program &p = *t.program;
        // The design value is read after preparing and before loading, so it shows that txtSat1 is
        // never written, not even with its table default.
        const QString designSaturation = p.frmBloomRemoval->txtSat1->text();
        try {
            loadSettings(*t.program);
            ADD_FAILURE() << "no error";
        } catch (const engine::AutomationError &error) {
            EXPECT_EQ(error.number(), 13);
            EXPECT_EQ(error.description(), "Type mismatch");
        }
        EXPECT_TRUE(p.frmAlignCombine->chkAlignImages->isChecked());
        EXPECT_FALSE(p.frmControl->options_disable_processing->isChecked());
        EXPECT_EQ(p.frmBloomRemoval->txtSat1->text(), designSaturation);
        // loadingSettings is cleared even though the load ended with an error.
        EXPECT_FALSE(p.state.loadingSettings);
    }
}

TEST(LoadSettings, AWindowSizeThatIsNoNumberIsATypeMismatch) {
    TestProgram t;
    // A window size that is no number fails the load with the same error 13.
    stored::set(t, QStringLiteral("frmControlWidth"), QStringLiteral("wide"));
    t.prepareWithoutStartup();
    try {
        loadSettings(*t.program);
        ADD_FAILURE() << "no error";
    } catch (const engine::AutomationError &error) {
        EXPECT_EQ(error.number(), 13);
    }
}

TEST(LoadSettings, NormalisedTextsTakeTheSystemsDecimalMark) {
    TestProgram t;
    stored::set(t, QStringLiteral("txtScale_manual"), QStringLiteral("1.5"));
    stored::set(t, QStringLiteral("txtMaxStretch"), QStringLiteral("99.6"));
    t.prepareWithoutStartup();
    // Set after preparing and before loading, so the load uses a comma when writing the stored
    // texts: "1.5" becomes "1,5".
    t.program->state.decimalSeparator = QStringLiteral(",");
    loadSettings(*t.program);
    EXPECT_EQ(t.program->frmDetails->txtScale_manual->text(), QStringLiteral("1,5"));
    EXPECT_EQ(t.program->frmAlignCombine->txtMaxStretch->text(), QStringLiteral("99,6"));
}

} // namespace

namespace {

// The enabling rules of the combine boxes and the bloom method listen to `toggled`; the load
// announces their state even when the stored value equals the design value, so the rules
// run once whatever was stored.
TEST(LoadSettings, AnnouncesTheCombineBoxAndTheSelectedBloomMethodForTheirRules) {
    TestProgram t;
    std::vector<std::string> announced;
    // Records each toggled signal of the given button as its object name followed by on or off.
    const auto listen = [&announced](QAbstractButton *button) {
        QObject::connect(button, &QAbstractButton::toggled, [&announced, button](bool on) {
            announced.push_back(button->objectName().toStdString() + (on ? " on" : " off"));
        });
    };
    // The listeners are connected before preparing and loading, so every toggle the load causes is
    // recorded.
    listen(t.program->frmAlignCombine->chkAlignCombine);
    listen(t.program->frmBloomRemoval->optBuiltIn);
    listen(t.program->frmBloomRemoval->optStarizona);
    t.prepareWithoutStartup();
    loadSettings(*t.program);
    // Exactly two announcements, in this order: the built-in bloom method on, then the combine box
    // off; optStarizona announces nothing.
    EXPECT_EQ(announced, (std::vector<std::string>{"optBuiltIn on", "chkAlignCombine off"}));
}

} // namespace
