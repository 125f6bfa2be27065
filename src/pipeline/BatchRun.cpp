#include "pipeline/BatchRun.h"

#include "engine/core/MemoryPolicy.h"
#include "forms/MainWindow.h"
#include "pipeline/CcdSoftKeys.h"
#include "pipeline/OutputNames.h"
#include "pipeline/RunInputsLock.h"
#include "pipeline/RunLock.h"
#include "state/EngineCall.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kIdleLog = QStringLiteral("Status messages appear here.");
const QString kAbortedLog = QStringLiteral("Processing aborted.");

QString sameFolderWarning(const QString &outputKind) {
    return QStringLiteral("Warning: Input folder and ") + outputKind + QStringLiteral(" output folder are the same!") +
           kCrLf + kCrLf + QStringLiteral("Are you sure you want to do continue?");
}

} // namespace

void connectBatchRun(Program &program) {
    MainWindow &window = *program.frmControl;
    QObject::connect(window.Command5, &QPushButton::clicked, &window, [&program] { processClicked(program); });
    QObject::connect(window.Timer1, &QTimer::timeout, &window, [&program] { startRun(program); });
    QObject::connect(window.Command2, &QPushButton::clicked, &window, [&program] { cancelClicked(program); });
    QObject::connect(window.tool_convert_CCDSoft, &QAction::triggered, &window,
                     [&program] { convertCcdSoftFiles(program); });
}

void processClicked(Program &program) {
    // Choosing an input folder during a run enables Process again; a second run must not
    // start inside the first one.
    if (program.state.runInProgress)
        return;
    MainWindow &window = *program.frmControl;
    const QString prefixProblem = outputnames::prefixProblem(program.state.outputPrefix);
    if (!prefixProblem.isEmpty()) {
        program.dialogs.inform(prefixProblem);
        return;
    }
    bool proceed = true;
    if (window.Text1->text() == window.Text2->text())
        proceed = program.dialogs.askYesNo(sameFolderWarning(QStringLiteral("Calibration/Processing")),
                                           MessageIcon::Critical);
    if (window.txtCombineFolder->text() == window.Text2->text())
        proceed = program.dialogs.askYesNo(sameFolderWarning(QStringLiteral("Combined")), MessageIcon::Critical) &&
                  proceed;
    if (!proceed)
        return;
    statuslog::set(program, kIdleLog);
    window.Timer1->start();
}

bool startRun(Program &program) {
    MainWindow &window = *program.frmControl;
    window.Timer1->stop();
    RunLock runLock(program.state.homeFolder);
    if (!runLock.tryLock()) {
        program.dialogs.inform(runLock.busyMessage());
        return false;
    }
    // Cleared before the run's first yield: a Cancel or an agreed exit from then on stops it.
    program.state.cancelRequested = false;
    program.state.runInProgress = true;
    {
        const RunInputsLock lock(window);
        yieldToEvents();
        window.Command5->setEnabled(false);
        window.Command2->setEnabled(true);
        statuslog::set(program, kIdleLog);
        reduceFile(program);
    }
    engine::releaseFreedMemory(); // the run kept its frames' memory for reuse
    window.Command5->setEnabled(true);
    window.Command2->setEnabled(false);
    window.runProgress->hide();
    program.state.runInProgress = false;
    // Written once the run has stopped, so that no piece of the step in work follows it.
    if (program.state.abortLogOwed) {
        program.state.abortLogOwed = false;
        statuslog::set(program, kAbortedLog);
    }
    if (program.state.closeAfterRun) {
        program.state.closeAfterRun = false;
        window.close();
    }
    return true;
}

void cancelClicked(Program &program) {
    // A click during an engine call acts at the run's next yield, as it did when the call held
    // the window.
    afterEngineCall(program, [&program] {
        stopRunAtNextCheck(program);
        yieldToEvents();
        program.dialogs.inform(QStringLiteral(
            "Processing canceled. Some files may have been completed before processing was canceled. Please check "
            "the output folder to see which files were processed, and which were not."));
        // A run in its loop writes the abort line itself when it has stopped (startRun).
        if (!program.state.runInProgress) {
            program.state.abortLogOwed = false;
            statuslog::set(program, kAbortedLog);
        }
        yieldToEvents();
    });
}

void stopRunAtNextCheck(Program &program) {
    program.frmControl->Timer1->stop();
    program.state.cancelRequested = true;
    program.state.abortLogOwed = true;
}
