/*
 * Ends a failed run in one of three ways with a shared start: a tagged log line and a disabled
 * Process button, followed by a message box quoting currentStep. Calibration and run failures
 * close with "Processing ABORTED.", and a combine failure closes with "Combine ABORTED.". Only the
 * calibration report reloads the active group.
 */
#include "pipeline/RunReports.h"

#include "engine/core/ErrorNumbers.h"
#include "forms/MainWindow.h"
#include "groups/GroupFile.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"

#include <QPushButton>

namespace {

QString numberAndDescription(const ReportedError &error) {
    // Gives "<number>: <description>.", which callers place after a tag or after "error #".
    return QString::number(error.number) + QStringLiteral(": ") + error.description + QLatin1Char('.');
}

// The log line and the disabled Process button that every report starts with; startRun
// enables the button again when the run returns.
void logError(Program &program, const QString &tag, const ReportedError &error) {
    statuslog::append(program, kCrLf + tag + numberAndDescription(error));
    program.frmControl->Command5->setEnabled(false);
}

void logAborted(Program &program) {
    statuslog::append(program, kCrLf + QStringLiteral("Processing ABORTED."));
}

} // namespace

void reportCalibrationError(Program &program, const ReportedError &error) {
    logError(program, QStringLiteral("Err1: "), error);
    QString text = QStringLiteral("Unable to calibrate - error #") + numberAndDescription(error);
    // The calibration-frame advice is added only for the engine's calibration error number.
    if (error.number == engine::err::Calibration)
        text += QStringLiteral(
            "There is a problem with one or more of the calibration frames, or there may be incorrect "
            "calibration frames set. You may have calibration frames that are the wrong size or bin mode, "
            "or there may be some other incompatability. Double-click the calibration frames to view them "
            "in MaxIm, and to see statistical information about the frames.");
    // currentStep names what the run was doing when it failed.
    text += kCrLf + kCrLf + program.state.currentStep;
    program.dialogs.reportError(text);
    logAborted(program);
    // Reloading the group empties the log; the run's record of the failure stays shown.
    const QString record = statuslog::text(program);
    loadGroup(program);
    statuslog::set(program, record);
}

void reportCombineError(Program &program, const ReportedError &error, const QString &combineMask) {
    logError(program, QStringLiteral("Err2: "), error);
    // The pattern is quoted so the user can see which files the combine was looking for.
    program.dialogs.reportError(QStringLiteral("Error #") + numberAndDescription(error) + kCrLf + kCrLf +
                                QStringLiteral("Unable to combine. Filespec for combine:") + kCrLf + combineMask +
                                kCrLf + kCrLf + program.state.currentStep);
    statuslog::append(program, kCrLf + QStringLiteral("Combine ABORTED."));
}

void reportRunError(Program &program, const ReportedError &error) {
    logError(program, QStringLiteral("Err3: "), error);
    program.dialogs.reportError(QStringLiteral("Error #") + numberAndDescription(error) + kCrLf + kCrLf +
                                QStringLiteral("Processing step: ") + kCrLf + program.state.currentStep);
    logAborted(program);
}
