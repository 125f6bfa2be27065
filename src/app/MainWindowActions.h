#pragma once

#include <QString>
#include <QStringList>

class Program;

/// Connects the main window's own actions: the folder choosers and their Shift rule, the
/// input file actions, the output prefix, the option windows and the stage switches.
/// (All, None and Exit are the window's own; the groups and the batch run connect theirs.)
void connectMainWindow(Program &program);

/// The three folder choosers. Each reads and clears startInInputFolder before its dialog
/// opens; a cancel changes nothing.
void chooseInputFolder(Program &program);
void chooseOutputFolder(Program &program);
void chooseCombineFolder(Program &program);
/// What the choosers do with a chosen folder (the separator is added when missing). The
/// input folder lists and selects its files, and also becomes the output and combine
/// folders where those are empty.
void useInputFolder(Program &program, const QString &folder);
void useOutputFolder(Program &program, const QString &folder);
void useCombineFolder(Program &program, const QString &folder);

/// How the header display was asked for: its empty-list message differs.
enum class HeaderRequest { InfoButton, DoubleClick };

/// Info and double-click in the input list: the current file's header in the viewer,
/// captioned with the file's name.
void showInputFileHeader(Program &program, HeaderRequest request);
/// Open: the current input file in a new document, shown in the image viewer.
void openInputFile(Program &program);
/// The files named on the command line (as "Open with" passes them), after start-up: each
/// in a document and image viewer of its own, a relative path taken from the current
/// folder. A file that does not open is reported with its path; the others still open.
void openCommandLineFiles(Program &program, const QStringList &paths);
/// Del: the current input file deleted after confirmation.
void deleteInputFile(Program &program);

/// outputPrefix from the prefix text: two or more characters and "_", else nothing.
void applyOutputPrefixRule(Program &program);

/// Tools > "Frame quality...": the last frame table the run wrote, in the Frame quality window;
/// when the run wrote none, a table chosen in a file dialog (an earlier night's).
void openFrameQuality(Program &program);
