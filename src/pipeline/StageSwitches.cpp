/*
 * Every function reads the Options menu's ticks at the moment it is called, and the combined tests
 * call the plain ones, so a switch changed mid-run takes effect from the next call.
 */
#include "pipeline/StageSwitches.h"

#include "forms/MainWindow.h"
#include "state/Program.h"

#include <QAction>

namespace stages {

bool calibrationDisabled(const Program &program) {
    return program.frmControl->options_disabled_cal->isChecked();
}

bool processingDisabled(const Program &program) {
    return program.frmControl->options_disable_processing->isChecked();
}

bool processingAfterCombine(const Program &program) {
    return program.frmControl->options_processing_after_combine->isChecked();
}

bool combiningDisabled(const Program &program) {
    // Combining is off when either of two separate menu entries is ticked, so both must be
    // unticked for a combine to run.
    return program.frmControl->options_disabled_ac->isChecked() ||
           program.frmControl->option_disable_combine->isChecked();
}

bool processingInLoop(const Program &program) {
    return !processingAfterCombine(program) && !processingDisabled(program);
}

bool imageToBeSaved(const Program &program) {
    return processingInLoop(program) || !calibrationDisabled(program);
}

bool imagesLeftUnopened(const Program &program) {
    return processingDisabled(program) && calibrationDisabled(program);
}

} // namespace stages
