/*
 * Handles the input list's Info button, its double-click, Open and Delete, and opens the files
 * named on the command line. Info, double-click and Open share entryOrRefusal, which explains in a
 * message why no entry can be used. Delete needs the current row and a Yes to the question. Files
 * are shown through viewFile and headers through showFitsHeader.
 */
#include "app/MainWindowActions.h"

#include "forms/FitsHeaderWindow.h"
#include "forms/MainWindow.h"
#include "groups/FrameHeaders.h"
#include "state/ErrorReport.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/CurrentEntry.h"
#include "toolkit/Dialogs.h"
#include "viewer/FitsHeaderView.h"
#include "viewer/ViewFile.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

const QString kNoFilesInFolder = QStringLiteral("No files in this folder, can't do that!");
const QString kNoFileChosen = QStringLiteral("No file is chosen in the input list. Click a file, then try again.");

// The entry for Info and Open, or nothing after the message that says why there is none.
std::optional<int> entryOrRefusal(Program &program, const QString &emptyListMessage) {
    // The empty-list message comes from the caller, so each action can word it in its own way.
    // Which row counts is left to entryToUse, and when it gives none, the same "no file chosen"
    // message follows.
    const FileListBox &files = *program.frmControl->File2;
    if (files.count() == 0) {
        program.dialogs.inform(emptyListMessage);
        return std::nullopt;
    }
    const auto row = entryToUse(files);
    if (!row)
        program.dialogs.inform(kNoFileChosen);
    return row;
}

void removeFile(Program &program, const QString &path) {
    // Only an existing regular file is passed to removal; a path that has vanished since the list
    // was read, or a folder, is reported by its path instead.
    if (QFileInfo(path).isFile())
        removeFileOrReport(program, path);
    else
        program.dialogs.reportError(QStringLiteral("Cannot locate file to delete: ") + path);
}

} // namespace

void showInputFileHeader(Program &program, HeaderRequest request) {
    // The double-click gets a different message for an empty list than the Info button does.
    const QString emptyListMessage =
        request == HeaderRequest::InfoButton
            ? kNoFilesInFolder
            : QStringLiteral("No files in this folder! Cannot get information about files that don't exist. <g>");
    const auto row = entryOrRefusal(program, emptyListMessage);
    if (!row)
        return;
    const FileListBox &files = *program.frmControl->File2;
    // The header window is titled with the file's name before its header is shown.
    program.frmFITS->setWindowTitle(files.fileName(*row));
    showFitsHeader(program, files.filePath(*row));
}

void openInputFile(Program &program) {
    if (const auto row = entryOrRefusal(program, kNoFilesInFolder))
        viewFile(program, program.frmControl->File2->filePath(*row));
}

void openCommandLineFiles(Program &program, const QStringList &paths) {
    // Relative paths resolve against the working folder, and each file is opened in the order
    // given.
    for (const QString &path : paths)
        viewFile(program, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

void deleteInputFile(Program &program) {
    FileListBox &files = *program.frmControl->File2;
    if (files.count() == 0) {
        program.dialogs.inform(kNoFilesInFolder);
        return;
    }
    // Only the current entry may be deleted: a question must name the very file it removes.
    const int row = files.currentRow();
    if (row < 0) {
        program.dialogs.inform(QStringLiteral("No file is chosen in the input list. Click the file to delete, "
                                              "then press Del again."));
        return;
    }
    // The path is taken from the same row that the question names.
    const QString path = files.filePath(row);
    if (!program.dialogs.askYesNo(QStringLiteral("This will permanently delete the file ") + files.fileName(row) +
                                      QStringLiteral(". Are you sure you want to do this?"),
                                  MessageIcon::Critical))
        return;
    removeFile(program, path);
    // Refreshing removes the deleted file from the list, and the status log is reset to its
    // opening text.
    files.refresh();
    statuslog::set(program, QStringLiteral("Status messages appear here."));
}
