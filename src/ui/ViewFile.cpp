/*
 * Opens an image file into a new engine document, kept as the program's viewedDoc, and shows it in
 * the image viewer under the control window. viewFile creates and opens the document, then passes
 * it to showDocument; any exception on the way is caught and reported with the path.
 */
#include "ui/ViewFile.h"

#include "app/EnginePath.h"
#include "app/ErrorReport.h"
#include "app/Program.h"
#include "engine/Document.h"
#include "engine/ObjectRegistry.h"
#include "groups/FrameHeaders.h"
#include "ui/FitsHeaderWindow.h"
#include "ui/ImageViewer.h"
#include "ui/MainWindow.h"

void viewFile(Program &program, const QString &path) {
    try {
        // The assignment replaces the previous viewedDoc before the file is opened, so after a
        // failed open viewedDoc holds the new, unopened document.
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
