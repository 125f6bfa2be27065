/*
 * Carries out --run and --list-groups without a window, by driving the same window objects that
 * the GUI uses. runWithoutWindow starts the program and attaches a LogEcho that copies the status
 * log to the output stream. It then writes the command line's overrides onto the controls, runs
 * processClicked and startRun as Process does, and turns the final log text into an exit code.
 * Problems are printed on standard error behind the program's prefix. listGroups points the group
 * list at the home folder and prints one line for each entry.
 */
#include "app/HeadlessRun.h"

#include "app/CommandLine.h"
#include "app/MainWindowActions.h"
#include "app/Startup.h"
#include "forms/AlignCombineWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "groups/GroupManagement.h"
#include "pipeline/BatchRun.h"
#include "pipeline/MatchedCalibration.h"
#include "processing/RejectionChoice.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/ConsoleDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

namespace {

void printProblem(const QString &text) {
    printText(stderr, QStringLiteral("morvane: ") + text + QLatin1Char('\n'));
}

/// Prints the status log as it grows: what was appended, or the whole new text on a line of
/// its own when the log was set afresh.
class LogEcho {
public:
    // shown_ starts as the log's current text, so messages already in the log before the echo
    // begins are not printed again.
    LogEcho(Program &program, std::FILE *out) : program_(program), out_(out), shown_(statuslog::text(program)) {
        QPlainTextEdit *box = program.frmControl->txtStatusMsgs;
        connection_ = QObject::connect(box, &QPlainTextEdit::textChanged, box, [this] { update(); });
    }
    ~LogEcho() {
        // Disconnecting stops the lambda, which captures this, from being called after the echo is
        // gone; an open line is closed so that later output starts on a fresh line.
        QObject::disconnect(connection_);
        if (lineOpen_)
            printText(out_, QStringLiteral("\n"));
    }
    LogEcho(const LogEcho &) = delete;
    LogEcho &operator=(const LogEcho &) = delete;

    /// Ends the log's last line, so that what follows on another stream starts a line.
    void endLine() {
        if (lineOpen_)
            print(QStringLiteral("\n"));
    }

private:
    void update() {
        const QString text = statuslog::text(program_);
        // When the log only grew, just the new tail is printed: with "A\n" shown and "A\nB" now in
        // the log, "B" is printed and the line stays open. When the log was replaced, the open
        // line is ended and the whole text is printed.
        if (text.startsWith(shown_)) {
            print(text.mid(shown_.size()));
        } else {
            if (lineOpen_)
                print(QStringLiteral("\n"));
            print(text);
        }
        shown_ = text;
    }

    void print(const QString &piece) {
        if (piece.isEmpty())
            return;
        printText(out_, piece);
        // This records whether the stream's last line still lacks its newline, which endLine and
        // the destructor rely on.
        lineOpen_ = !piece.endsWith(QLatin1Char('\n'));
    }

    Program &program_;
    std::FILE *out_;
    QString shown_;
    bool lineOpen_ = false;
    QMetaObject::Connection connection_;
};

// Selecting the entry loads the group, as a click in the group list does.
QString selectGroupNamed(Program &program, const QString &name) {
    FileListBox &groups = *program.frmControl->File1;
    const QString fileName = name + QStringLiteral(".dat");
    // The match is on the exact file name NAME.dat in the group list's order; the first match
    // wins.
    for (int row = 0; row < groups.count(); ++row) {
        if (groups.fileName(row) != fileName)
            continue;
        // An entry that is already current is loaded by calling selectGroup directly, because
        // selecting it again would not change the selection.
        if (groups.currentRow() != row)
            groups.setCurrentRow(row);
        else
            selectGroup(program);
        // Success is judged by the active group afterwards, so a file that exists but does not
        // load gives its own message.
        if (program.state.activeGroup != name)
            return QStringLiteral("The calibration group ") + name + QStringLiteral(" could not be loaded from ") +
                   program.state.homeFolder + fileName + QLatin1Char('.');
        return QString();
    }
    return QStringLiteral("No calibration group ") + name + QStringLiteral(": there is no file ") +
           program.state.homeFolder + fileName + QLatin1Char('.');
}

// Relative folders are taken from the working folder, as a shell user expects.
std::optional<QString> existingFolder(const QString &folder) {
    // A missing path or a path to a plain file gives nothing. A relative path resolves against the
    // working folder and comes back absolute with native separators.
    const QFileInfo info(folder);
    if (!info.isDir())
        return std::nullopt;
    return QDir::toNativeSeparators(info.absoluteFilePath());
}

QString applyOverrides(Program &program, const CommandLine &options) {
    if (options.matchGroups) {
        // With --match-groups, a --group value only produces a warning, and the run goes on.
        program.frmControl->options_match_groups->setChecked(true);
        if (options.group)
            printProblem(QStringLiteral("--group ") + *options.group +
                         QStringLiteral(" is ignored: with --match-groups each image takes the group its header "
                                        "calls for."));
    } else if (options.group) {
        // A group that cannot be loaded refuses the run before any folder has been changed.
        if (const QString problem = selectGroupNamed(program, *options.group); !problem.isEmpty())
            return problem;
    }
    // Each entry pairs an optional folder with its option's name, which is used in the refusal,
    // and the function that applies it.
    struct FolderOverride {
        const std::optional<QString> &folder;
        const char *option;
        void (*use)(Program &, const QString &);
    };
    // The input folder comes first: it fills the other two where they are empty.
    const FolderOverride folders[] = {{options.inputFolder, "--input", useInputFolder},
                                      {options.outputFolder, "--output", useOutputFolder},
                                      {options.combineFolder, "--combine-output", useCombineFolder}};
    for (const FolderOverride &override : folders) {
        if (!override.folder)
            continue;
        const auto folder = existingFolder(*override.folder);
        // The first folder that does not exist refuses the run, but folders earlier in the table
        // have already been applied to the controls.
        if (!folder)
            return QStringLiteral("The folder ") + *override.folder + QStringLiteral(" (") +
                   QLatin1String(override.option) + QStringLiteral(") does not exist.");
        override.use(program, *folder);
    }
    if (options.prefix)
        program.frmControl->txtOutputPrefix->setText(*options.prefix);
    AlignCombineWindow &alignCombine = *program.frmAlignCombine;
    if (options.keepBest) {
        alignCombine.chkKeepBest->setChecked(true);
        alignCombine.txtKeepBest->setText(numbers::toText(*options.keepBest));
    }
    // The weighting number is the combo box index as it stands: 0 to 3 in the box's order.
    if (options.weighting)
        alignCombine.cboWeight->setCurrentIndex(*options.weighting);
    if (options.combineMethod)
        rejection::chooseByName(alignCombine, *options.combineMethod);
    ProcessingWindow &process = *program.frmProcess;
    if (options.debayerMethod) {
        // "off" only unticks debayering and leaves the chosen method alone; any other value
        // selects the entry with that caption.
        const bool debayer = *options.debayerMethod != QLatin1String("off");
        process.chkDebayer->setChecked(debayer);
        if (debayer)
            process.cboDebayerMethod->setCurrentText(*options.debayerMethod);
    }
    if (options.bayerPattern)
        process.cboBayerPattern->setCurrentText(*options.bayerPattern);
    if (options.kappas) {
        alignCombine.txtKappaLow->setText(numbers::toText(options.kappas->first));
        alignCombine.txtKappaHigh->setText(numbers::toText(options.kappas->second));
    }
    // The window's Done would refuse them; so does a run that would stack with them.
    if (alignCombine.Option4->isChecked())
        if (const QString problem = rejection::entriesProblem(alignCombine); !problem.isEmpty())
            return problem;
    return QString();
}

} // namespace

int runWithoutWindow(Program &program, ConsoleDialogs &dialogs, const CommandLine &options, std::FILE *out) {
    // A start-up that fails ends the call before any echo or override.
    if (!startProgram(program))
        return exitcode::kAborted;
    LogEcho echo(program, out);
    if (const QString problem = applyOverrides(program, options); !problem.isEmpty()) {
        printProblem(problem);
        return exitcode::kRefused;
    }

    // Comparing the declined-question count before and after processClicked shows whether this
    // run's own question was answered No, and that decides which message is printed.
    const int declinedBefore = dialogs.declinedQuestions();
    // Questions are confirmed only around processClicked, so no later question is answered Yes
    // without the user.
    dialogs.setQuestionsConfirmed(options.confirmQuestions);
    processClicked(program);
    dialogs.setQuestionsConfirmed(false);
    // A Timer1 that is not running is the sign that processClicked did not start the batch.
    if (!program.frmControl->Timer1->isActive()) {
        printProblem(dialogs.declinedQuestions() > declinedBefore
                         ? QStringLiteral("The run did not start: an output folder is the input folder; give --yes "
                                          "to run anyway.")
                         : QStringLiteral("The run did not start."));
        return exitcode::kRefused;
    }
    // The window waits a second here so that it repaints; without one there is nothing to wait for.
    if (!startRun(program))
        return exitcode::kBusy;
    const QString log = statuslog::text(program);
    const int skipped = program.state.imagesSkipped;
    int code = exitcode::kAborted;
    // Only exact endings count. A log ending in "Processing completed." gives kCompleted, and one
    // ending in "Processing completed. " followed by skippedSummary(3), with 3 images skipped,
    // gives kSkipped; every other ending keeps kAborted.
    if (log.endsWith(QStringLiteral("Processing completed.")))
        code = exitcode::kCompleted;
    else if (skipped > 0 && log.endsWith(QStringLiteral("Processing completed. ") + skippedSummary(skipped)))
        code = exitcode::kSkipped;
    // Completed, but a stack holds fewer frames than were asked for: the last lines say so.
    if (const QStringList &leftOut = program.state.framesLeftOut; code != exitcode::kAborted && !leftOut.isEmpty()) {
        // The log's open line is ended first, so the warning on standard error starts on a line of
        // its own. The exit code stays as it is.
        echo.endLine();
        // One frame reads "1 frame was", and three read "3 frames were", followed by the frames
        // joined with "; ".
        printProblem(QStringLiteral("completed, but %1 %2 left out of the combine: ")
                         .arg(leftOut.size())
                         .arg(leftOut.size() == 1 ? QStringLiteral("frame was") : QStringLiteral("frames were")) +
                     leftOut.join(QStringLiteral("; ")));
    }
    return code;
}

int listGroups(Program &program, std::FILE *out) {
    // Only the home folder is set here; the full start-up is not run.
    program.state.homeFolder = program.folders.home;
    FileListBox &groups = *program.frmControl->File1;
    groups.setPath(program.state.homeFolder);
    for (int row = 0; row < groups.count(); ++row) {
        // completeBaseName drops only the last suffix, so "Dark.v2.dat" is listed as "Dark.v2".
        const QString name = QFileInfo(groups.fileName(row)).completeBaseName();
        printText(out, name + QLatin1Char('\t') + mastersStatusText(program, name) + QLatin1Char('\n'));
    }
    // An empty home folder prints nothing and still returns kCompleted.
    return exitcode::kCompleted;
}
