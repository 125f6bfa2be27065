/*
 * Starts and ends the program. startProgram first creates the MaxIm application object and stops
 * with an error if it can't. It then runs the start-up steps, recording each step's name in
 * startupStep for the error message. Only after every step succeeds does it connect the main
 * window's close handler, so a failed start-up closes without saving. setGlobalVariables prepares
 * the engine flags, settings and group list, and reports its own automation errors instead of
 * passing them on. shutdownProgram saves the settings and then forces every other window closed.
 */
#include "app/Startup.h"

#include "app/Settings.h"
#include "engine/automation/ObjectRegistry.h"
#include "forms/AlignCombineWindow.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/FitsHeaderWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/CalibrationLibraryWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "forms/StatusMessageWindow.h"
#include "groups/GroupFile.h"
#include "pipeline/BatchRun.h"
#include "processing/BadPixelMapCommand.h"
#include "processing/BloomSettings.h"
#include "processing/OptionsSummary.h"
#include "processing/ProcessingDone.h"
#include "state/EnginePath.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "state/SettingValues.h"
#include "state/SettingsSave.h"
#include "state/SettingsStore.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Version.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Example: error 13 with the separator " - " gives "Error #13 - " followed by the description.
QString errorText(const engine::AutomationError &error, const QString &separator) {
    return QStringLiteral("Error #") + QString::number(error.number()) + separator +
           QString::fromStdString(error.description());
}

// Selects the first group whose file name contains the active group's name, in list order,
// or the first group when none does.
void selectActiveGroup(Program &program) {
    // With no active group, the first row is selected and Command3 is enabled; the search path
    // below leaves Command3 alone.
    FileListBox &groups = *program.frmControl->File1;
    const QString &activeGroup = program.state.activeGroup;
    if (activeGroup.isEmpty()) {
        groups.setCurrentRow(0);
        program.frmControl->Command3->setEnabled(true);
        return;
    }
    for (int index = 0; index < groups.count(); ++index) {
        // The current row moves with each step of the search, so the loop returns with the
        // matching row already selected.
        groups.setCurrentRow(index);
        if (groups.fileName(index).contains(activeGroup, Qt::CaseSensitive))
            return;
    }
    groups.setCurrentRow(0);
}

void runGlobalVariableSteps(Program &program) {
    ProgramState &state = program.state;
    MainWindow &main = *program.frmControl;

    // The application flags are set before loadSettings, so the settings load and the later group
    // load see them.
    state.maximApp->LockApp = false;
    state.maximApp->CalMedianDark = true;
    state.maximApp->CalMedianFlat = true;
    state.cancelRequested = false;
    fillRepairMaps(*program.frmProcess);
    main.Text1->clear();
    state.homeFolder = program.folders.home;
    state.maximApp->MapFolder = enginePath(mapFolder(program));
    loadSettings(program);
    processingDone(program);

    main.File1->setPath(state.homeFolder);
    // groupListLoading stays true while the rows change and the group loads. setGlobalVariables
    // also clears it when an error cuts these steps short.
    state.groupListLoading = true;
    // With an empty group list, nothing is selected, no group loads and Command9 stays disabled.
    if (main.File1->count() > 0) {
        selectActiveGroup(program);
        loadGroup(program);
    }
    state.groupListLoading = false;
    main.File2->selectAll();
    main.Command9->setEnabled(main.File1->count() > 0);
}

void onMainWindowClose(Program &program, QCloseEvent &event) {
    // During a run the close is always refused. The question is asked only once: after a Yes,
    // closeAfterRun stops any further prompts, and stopRunAtNextCheck ends the run.
    if (program.state.runInProgress) {
        // Leaving mid-run would mix new and old outputs without a word: ask first. On Yes the
        // run stops as a Cancel stops it and closes the window once it has ended.
        event.ignore();
        if (!program.state.closeAfterRun &&
            program.dialogs.askYesNo(
                QStringLiteral("A batch run is in progress. Stop it after the current step and exit?"),
                MessageIcon::Question)) {
            stopRunAtNextCheck(program);
            program.state.closeAfterRun = true;
        }
        return;
    }
    shutdownProgram(program);
    event.accept();
}

// A failed start-up ends the program without saving: no close handler is connected yet.
bool failStartup(Program &program, const QString &message) {
    program.dialogs.reportError(message);
    program.frmControl->close();
    return false;
}

} // namespace

void fillRepairMaps(ProcessingWindow &window) {
    window.Combo1->clear();
    window.Combo1->addItems({QStringLiteral("None"), QStringLiteral("Map1"), QStringLiteral("Map2"),
                             QStringLiteral("Map3"), QStringLiteral("Map4"), QStringLiteral("Map5")});
    // "None" is selected, so no repair map is chosen until the settings load sets one.
    window.Combo1->setCurrentIndex(0);
}

void setGlobalVariables(Program &program) {
    try {
        // An automation error, such as a failed conversion during loadSettings, skips the
        // remaining steps. It is reported and not rethrown, so start-up goes on to show the main
        // window.
        runGlobalVariableSteps(program);
    } catch (const engine::AutomationError &error) {
        // The group list's click must load groups again once the initialisation has given up.
        program.state.groupListLoading = false;
        program.dialogs.reportError(QStringLiteral("Error within 'setGlobalVariables() function. ") +
                                    errorText(error, QStringLiteral(" - ")));
    }
}

bool startProgram(Program &program) {
    ProgramState &state = program.state;
    try {
        // Without the application object nothing else can run, so start-up ends here.
        state.maximApp = program.engine.create<engine::Application>("MaxIm.Application");
    } catch (const engine::AutomationError &error) {
        return failStartup(program, QStringLiteral("Cannot initialize Morvane.") + kCrLf +
                                        errorText(error, QStringLiteral(": ")) + kCrLf +
                                        QStringLiteral("MaxIm DL is not installed, or could not be started."));
    }
    state.groupListLoading = false;

    try {
        state.decimalSeparator = numbers::systemDecimalSeparator();

        state.startupStep = QStringLiteral("Getting version information.");
        // The stored version is read before the running version is known. A difference, which
        // includes a first start, offers the reset with firstRunOfVersion set.
        const QString storedVersion = settings::readStored(program, settings::row("Version"));
        state.versionString = programVersion();

        state.startupStep = QStringLiteral("Starting registry reset.");
        // On a first run of a version, offerSettingsReset only deletes the options, because the
        // setGlobalVariables and listOptions calls further down reload them anyway.
        if (state.versionString != storedVersion)
            offerSettingsReset(program, true);
        program.frmControl->msgs->setText(QStringLiteral("[") + state.versionString + QStringLiteral("]"));

        state.startupStep = QStringLiteral("Setting Global Variables.");
        setGlobalVariables(program);

        state.startupStep = QStringLiteral("Ready to display main form.");
        program.frmControl->show();

        state.startupStep = QStringLiteral("Doing List Options.");
        listOptions(program);
    } catch (const engine::AutomationError &error) {
        return failStartup(program, QStringLiteral("Uncategorized error while running Morvane.") + kCrLf +
                                        errorText(error, QStringLiteral(": ")) + kCrLf + state.startupStep);
    }

    // Connected only after start-up succeeds, so the close made by failStartup doesn't trigger a
    // settings save.
    QObject::connect(program.frmControl.get(), &MainWindow::closeRequested, program.frmControl.get(),
                     [&program](QCloseEvent *event) { onMainWindowClose(program, *event); });
    return true;
}

void shutdownProgram(Program &program) {
    // The settings are saved before any window closes.
    saveSettingsOnExit(program);
    QWidget *const windows[] = {program.frmDetails.get(), program.frmFITS.get(), program.frmProcess.get(),
                                program.frmBloomRemoval.get(), program.frmMsg.get(), program.frmAlignCombine.get(),
                                program.frmLibrary.get()};
    // A window open at this moment may refuse the close (Done is its only way out); it
    // goes anyway, since the program is ending.
    for (QWidget *window : windows) {
        // A window that refuses to close is hidden instead.
        if (!window->close())
            window->hide();
        // The bloom removal window's closing keeps its plug-in parameters.
        if (window == program.frmBloomRemoval.get())
            saveBloomSettings(program);
    }
}

// Asks before deleting the stored options. No changes nothing. Yes deletes the options section
// and, outside a first run of a version, reloads the option list and global variables so that the
// controls show the defaults at once.
void offerSettingsReset(Program &program, bool firstRunOfVersion) {
    const QString twoBreaks = kCrLf + kCrLf;
    QString text;
    if (firstRunOfVersion)
        text += QStringLiteral("This is the first time you are running this version. ");
    text += QStringLiteral("Do you want to RESET your existing options?") + twoBreaks;
    text += QStringLiteral("Click YES to reset all options to defaults.") + twoBreaks;
    text += QStringLiteral("Click NO to keep your existing Morvane options.") + twoBreaks;
    text += QStringLiteral("Note: The main reason to click YES is if you are having trouble") + kCrLf +
            QStringLiteral("starting the program due to an incorrectly set option.") + twoBreaks;

    if (!program.dialogs.askYesNo(text, MessageIcon::Warning, QStringLiteral("Do you want to RESET your existing options?")))
        return;
    // An absent section means there is nothing to reset.
    program.settings.deleteSettingsSection(settings::kApplication, settings::kOptionsSection);
    // On a first run, startProgram's own later steps reload the defaults.
    if (firstRunOfVersion)
        return;
    listOptions(program);
    setGlobalVariables(program);
}
