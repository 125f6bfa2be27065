#pragma once

class Program;

/// The Done button of the processing options window: checks the entries in a fixed order
/// and puts a default back into each invalid one. With every entry valid the processing
/// options are saved and the window hides; otherwise a message says that defaults were set
/// and the window stays. The options summary is rebuilt in both cases. True when saved.
bool processingDone(Program &program);

/// Runs processingDone when the window's Done button is pressed.
void connectProcessingDone(Program &program);
