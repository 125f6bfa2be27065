#include "app/Program.h"

#include "groups/GroupEditorActions.h"
#include "groups/GroupEditorWindow.h"
#include "groups/GroupManagement.h"
#include "pipeline/BatchRun.h"
#include "processing/AlignCombineDone.h"
#include "processing/AlignCombineWindow.h"
#include "processing/BloomRemovalActions.h"
#include "processing/BloomRemovalWindow.h"
#include "processing/ProcessingDone.h"
#include "processing/ProcessingWindow.h"
#include "ui/FitsHeaderWindow.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowActions.h"
#include "ui/StatusMessageWindow.h"

Program::Program(Dialogs &dialogs_, engine::ObjectRegistry &engine_, SettingsStore &settings_, ProgramFolders folders_)
    : dialogs(dialogs_), engine(engine_), settings(settings_), folders(std::move(folders_)),
      frmControl(std::make_unique<MainWindow>(dialogs_)),
      frmDetails(std::make_unique<GroupEditorWindow>(frmControl.get())),
      frmProcess(std::make_unique<ProcessingWindow>(frmControl.get())),
      frmBloomRemoval(std::make_unique<BloomRemovalWindow>(frmControl.get())),
      frmAlignCombine(std::make_unique<AlignCombineWindow>(frmControl.get())),
      frmFITS(std::make_unique<FitsHeaderWindow>(frmControl.get())),
      frmMsg(std::make_unique<StatusMessageWindow>(frmControl.get())) {
    // Each subsystem connects its controls to its procedures here.
    connectBatchRun(*this);
    connectMainWindow(*this);
    connectGroupEditor(*this);
    connectGroupManagement(*this);
    connectProcessingDone(*this);
    connectBloomRemoval(*this);
    connectAlignCombineDone(*this);
}

Program::~Program() = default;
