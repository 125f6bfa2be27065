/*
 * Copies the exposure and temperature header values found under "EXPOSURE" and "TEMPERAT" into
 * "EXPTIME" and "CCD-TEMP". This is done for one open document during a batch run, and for every
 * selected input file from a menu command. The per-document version wraps each engine call on its
 * own, so one failing read or write does not prevent the others. The file command opens each
 * selected file afresh, skips files without "EXPOSURE" and files whose pixels would change in a
 * 16-bit save, saves the rest over the original path, and counts the files checked and changed.
 * Both use the same two source key names.
 */
#include "pipeline/CcdSoftKeys.h"

#include "engine/automation/Document.h"
#include "engine/automation/ObjectRegistry.h"
#include "engine/fits/FitsFile.h"
#include "forms/MainWindow.h"
#include "state/CurrentError.h"
#include "state/EnginePath.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"

#include <functional>

namespace {

const std::string kExposure = "EXPOSURE";
const std::string kTemperature = "TEMPERAT";

// Builds the message shared by every file the command leaves untouched: the path, the reason, then
// a note that the command continues.
QString leftUnchanged(const QString &path, const QString &reason) {
    return QStringLiteral("Cannot convert the CCDSoft keywords of ") + path + QLatin1Char(':') + kCrLf + reason + kCrLf +
           kCrLf + QStringLiteral("This file is left unchanged; the command goes on with the next selected file.");
}

} // namespace

// The error message shows both values as read so far, so a failure in a later call also shows what
// the earlier reads returned.
void convertCcdSoftKeys(Program &program, engine::Document &document) {
    engine::FitsValue exposure;
    engine::FitsValue temperature;
    // Each call stands on its own: a failure is reported and the next call is still made.
    const auto attempt = [&](const std::function<void()> &call) {
        try {
            call();
        } catch (...) {
            const ReportedError error = currentError();
            program.dialogs.reportError(QStringLiteral("Tried to convert CCDSoft keywords (") +
                                        QString::fromStdString(engine::toText(exposure)) + QLatin1Char(',') +
                                        QString::fromStdString(engine::toText(temperature)) +
                                        QStringLiteral("), but this caused an error:") + kCrLf +
                                        QStringLiteral("Error #") + QString::number(error.number) +
                                        QStringLiteral(": ") + error.description + QLatin1Char('.') + kCrLf + kCrLf);
        }
    };
    attempt([&] { exposure = document.GetFITSKey(kExposure); });
    attempt([&] { temperature = document.GetFITSKey(kTemperature); });
    // Without an exposure value nothing is written.
    if (engine::isBlank(exposure))
        return;
    attempt([&] { document.SetFITSKey("EXPTIME", exposure); });
    attempt([&] { document.SetFITSKey("CCD-TEMP", temperature); });
}

// With nothing selected the command returns at once, without asking anything or writing a log
// line.
void convertCcdSoftFiles(Program &program) {
    FileListBox &files = *program.frmControl->File2;
    const int selected = files.selectedCount();
    if (selected == 0)
        return;
    // The command rewrites input files in place: the user agrees first.
    if (!program.dialogs.askYesNo(
            QStringLiteral("Rewrite the headers of ") + QString::number(selected) +
                (selected == 1 ? QStringLiteral(" selected file?") : QStringLiteral(" selected files?")),
            MessageIcon::Question))
        return;
    // checked counts files that opened; changed counts files saved. For example, with three
    // selected files where the first fails to open, the second lacks "EXPOSURE" and the third is
    // converted, the log reads "2 files checked, 1 changed."
    int checked = 0, changed = 0;
    for (int i = 0; i < files.count(); ++i) {
        if (!files.isSelected(i))
            continue;
        const QString path = files.filePath(i);
        try {
            const auto document = program.engine.create<engine::Document>("MaxIm.Document");
            const std::string file = enginePath(path);
            document->OpenFile(file);
            ++checked;
            const engine::FitsValue exposure = document->GetFITSKey(kExposure);
            const engine::FitsValue temperature = document->GetFITSKey(kTemperature);
            // This continue leaves the try block, so the document for this file is released before
            // the next one opens.
            if (engine::isBlank(exposure))
                continue;
            // The pixel check comes before any key is set, so a refused file is never modified.
            if (!engine::survivesSixteenBitSave(document->imageArray())) {
                program.dialogs.message(
                    {leftUnchanged(path, QStringLiteral("Its pixel values are not all whole numbers "
                                                        "from 0 to 65535, so rewriting it as a "
                                                        "16-bit file would change them.")),
                     kProgramTitle, MessageButtons::Ok, MessageIcon::Warning});
                continue;
            }
            document->SetFITSKey("EXPTIME", exposure);
            document->SetFITSKey("CCD-TEMP", temperature);
            document->SaveFile(file, 3, false, 1);
            ++changed;
        } catch (...) {
            const ReportedError error = currentError();
            program.dialogs.reportError(leftUnchanged(path, QStringLiteral("Error #") + QString::number(error.number) +
                                                                QStringLiteral(": ") + error.description +
                                                                QLatin1Char('.')));
        }
    }
    // A line of its own.
    const QString log = statuslog::text(program);
    // For example, a log ending in "Processing completed." gets a CRLF first, while an empty log
    // or one already ending in CRLF gets none.
    const QString lineBreak = log.isEmpty() || log.endsWith(kCrLf) ? QString() : kCrLf;
    statuslog::append(program,
                      lineBreak + QStringLiteral("CCDSoft header conversion: ") + QString::number(checked) +
                          (checked == 1 ? QStringLiteral(" file checked, ") : QStringLiteral(" files checked, ")) +
                          QString::number(changed) + QStringLiteral(" changed."));
}
