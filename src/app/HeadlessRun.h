#pragma once

#include <cstdio>

class ConsoleDialogs;
class Program;
struct CommandLine;

/// Exit codes of the program run from the command line.
namespace exitcode {
inline constexpr int kCompleted = 0;  // the status log ends with "Processing completed."
inline constexpr int kAborted = 1;    // the run (or the start-up) ended any other way
inline constexpr int kRefused = 2;    // bad arguments, a missing group or folder, an unconfirmed question
inline constexpr int kBusy = 3;       // another batch run holds the run lock
inline constexpr int kSkipped = 4;    // completed, but some images matched no calibration group
} // namespace exitcode

/// --run: the start-up as at launch, then the command line's overrides (group, folders,
/// prefix) on the controls, for this run only, then the batch exactly as Process starts it:
/// processClicked's checks (the same-folders questions answered Yes only with --yes), then
/// startRun. The status log is printed to `out` as it grows; problems go to standard error.
/// Returns one of the exit codes above.
int runWithoutWindow(Program &program, ConsoleDialogs &dialogs, const CommandLine &options,
                     std::FILE *out = stdout);

/// --list-groups: one line per group file of the home folder, in the group list's order:
/// the group's name, a tab, and which masters exist, as the Properties label says it.
int listGroups(Program &program, std::FILE *out = stdout);
