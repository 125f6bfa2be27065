#include "app/HeadlessRun.h"

#include "app/CommandLine.h"
#include "app/MainWindowActions.h"
#include "app/Startup.h"
#include "engine/automation/FrameTable.h"
#include "engine/core/AutomationError.h"
#include "forms/AlignCombineWindow.h"
#include "forms/MainWindow.h"
#include "groups/GroupManagement.h"
#include "pipeline/BatchRun.h"
#include "pipeline/FrameReport.h"
#include "state/EnginePath.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/ConsoleDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

void printProblem(const QString &text) {
    printText(stderr, QStringLiteral("morvane: ") + text + QLatin1Char('\n'));
}

/// Prints the status log as it grows: what was appended, or the whole new text on a line of
/// its own when the log was set afresh.
class LogEcho {
public:
    LogEcho(Program &program, std::FILE *out) : program_(program), out_(out), shown_(statuslog::text(program)) {
        QPlainTextEdit *box = program.frmControl->txtStatusMsgs;
        connection_ = QObject::connect(box, &QPlainTextEdit::textChanged, box, [this] { update(); });
    }
    ~LogEcho() {
        QObject::disconnect(connection_);
        if (lineOpen_)
            printText(out_, QStringLiteral("\n"));
    }
    LogEcho(const LogEcho &) = delete;
    LogEcho &operator=(const LogEcho &) = delete;

private:
    void update() {
        const QString text = statuslog::text(program_);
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
    for (int row = 0; row < groups.count(); ++row) {
        if (groups.fileName(row) != fileName)
            continue;
        if (groups.currentRow() != row)
            groups.setCurrentRow(row);
        else
            selectGroup(program);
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
    const QFileInfo info(folder);
    if (!info.isDir())
        return std::nullopt;
    return QDir::toNativeSeparators(info.absoluteFilePath());
}

// The frames the run's combines left out, one line each, from the tables they wrote.
void printFramesLeftOut(const Program &program) {
    for (const QString &table : program.state.frameTables) {
        try {
            for (const engine::FrameRow &row : engine::readFrameTable(enginePath(table)))
                if (!row.used)
                    printProblem(framereport::leftOutLine(row));
        } catch (const engine::AutomationError &error) {
            printProblem(QString::fromStdString(error.description()));
        }
    }
}

QString applyOverrides(Program &program, const CommandLine &options) {
    if (options.group) {
        if (const QString problem = selectGroupNamed(program, *options.group); !problem.isEmpty())
            return problem;
    }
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
        if (!folder)
            return QStringLiteral("The folder ") + *override.folder + QStringLiteral(" (") +
                   QLatin1String(override.option) + QStringLiteral(") does not exist.");
        override.use(program, *folder);
    }
    if (options.prefix)
        program.frmControl->txtOutputPrefix->setText(*options.prefix);
    AlignCombineWindow &combine = *program.frmAlignCombine;
    if (options.keepBest) {
        combine.chkKeepBest->setChecked(true);
        combine.txtKeepBest->setText(numbers::toText(*options.keepBest));
    }
    if (options.weighting)
        combine.cboWeight->setCurrentIndex(*options.weighting);
    return QString();
}

} // namespace

int runWithoutWindow(Program &program, ConsoleDialogs &dialogs, const CommandLine &options, std::FILE *out) {
    if (!startProgram(program))
        return exitcode::kAborted;
    const LogEcho echo(program, out);
    if (const QString problem = applyOverrides(program, options); !problem.isEmpty()) {
        printProblem(problem);
        return exitcode::kRefused;
    }

    const int declinedBefore = dialogs.declinedQuestions();
    dialogs.setQuestionsConfirmed(options.confirmQuestions);
    processClicked(program);
    dialogs.setQuestionsConfirmed(false);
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
    printFramesLeftOut(program);
    return statuslog::text(program).endsWith(QStringLiteral("Processing completed.")) ? exitcode::kCompleted
                                                                                      : exitcode::kAborted;
}

int listGroups(Program &program, std::FILE *out) {
    program.state.homeFolder = program.folders.home;
    FileListBox &groups = *program.frmControl->File1;
    groups.setPath(program.state.homeFolder);
    for (int row = 0; row < groups.count(); ++row) {
        const QString name = QFileInfo(groups.fileName(row)).completeBaseName();
        printText(out, name + QLatin1Char('\t') + mastersStatusText(program, name) + QLatin1Char('\n'));
    }
    return exitcode::kCompleted;
}
