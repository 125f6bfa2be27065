/*
 * The command turns a master dark chosen by the user into a bad-pixel map. The map's name comes
 * from the processing window's map list, and an existing map is replaced only with the user's
 * consent. The dark is then opened in an engine document, and the engine writes the map into the
 * maps folder. On success the user is told the hot-pixel count and which map to select. Any
 * failure after the dialogs is passed to the error report, with the map and the dark named.
 */
#include "processing/BadPixelMapCommand.h"

#include "engine/automation/Document.h"
#include "engine/automation/ObjectRegistry.h"
#include "engine/processing/BadPixelMap.h"
#include "forms/ProcessingWindow.h"
#include "state/EnginePath.h"
#include "state/ErrorReport.h"
#include "state/Program.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileListBox.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

QString mapFolder(const Program &program) {
    return program.state.homeFolder + QStringLiteral("maps") + QDir::separator();
}

void makeBadPixelMapFromDark(Program &program) {
    OpenFilesRequest request;
    request.title = QStringLiteral("Choose the master dark to map hot pixels from");
    request.startFolder = program.state.homeFolder;
    request.filters = {QStringLiteral("FIT Files (*.fit *.fts *.fits)"), QStringLiteral("All Files (*.*)")};
    const auto chosen = program.dialogs.openFiles(request);
    // A cancelled dialog and an empty choice both end the command without a message, and only the
    // first chosen file is used.
    if (!chosen || chosen->isEmpty())
        return;
    const QString dark = chosen->first();

    const QString selected = program.frmProcess->Combo1->currentText();
    // Example: with "None" selected the map is written as Map1.map, and with a map named Dome
    // selected it is written as Dome.map, replacing it after confirmation.
    const QString name = selected == QLatin1String("None") ? QStringLiteral("Map1") : selected;
    const QString path = mapFolder(program) + name + QStringLiteral(".map");
    if (QFileInfo::exists(path) &&
        !program.dialogs.askYesNo(QStringLiteral("The bad-pixel map ") + path +
                                      QStringLiteral(" exists. Do you want to replace it?"),
                                  MessageIcon::Question))
        return;
    try {
        const auto document = program.engine.create<engine::Document>("MaxIm.Document");
        document->OpenFile(enginePath(dark));
        // The folder is created just before writing, so the first map can be written even when the
        // maps folder does not exist yet.
        QDir().mkpath(mapFolder(program));
        const int count = engine::writeBadPixelMapFromDark(document->imageArray(), enginePath(path));
        program.dialogs.inform(QString::number(count) + QStringLiteral(" hot pixels of ") + dark +
                               QStringLiteral(" were written to ") + path + QStringLiteral(". Choose \"") + name +
                               QStringLiteral("\" as the bad-pixel map in the processing options to repair them."));
    } catch (...) {
        reportCurrentError(program, QStringLiteral("Making the bad-pixel map ") + path + QStringLiteral(" from ") + dark +
                                        QLatin1Char('.'));
    }
}
