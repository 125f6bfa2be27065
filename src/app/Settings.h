#pragma once

class Program;

/// Fills every stored option from the settings store ("morvane", section "Resume"), through
/// the controls' own setters so that their rules run. A stored text that does not convert to
/// its form raises AutomationError 13 and ends the load at that key; the options after it
/// keep the values they had.
void loadSettings(Program &program);

/// The save procedures: each writes its group of keys in table order from the current
/// state of its controls and program values.
void saveAlignCombineSettings(Program &program);
void saveGroupWindowSettings(Program &program);
void saveProcessingSettings(Program &program);
void saveMainWindowSettings(Program &program);
/// The main window group, then the version marker, the combine folder and an empty
/// active group.
void saveSettingsOnExit(Program &program);

/// Asks whether to reset every option to its default. Yes deletes the options section (the
/// version marker and the bloom plug-in's own settings stay); from the menu
/// (`firstRunOfVersion` false) the options summary is refreshed and the initialisation runs
/// again so that the defaults show at once.
void offerSettingsReset(Program &program, bool firstRunOfVersion);
