#pragma once

#include "state/CurrentError.h"

class Program;

/// A failed Calibrate: "Err1: " in the log, the message box (with the calibration-frame
/// advice for 65535), "Processing ABORTED.", and the active group reloaded. The run ends.
void reportCalibrationError(Program &program, const ReportedError &error);

/// A failed CombineFiles: "Err2: " in the log, the message box quoting the combine pattern
/// and currentStep, "Combine ABORTED.". The run ends.
void reportCombineError(Program &program, const ReportedError &error, const QString &combineMask);

/// Any other failure of a run: "Err3: " in the log, the message box quoting currentStep,
/// "Processing ABORTED.". The run ends.
void reportRunError(Program &program, const ReportedError &error);
