/*
 * Loads the stored options into the controls in a fixed order. Most rows go through loadRow or
 * loadRows by their settings names. A few values are read first and applied only later with
 * applyStored, once the rows they follow are loaded: Align, Sum, Avg, Median, Map, the start and
 * output folders and the active group. LoadingSettingsFlag keeps state.loadingSettings set for the
 * whole load, including when the load throws.
 */
#include "app/Settings.h"

#include "forms/AlignCombineWindow.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "processing/OptionsSummary.h"
#include "state/Program.h"
#include "state/SettingValues.h"
#include "state/SettingsStore.h"
#include "state/StatusLog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using settings::loadRow;
using settings::loadRows;
using settings::readStored;
using settings::row;
using settings::rowRange;

namespace {

// The enabling rules of the option windows listen to `toggled`. A setter that finds the
// button already in the stored state emits nothing, so the load re-announces the state
// where a rule must run whatever the stored value was.
void rerunRule(QAbstractButton &button) {
    // The signal is emitted directly, so the connected rules run even when no setter changed the
    // button.
    emit button.toggled(button.isChecked());
}

// An empty folder stays empty; any other folder ends with exactly one native separator.
QString withTrailingSeparator(const QString &folder) {
    if (folder.isEmpty() || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QDir::separator();
}

// The load raises on a corrupt value; the flag must not stay set after that, or the
// processing window would never warn about bloom passes again.
class LoadingSettingsFlag {
public:
    explicit LoadingSettingsFlag(ProgramState &state) : state_(state) { state_.loadingSettings = true; }
    ~LoadingSettingsFlag() { state_.loadingSettings = false; }
    // Not copyable, so only one object clears the flag.
    LoadingSettingsFlag(const LoadingSettingsFlag &) = delete;
    LoadingSettingsFlag &operator=(const LoadingSettingsFlag &) = delete;

private:
    ProgramState &state_;
};

} // namespace

void loadSettings(Program &program) {
    ProgramState &state = program.state;
    MainWindow &main = *program.frmControl;
    AlignCombineWindow &alignCombine = *program.frmAlignCombine;
    BloomRemovalWindow &bloom = *program.frmBloomRemoval;

    // The flag stays set until the function returns or throws.
    const LoadingSettingsFlag loading(state);
    loadRow(program, row("chkAlignImages"));

    // The two main-window folders are shown only once every option is in place.
    const QString startFolder = settings::existingFolderOrDriveRoot(
        program, withTrailingSeparator(readStored(program, row("StartFolder"))));
    // The start folder gets a trailing separator before the existence check above; the output
    // folder is checked as stored.
    const QString outputFolder = settings::existingFolderOrDriveRoot(program, readStored(program, row("OutputFolder")));

    loadRow(program, row("CombineOutputFolder"));
    // The tooltip shows state.combineOutputFolder as it stands after the CombineOutputFolder row
    // has loaded.
    alignCombine.chkAlignCombine->setToolTip(QStringLiteral("Output folder for combine: ") + state.combineOutputFolder);

    // These six texts are read now and applied further down, each at its own place in the order.
    const QString align = readStored(program, row("Align"));
    const QString sum = readStored(program, row("Sum"));
    const QString average = readStored(program, row("Avg"));
    const QString median = readStored(program, row("Median"));
    const QString map = readStored(program, row("Map"));
    const QString activeGroup = readStored(program, row("activeGroup"));

    for (const char *key : {"noCal", "option_disable_combine", "noAlignCombine", "chkOpenAfterCombine",
                            "optComb_None", "optComb_Auto", "optComb_Match", "txtOutputPrefix", "chkAfterCombine"})
        loadRow(program, row(key));
    loadRows(program, rowRange("optBG_None", "txtFFT_Weight"));
    loadRow(program, row("chkProcessDisable"));
    loadRow(program, row("matchGroupPerImage"));
    loadRow(program, row("txtTempTolerance"));
    // Grey the summary according to the processing-disabled box that the row above just loaded.
    showSummaryGreyed(program, main.options_disable_processing->isChecked());
    loadRows(program, rowRange("optScale_None", "chkSetCalOnSave"));
    settings::applyStored(program, row("Align"), align);

    loadRows(program, rowRange("frmControlWidth", "frmControlLeft"));
    loadRows(program, rowRange("frmDetailsWidth", "frmDetailsLeft"));

    loadRows(program, rowRange("chkSatLinked", "optStarizona"));
    // Whichever bloom method is checked has its rule re-run, because loading an unchanged state
    // emits nothing.
    for (QRadioButton *method : {bloom.optStarizona, bloom.optBuiltIn})
        if (method->isChecked())
            rerunRule(*method);
    loadRow(program, row("chkRemoveBlooming"));
    loadRows(program, rowRange("chkDebayer", "cboBayerPattern"));

    loadRow(program, row("txtMaxStretch"));
    loadRow(program, row("txtMinStretch"));
    // The field values are divided by 100: a field reading 98.5 gives 0.985.
    state.maxStretch = settings::toStoredNumber(alignCombine.txtMaxStretch->text()) / 100.0;
    state.minStretch = settings::toStoredNumber(alignCombine.txtMinStretch->text()) / 100.0;
    loadRows(program, rowRange("chkSelFwhm", "cboWeight"));

    loadRows(program, rowRange("bias_path", "flat_path"));
    settings::applyStored(program, row("Sum"), sum);
    settings::applyStored(program, row("Avg"), average);
    settings::applyStored(program, row("Median"), median);
    loadRows(program, rowRange("Option4", "chkSaveFloat")); // after the three others, so a stored "Sigma clip" wins
    settings::applyStored(program, row("Map"), map);

    // The folders and the active group come last, so the input list and its files are handled
    // after every option is in place.
    settings::applyStored(program, row("StartFolder"), startFolder);
    main.Text2->setText(startFolder);
    main.txtCombineFolder->setText(state.combineOutputFolder);
    // Combine is enabled only when the input list holds files after the start folder was applied.
    main.Command5->setEnabled(main.File2->count() > 0);
    // The align-and-combine rule runs whatever the stored value, and uses the combine folder just
    // shown.
    rerunRule(*alignCombine.chkAlignCombine);
    main.File2->selectAll();
    settings::applyStored(program, row("OutputFolder"), outputFolder);
    settings::applyStored(program, row("activeGroup"), activeGroup);
}
