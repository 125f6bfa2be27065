/*
 * Creates the Program: it keeps references to the dialogs, the automation engine and the settings
 * store, and owns the main window plus seven further windows. Each further window is created with
 * the main window as its parent. Once every window exists, the constructor calls each subsystem's
 * connect function so that it can wire its controls to its procedures.
 */
#include "state/Program.h"

#include "app/MainWindowActions.h"
#include "forms/AlignCombineWindow.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/CalibrationLibraryWindow.h"
#include "forms/FitsHeaderWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "forms/StatusMessageWindow.h"
#include "groups/CalibrationLibraryActions.h"
#include "groups/GroupEditorActions.h"
#include "groups/GroupManagement.h"
#include "pipeline/BatchRun.h"
#include "processing/AlignCombineDone.h"
#include "processing/BloomRemovalActions.h"
#include "processing/ProcessingDone.h"

// The connect calls run in the body, after every window member is built, because they reach the
// windows through the program.
Program::Program(Dialogs &dialogs_, engine::ObjectRegistry &engine_, SettingsStore &settings_, ProgramFolders folders_)
    : dialogs(dialogs_), engine(engine_), settings(settings_), folders(std::move(folders_)),
      frmControl(std::make_unique<MainWindow>(dialogs_)),
      frmDetails(std::make_unique<GroupEditorWindow>(frmControl.get())),
      frmProcess(std::make_unique<ProcessingWindow>(frmControl.get())),
      frmBloomRemoval(std::make_unique<BloomRemovalWindow>(frmControl.get())),
      frmAlignCombine(std::make_unique<AlignCombineWindow>(frmControl.get())),
      frmFITS(std::make_unique<FitsHeaderWindow>(frmControl.get())),
      frmMsg(std::make_unique<StatusMessageWindow>(frmControl.get())),
      frmLibrary(std::make_unique<CalibrationLibraryWindow>(frmControl.get())) {
    // Each subsystem connects its controls to its procedures here.
    connectBatchRun(*this);
    connectMainWindow(*this);
    connectGroupEditor(*this);
    connectGroupManagement(*this);
    connectProcessingDone(*this);
    connectBloomRemoval(*this);
    connectAlignCombineDone(*this);
    connectCalibrationLibrary(*this);
}

// Defined here, where the window classes are complete types, as std::unique_ptr requires in order
// to delete them.
Program::~Program() = default;
