#pragma once

#include "state/ProgramState.h"

#include <QString>

#include <span>
#include <string_view>

/// The keys of the settings store as data: where each option lives, how its text is read
/// and written, and its default. One generic loader and one generic saver work on a row
/// (SettingValues.h); the procedures of Settings.h decide only the order.
namespace settings {

inline const QString kApplication = QStringLiteral("morvane");
inline const QString kOptionsSection = QStringLiteral("Resume");
inline const QString kVersionSection = QStringLiteral("Init");

/// The save procedure that writes a row.
enum class SaveGroup { AlignCombine, GroupWindow, Processing, MainWindow, Exit };

/// How a stored text becomes an option and back.
enum class Form {
    Tick,            // check box: "0" unticked, "1" ticked
    Choice,          // "True" / "False"; reads the words true and false or a number. Option
                     // button, menu tick, or a push button that a stored true presses
    CombineMethod,   // written as a choice; only the word "true" selects, nothing deselects
    Text,            // the text of a line edit or a drop-down list
    NormalisedText,  // a text whose decimal mark is adapted to the system's when loaded
    StretchPercent,  // written as 100 x a program value, loaded into its text box as it is
    Geometry,        // a window's width, height, top or left in twips (15 twips = 1 pixel)
    Folder,          // a folder path, tested for existence when loaded
    StateText,       // a program-state text stored as it is
    SessionText,     // a program-state text that is loaded but always saved empty
};

struct SettingRow {
    SaveGroup group;
    const char *section;  // "Resume", or "Init" for the version marker
    const char *key;
    const char *window;   // objectName of the window; empty for a program-state value
    const char *control;  // objectName of the control; for Geometry "width", "height", "top" or
                          // "left"; for program-state values the name of the value
    Form form;
    const char *defaultValue;
    QString ProgramState::*stateText = nullptr;  // Folder, StateText, SessionText on program state
    double ProgramState::*stateNumber = nullptr; // StretchPercent
};

/// Every row, in the order of the saves: align and combine, group window, processing
/// (with the bloom passes), main window, exit.
std::span<const SettingRow> allRows();

/// The row of `key`; a key that is not in the table is a programming error (std::logic_error).
const SettingRow &row(std::string_view key);

/// The rows from `firstKey` to `lastKey` inclusive, in table order.
std::span<const SettingRow> rowRange(std::string_view firstKey, std::string_view lastKey);

} // namespace settings
