#pragma once

#include <QString>

class Program;

/// The main window's summary of what the next batch run will do: lines that say a stage is
/// off first, then the processing steps, the after-combine note and the two method lines.
/// Every line ends with CR LF.
QString optionsSummary(const Program &program);

/// Replaces the text of txtListOptions by optionsSummary. Changes nothing else.
void listOptions(Program &program);

/// The summary's text colour: grey while processing options are disabled, black otherwise.
void showSummaryGreyed(Program &program, bool greyed);
