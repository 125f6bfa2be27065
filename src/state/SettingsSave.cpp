/*
 * Each save procedure hands one SaveGroup to settings::saveGroup, which writes that group's rows
 * in table order. The exit save runs the main window group first, so the Exit rows are written
 * after it.
 */
#include "state/SettingsSave.h"

#include "state/SettingValues.h"

void saveAlignCombineSettings(Program &program) {
    settings::saveGroup(program, settings::SaveGroup::AlignCombine);
}

void saveGroupWindowSettings(Program &program) {
    settings::saveGroup(program, settings::SaveGroup::GroupWindow);
}

void saveProcessingSettings(Program &program) {
    settings::saveGroup(program, settings::SaveGroup::Processing);
}

void saveMainWindowSettings(Program &program) {
    settings::saveGroup(program, settings::SaveGroup::MainWindow);
}

void saveSettingsOnExit(Program &program) {
    saveMainWindowSettings(program);
    settings::saveGroup(program, settings::SaveGroup::Exit);
}
