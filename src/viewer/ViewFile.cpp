#include "viewer/ViewFile.h"

#include "engine/automation/Document.h"
#include "engine/automation/ObjectRegistry.h"
#include "forms/FitsHeaderWindow.h"
#include "forms/MainWindow.h"
#include "state/EnginePath.h"
#include "state/ErrorReport.h"
#include "state/Program.h"
#include "viewer/FitsHeaderView.h"
#include "viewer/ImageViewer.h"

void viewFile(Program &program, const QString &path) {
    try {
        program.state.viewedDoc = program.engine.create<engine::Document>("MaxIm.Document");
        program.state.viewedDoc->OpenFile(enginePath(path));
        showDocument(program, program.state.viewedDoc);
    } catch (...) {
        reportCurrentError(program, QStringLiteral("Opening the file ") + path + QStringLiteral(" for viewing."));
    }
}

void showDocument(Program &program, std::shared_ptr<engine::Document> document) {
    showInViewer(program.frmControl.get(), std::move(document), [&program](const QString &path) {
        program.frmFITS->setWindowTitle(path);
        showFitsHeader(program, path);
    });
}
