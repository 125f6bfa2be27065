#pragma once

class Program;

/// The stage switches of the main window's Options menu, read at the moment a step needs
/// them: a switch ticked during a yield applies from the next read on.
namespace stages {

bool calibrationDisabled(const Program &program);     // "Disable calibration"
bool processingDisabled(const Program &program);      // "Disable processing options"
bool processingAfterCombine(const Program &program);  // "Apply processing after combine"
/// "Disable align/combine" or "Disable combine": neither combine runs.
bool combiningDisabled(const Program &program);

/// Processing is applied to each image in the loop (neither deferred nor disabled).
bool processingInLoop(const Program &program);
/// The loop saves the image: it is processed now or calibration is active.
bool imageToBeSaved(const Program &program);
/// Calibration and processing both disabled: the loop opens no image.
bool imagesLeftUnopened(const Program &program);

} // namespace stages
