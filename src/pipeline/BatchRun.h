#pragma once

#include <QString>

class Program;

/// Values kept for the duration of one batch run.
struct BatchRunValues {
    int selectedCount = 0;  // selected input files when the run starts
    int imageNumber = 0;    // running number of the selected image in work, from 1
    QString saveName;       // output name of the image in work, without folder and prefix
    QString combineMask;    // folder and pattern the output-folder combine hands to the engine
};

/// Connects Process, Cancel, the start timer and the Tools command "Convert CCDSoft FITS
/// headers" of the main window.
void connectBatchRun(Program &program);

/// Process: asks when the input folder is also an output folder, refuses an output prefix
/// that would leave the output folder, then starts the one-shot timer.
void processClicked(Program &program);

/// The start timer fired: takes the run lock of the home folder (RunLock), switches the
/// buttons, runs reduceFile, restores them, and closes the main window when it was closed
/// during the run. False, after a message naming the lock, when another run holds the lock:
/// nothing ran.
bool startRun(Program &program);

/// Cancel: stops a pending start and asks the run to stop at its next check.
void cancelClicked(Program &program);

/// Stops a pending start and asks the run to stop at its next check; once it has stopped, the
/// status log is set to "Processing aborted.", after every piece of the step that was in work.
void stopRunAtNextCheck(Program &program);

/// The whole batch: calibration set-up, the loop over the selected input files, the stage
/// end. Every failure is reported in the log and a message box; none escapes.
void reduceFile(Program &program);
