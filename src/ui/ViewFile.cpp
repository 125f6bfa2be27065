#include "ui/ViewFile.h"

#include "app/Program.h"
#include "engine/Document.h"
#include "engine/ObjectRegistry.h"
#include "app/EnginePath.h"
#include "app/ErrorReport.h"
#include "ui/ImageViewer.h"
#include "ui/MainWindow.h"

void viewFile(Program &program, const QString &path) {
    try {
        program.state.viewedDoc = program.engine.create<engine::Document>("MaxIm.Document");
        program.state.viewedDoc->OpenFile(enginePath(path));
        showInViewer(program.frmControl.get(), program.state.viewedDoc);
    } catch (...) {
        reportCurrentError(program, QStringLiteral("Opening the file ") + path + QStringLiteral(" for viewing."));
    }
}
