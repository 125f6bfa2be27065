#pragma once

class Program;

/// The save procedures: each writes its group of keys in table order from the current
/// state of its controls and program values.
void saveAlignCombineSettings(Program &program);
void saveGroupWindowSettings(Program &program);
void saveProcessingSettings(Program &program);
void saveMainWindowSettings(Program &program);
/// The main window group, then the version marker, the combine folder and an empty
/// active group.
void saveSettingsOnExit(Program &program);
