#pragma once

class Program;

/// Connects Tools > "Calibration library..." and the library window's controls.
void connectCalibrationLibrary(Program &program);

/// The library window, its group table filled afresh, shown modal.
void showCalibrationLibrary(Program &program);

/// Fills the group table from the group list's files.
void fillLibraryTable(Program &program);

/// "Check the input folder": each selected input file with its header values and the group
/// a run would take, or why none matches. Nothing is calibrated.
void checkInputFolder(Program &program);

/// Double-click on a group: selects it in the group list (which loads it) and opens it in
/// the group editor; the table shows the group as saved afterwards.
void editLibraryGroup(Program &program, int row);

/// The temperature tolerance of the matching in degrees: the library window's entry, or 2
/// while the entry is not a number of 0 or more.
double temperatureTolerance(const Program &program);
