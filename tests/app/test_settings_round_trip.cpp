/*
 * Checks that every key of the Resume options section survives a load into the program and a write
 * back by the save functions, and that each save writes only its own group. roundTripRows gives
 * one Row per key, pairing the value seeded into the store with the value the saves must write
 * back. The first test seeds those values and loads them through setGlobalVariables on a program
 * prepared without the startup sequence. It then clears the store sections, runs four saves and
 * compares every key. The second test runs each save alone on a fresh TestProgram and probes one
 * key it owns and one it does not.
 */
#include "StoredOptions.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "state/SettingsSave.h"
#include "state/SettingsTable.h"

#include <QDir>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// One key's expectation. stored and saved are equal except for activeGroup, which is seeded with a
// name and must come back empty.
struct Row {
    const char *key;
    QString stored;   // put into the store before the load
    QString saved;    // what the saves write back
};

// One non-default value for every key of the options section; together they are a
// consistent set of options (one selected button per group).
std::vector<Row> roundTripRows(const TestProgram &t) {
    // For keys whose value passes through unchanged; both fields are built from the same Latin-1
    // text.
    const auto same = [](const char *key, const char *value) {
        return Row{key, QString::fromLatin1(value), QString::fromLatin1(value)};
    };
    // For folder keys: a native path under the test folder with a trailing separator, so "bias"
    // becomes the test folder's bias path followed by the platform separator.
    const auto folder = [&t](const char *key, const char *name) {
        const QString path = QDir::toNativeSeparators(t.path(QString::fromLatin1(name))) + QDir::separator();
        return Row{key, path, path};
    };
    // Built without a trailing separator, because StartFolder is both seeded and expected back in
    // that form.
    const QString lights = QDir::toNativeSeparators(t.path(QStringLiteral("lights")));
    return {
        same("chkAlignImages", "1"), same("Align", "1"), same("Sum", "False"), same("Avg", "False"),
        same("Median", "True"), same("optComb_None", "False"), same("optComb_Auto", "True"),
        same("optComb_Match", "False"), same("chkOpenAfterCombine", "1"), same("txtMaxStretch", "98.22"),
        same("txtMinStretch", "15.5"), same("Option4", "False"), same("cboRejectMethod", "Linear fit"),
        same("txtKappaLow", "2.5"), same("txtKappaHigh", "4"), same("cboNormalization", "Multiplicative"),
        same("chkWeightNoise", "1"), same("chkRejectionMaps", "1"), same("chkSaveFloat", "1"),
        same("chkSelFwhm", "1"), same("txtSelFwhm", "1.8"),
        same("chkSelRound", "1"), same("txtSelRound", "0.5"), same("chkSelStars", "1"), same("txtSelStars", "40"),
        same("chkSelBackground", "1"), same("txtSelBackground", "2.5"), same("chkKeepBest", "1"),
        same("txtKeepBest", "90"), same("cboWeight", "FWHM"),

        same("optScale_None", "False"), same("optScale_Duration", "False"), same("chkScale_flats", "1"),
        same("optScale_DurationTemp", "True"), same("optScale_Manual", "False"), same("txtScale_manual", "2.5"),
        same("chkSetCalOnSave", "0"), same("frmDetailsWidth", "9000"), same("frmDetailsHeight", "7500"),
        same("frmDetailsTop", "900"), same("frmDetailsLeft", "1200"), folder("bias_path", "bias"),
        folder("dark_path", "dark"), folder("flat_path", "flat"),

        same("Map", "Map3"), same("optBG_None", "False"), same("optBG_Gradient", "False"),
        same("optBG_Flatten", "True"), same("chkMisc_Flip", "1"), same("chkMisc_Mirror", "1"),
        same("chkMisc_Resize", "1"), same("optMisc_Double", "False"), same("optMisc_Resize", "True"),
        same("txtMisc_Width", "800"), same("txtMisc_Height", "600"), same("optSharp_None", "False"),
        same("optSharp_DDP", "False"), same("optDDP_FFT", "True"), same("txtDDP_Cutoff", "7"),
        same("optDDP_Low", "False"), same("optDDP_LowMore", "False"), same("txtDDP_BG", "120"),
        same("txtDDP_Midlevel", "3000"), same("cmdDDP_Auto", "False"), same("optSharp_Mask", "False"),
        same("optMask_FFT", "False"), same("txtMask_Cutoff", "6"), same("optMask_Low", "False"),
        same("optMask_LowMore", "True"), same("txtMask_Weight", "40"), same("chkMask_Geometric", "1"),
        same("optSharp_Kernel", "True"), same("optKernel_High", "False"), same("optKernel_HighMore", "False"),
        same("optKernel_Low", "False"), same("optKernel_LowMore", "False"), same("chkKernel_Dead", "1"),
        same("chkKernel_Hot", "1"), same("txtKernel_thresholdDead", "70"), same("txtKernel_thresholdHot", "25"),
        same("optKernel_avg", "False"), same("optKernel_median", "True"), same("optKernel_dilate", "False"),
        same("optKernel_erode", "False"), same("optKernel_3", "False"), same("optKernel_5", "False"),
        same("optKernel_7", "True"), same("optSharp_FFT", "False"), same("optFFT_High", "False"),
        same("optFFT_Low", "True"), same("txtFFT_Cutoff", "8"), same("txtFFT_Weight", "35"),
        same("chkRemoveBlooming", "1"), same("chkDebayer", "0"), same("cboDebayerMethod", "Bilinear"),
        same("cboBayerPattern", "GRBG"),

        same("chkSatLinked", "0"), same("chkAutoBloomRemoval", "0"), same("chkEnable1", "1"),
        same("chkEnable2", "0"), same("chkEnable3", "1"), same("chkEnable4", "0"), same("txtSat1", "60000"),
        same("txtLen1", "20"), same("txtWidth1", "4"), same("txtSat2", "61000"), same("txtLen2", "12"),
        same("txtWidth2", "5"), same("txtSat3", "62000"), same("txtLen3", "8"), same("txtWidth3", "1"),
        same("txtSat4", "63000"), same("txtLen4", "4"), same("txtWidth4", "6"), same("optBuiltIn", "False"),
        same("optStarizona", "True"),

        // The input list names its folder without the trailing separator the load appends.
        Row{"StartFolder", lights, lights}, folder("OutputFolder", "out"),
        same("option_disable_combine", "True"), same("noCal", "True"), same("noAlignCombine", "True"),
        same("chkAfterCombine", "True"), same("txtOutputPrefix", "M42"), same("chkProcessDisable", "True"),
        same("matchGroupPerImage", "True"), same("txtTempTolerance", "3.5"),
        same("frmControlWidth", "9600"), same("frmControlHeight", "9000"), same("frmControlTop", "600"),
        same("frmControlLeft", "750"),

        folder("CombineOutputFolder", "combined"), Row{"activeGroup", QStringLiteral("M42"), QString()},
    };
}

TEST(SettingsRoundTrip, EveryKeyComesBackThroughLoadAndTheFiveSaves) {
    TestProgram t;
    // Creates the folders that the folder rows and StartFolder point at, so every seeded path
    // names a real folder when it is loaded.
    for (const char *name : {"bias", "dark", "flat", "lights", "out", "combined"})
        QDir(t.dir.path()).mkpath(QString::fromLatin1(name));
    const std::vector<Row> rows = roundTripRows(t);

    // The keys are compared as sets, so a table key without a row, or a row whose key the table
    // lacks, stops the test before anything is written.
    std::set<std::string> tableKeys, testedKeys;
    for (const settings::SettingRow &row : settings::allRows())
        if (row.section == std::string("Resume"))
            tableKeys.insert(row.key);
    for (const Row &row : rows)
        testedKeys.insert(row.key);
    ASSERT_EQ(testedKeys, tableKeys);
    // The fixed count catches a key dropped from the table and the rows together, which the set
    // comparison alone would let through.
    ASSERT_EQ(tableKeys.size(), 132u);

    for (const Row &row : rows)
        stored::set(t, QString::fromLatin1(row.key), row.stored);
    // Builds the program without startProgram, so no reset offer is asked; the version string is
    // set before setGlobalVariables loads the seeded options into the windows.
    t.prepareWithoutStartup();
    Program &program = *t.program;
    program.state.versionString = programVersion();
    setGlobalVariables(program);
    // Any recorded message means a seeded value was refused; the last one is printed to name it.
    ASSERT_TRUE(t.dialogs.messages.empty()) << t.dialogs.lastMessage().toStdString();

    // Only the saves write now.
    t.settings.deleteSettingsSection(QStringLiteral("morvane"), QStringLiteral("Resume"));
    // The Init section goes too, so the version checked at the end can only have been written by
    // one of the saves below.
    t.settings.deleteSettingsSection(QStringLiteral("morvane"), QStringLiteral("Init"));
    // Together these four calls must write back all 132 keys; the loop below fails for any key
    // none of them writes.
    saveAlignCombineSettings(program);
    saveGroupWindowSettings(program);
    saveProcessingSettings(program);
    saveSettingsOnExit(program);

    for (const Row &row : rows) {
        // Adds the key to each failure message, so a mismatch names the key that did not come
        // back.
        SCOPED_TRACE(row.key);
        EXPECT_EQ(stored::get(t, QString::fromLatin1(row.key)), row.saved);
    }
    EXPECT_EQ(stored::version(t), programVersion());
}

// Nothing is seeded, so each save writes whatever a newly built program holds. A fresh TestProgram
// per case keeps one case's writes out of the next case's store.
TEST(SettingsRoundTrip, EachSaveWritesOnlyItsOwnGroup) {
    // A save function, a key from its own group that it must write, and a key from another save's
    // group that it must leave out.
    struct Case { void (*save)(Program &); const char *ownKey; const char *otherKey; };
    for (const Case &c : {Case{saveAlignCombineSettings, "txtMaxStretch", "optBG_None"},
                          Case{saveGroupWindowSettings, "frmDetailsWidth", "Map"},
                          Case{saveProcessingSettings, "optStarizona", "StartFolder"},
                          Case{saveMainWindowSettings, "frmControlLeft", "CombineOutputFolder"},
                          Case{saveSettingsOnExit, "activeGroup", "chkAlignImages"}}) {
        SCOPED_TRACE(c.ownKey);
        TestProgram t;
        c.save(*t.program);
        // kAbsent is what stored::get reports for a key not in the store: the first check shows
        // the save wrote its key, the second that it left the other group alone.
        EXPECT_NE(stored::get(t, QString::fromLatin1(c.ownKey)), stored::kAbsent);
        EXPECT_EQ(stored::get(t, QString::fromLatin1(c.otherKey)), stored::kAbsent);
    }
}

} // namespace
