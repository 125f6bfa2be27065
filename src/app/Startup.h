#pragma once

class Program;
class ProcessingWindow;

/// Brings the program from launch to a shown main window: creates the MaxIm DL application
/// object, finds the decimal separator and the version, offers a settings reset when the
/// version changed, runs setGlobalVariables, shows the main window and writes the options
/// summary. On failure it shows its message, closes the main window and returns false; the
/// settings store is left as it was. From a completed start-up on, closing the main window
/// runs shutdownProgram (or, during a batch run, asks the run to stop and close afterwards).
bool startProgram(Program &program);

/// The initialisation, run by the start-up and again by a reset from the Options menu:
/// engine defaults, the repair-map list, the settings, the processing options' validation,
/// the group list with the active group, and the selection of every input file. An error
/// stops it with a message; the program stays usable with what was set up so far.
void setGlobalVariables(Program &program);

/// The repair-map choices of the processing window: "None" and "Map1" to "Map5", with
/// "None" selected. Part of the initialisation.
void fillRepairMaps(ProcessingWindow &window);

/// Saves the settings of the exit and closes the other windows in their order.
void shutdownProgram(Program &program);

/// Asks whether to reset every option to its default. Yes deletes the options section (the
/// version marker and the bloom plug-in's own settings stay); from the menu
/// (`firstRunOfVersion` false) the options summary is refreshed and the initialisation runs
/// again so that the defaults show at once.
void offerSettingsReset(Program &program, bool firstRunOfVersion);
