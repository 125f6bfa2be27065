#include "viewer/ViewFile.h"

#include "engine/automation/Application.h"
#include "engine/automation/Document.h"
#include "engine/automation/ObjectRegistry.h"
#include "forms/FitsHeaderWindow.h"
#include "forms/MainWindow.h"
#include "state/EnginePath.h"
#include "state/ErrorReport.h"
#include "state/Program.h"
#include "viewer/FitsHeaderView.h"
#include "viewer/ImageViewer.h"
#include "viewer/WindowPlacement.h"

#include <QPlainTextEdit>
#include <QScreen>

void viewFile(Program &program, const QString &path) {
    try {
        program.state.viewedDoc = program.engine.create<engine::Document>("MaxIm.Document");
        // A combine takes every open document: what the user opens to look at, even while a
        // run opens its images, must never be stacked with them.
        if (program.state.maximApp)
            program.state.maximApp->Documents().release(*program.state.viewedDoc);
        program.state.viewedDoc->OpenFile(enginePath(path));
        showDocument(program, program.state.viewedDoc);
    } catch (...) {
        reportCurrentError(program, QStringLiteral("Opening the file ") + path + QStringLiteral(" for viewing."));
    }
}

namespace {

// Cards of a typical camera header, with the calibration's and the program's own.
constexpr int kTypicalHeaderCards = 48;

// The header window beside its viewer, tall enough for a typical header.
void placeBeside(FitsHeaderWindow &header, const QWidget &viewer) {
    const QSize frame = header.frameGeometry().size() - header.size();
    const int chrome = header.height() - header.Text1->viewport()->height();
    const QSize wanted(header.frameGeometry().width(),
                       frame.height() + chrome + kTypicalHeaderCards * header.Text1->fontMetrics().lineSpacing());
    const QRect placed = windowplacement::beside(wanted, viewer.frameGeometry(), viewer.screen()->availableGeometry());
    header.resize(placed.size() - frame);
    header.move(placed.topLeft());
}

} // namespace

void showDocument(Program &program, std::shared_ptr<engine::Document> document) {
    showInViewer(program.frmControl.get(), std::move(document), [&program](const QString &path, QWidget &viewer) {
        program.frmFITS->setWindowTitle(path);
        placeBeside(*program.frmFITS, viewer);
        showFitsHeader(program, path);
    });
}
