#pragma once

#include <QString>

class Program;

/// The align and combine stage that ends a run after its loop: the input-folder combine
/// (the selected input images as they are) and the output-folder combine (the files that
/// match `combineMask`, aligned), each optionally processed, stretched, saved into the
/// combine output folder and reopened. Ends with the input list refreshed and
/// "Processing completed.". Returns false when the run ended in the stage (a cancel, or a
/// failed CombineFiles, which it reports itself); any other failure is thrown to the run's
/// general report.
bool runCombineStage(Program &program, const QString &combineMask);
