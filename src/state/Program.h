#pragma once

#include "state/ProgramState.h"

#include <QString>

#include <memory>

namespace engine { class ObjectRegistry; }
class Dialogs;
class SettingsStore;
class MainWindow;
class GroupEditorWindow;
class ProcessingWindow;
class BloomRemovalWindow;
class AlignCombineWindow;
class FitsHeaderWindow;
class StatusMessageWindow;
class CalibrationLibraryWindow;

/// Folders the program needs from its host system; tests point them at temporary folders.
struct ProgramFolders {
    QString home;       // group files and master frames, ending with the separator
    QString driveRoot;  // what stands for "C:\" (the user's home folder), ending with the separator
};

/// One whole program: its state, its windows and the services they use. Procedures take a
/// Program & and reach everything through it, so a test can build a complete program in a
/// temporary folder.
class Program {
public:
    Program(Dialogs &dialogs, engine::ObjectRegistry &engine, SettingsStore &settings, ProgramFolders folders);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    ProgramState state;
    Dialogs &dialogs;
    engine::ObjectRegistry &engine;
    SettingsStore &settings;
    const ProgramFolders folders;

    // The windows, created with the program. The main window parents the others, so it is
    // declared first and destroyed last.
    std::unique_ptr<MainWindow> frmControl;
    std::unique_ptr<GroupEditorWindow> frmDetails;
    std::unique_ptr<ProcessingWindow> frmProcess;
    std::unique_ptr<BloomRemovalWindow> frmBloomRemoval;
    std::unique_ptr<AlignCombineWindow> frmAlignCombine;
    std::unique_ptr<FitsHeaderWindow> frmFITS;
    std::unique_ptr<StatusMessageWindow> frmMsg;
    std::unique_ptr<CalibrationLibraryWindow> frmLibrary;
};
