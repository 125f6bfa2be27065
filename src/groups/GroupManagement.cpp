/*
 * Wires the main window's group list and its Properties, New Group and Delete Group controls to
 * actions on calibration groups. A selection change loads the group file into the editor through
 * loadGroup and turns any failure into a report instead of letting it escape. Properties and New
 * Group place the editor beside the main window and show it modal: Properties first refreshes the
 * masters' status line, and New Group first clears the editor. Delete Group removes the selected
 * file and then its masters, refreshes the list, and clears the editor once no group remains. The
 * steps share ProgramState's activeGroup and homeFolder.
 */
#include "groups/GroupManagement.h"

#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "groups/FrameKind.h"
#include "groups/GroupEditorClearing.h"
#include "groups/GroupFile.h"
#include "state/ErrorReport.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Twips.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace {

// This text replaces whatever the status log held. It is written when New Group opens the editor,
// and before and after a deletion.
const QString kIdleLog = QStringLiteral("Status messages appear here.");

// The editor opens 500 twips right of and below the main window's top left corner.
void placeEditor(Program &program) {
    // The same offset goes to both axes, so the editor sits diagonally below and to the right of
    // the main window's outer frame corner, title bar included (frameGeometry).
    const int offset = twips::toPixels(500);
    program.frmDetails->move(program.frmControl->frameGeometry().topLeft() + QPoint(offset, offset));
}

// Scans from the top, so in a multi-selection the topmost selected row wins. The result is nullopt
// when nothing is selected, even if the list has a current row.
std::optional<int> selectedRow(const FileListBox &groups) {
    for (int row = 0; row < groups.count(); ++row) {
        if (groups.isSelected(row))
            return row;
    }
    return std::nullopt;
}

// Files that are not there are skipped without a word; a refused deletion is reported.
bool removeIfPresent(Program &program, const QString &path) {
    // True when the path is not a regular file, because there is nothing to do, or when its
    // removal succeeded. removeFileOrReport is only reached for an existing file, and deleteGroup
    // uses the result for the group file to decide whether the masters go too.
    return !QFileInfo(path).isFile() || removeFileOrReport(program, path);
}

} // namespace

// Each lambda captures program by reference, so Program must outlive these connections. The window
// is each connection's context object, so the connections end when the window is destroyed.
void connectGroupManagement(Program &program) {
    MainWindow &window = *program.frmControl;
    QObject::connect(window.File1, &QListWidget::currentRowChanged, &window, [&program] { selectGroup(program); });
    // A double-click is a press of Properties, which stays closed while no group is loaded.
    QObject::connect(window.File1, &QListWidget::itemDoubleClicked, &window, [&window] { window.Command3->click(); });
    QObject::connect(window.Command3, &QPushButton::clicked, &window, [&program] { showGroupProperties(program); });
    QObject::connect(window.Command8, &QPushButton::clicked, &window, [&program] { newGroup(program); });
    QObject::connect(window.file_new, &QAction::triggered, &window, [&program] { newGroup(program); });
    QObject::connect(window.Command9, &QPushButton::clicked, &window, [&program] { deleteGroup(program); });
}

void selectGroup(Program &program) {
    const FileListBox &groups = *program.frmControl->File1;
    // groupListLoading keeps start-up's own selection from reloading the group. An empty list, or
    // no current row (currentRowChanged reports -1 when the list is emptied), also leaves the
    // editor untouched.
    if (program.state.groupListLoading || groups.count() == 0 || groups.currentRow() < 0)
        return;
    // A group whose file cannot be read can still be deleted.
    program.frmControl->Command9->setEnabled(true);
    // catch (...) takes every failure, not only AutomationError. The message names the full path:
    // the home folder, then for example "Lum_-20_1x1_60.dat", then a full stop.
    try {
        loadGroup(program);
    } catch (...) {
        reportCurrentError(program, QStringLiteral("Loading the calibration group ") + program.state.homeFolder +
                                        groups.fileName(groups.currentRow()) + QLatin1Char('.'));
    }
}

// Each kind contributes its "created" or "no" wording depending on whether masterPath names an
// existing file. With only the bias and flat masters present the text reads "Masters: Bias -
// created; Dark - no; Flat - created."
QString mastersStatusText(const Program &program, const QString &group) {
    const auto piece = [&](FrameKind kind, const QString &created, const QString &missing) {
        return QFileInfo(masterPath(program, group, kind)).isFile() ? created : missing;
    };
    return piece(FrameKind::Bias, QStringLiteral("Masters: Bias - created; "), QStringLiteral("Masters: Bias - no; ")) +
           piece(FrameKind::Dark, QStringLiteral("Dark - created; "), QStringLiteral("Dark - no; ")) +
           piece(FrameKind::Flat, QStringLiteral("Flat - created."), QStringLiteral("Flat - no."));
}

void showGroupProperties(Program &program) {
    GroupEditorWindow &editor = *program.frmDetails;
    placeEditor(program);
    // The line describes the masters of activeGroup, the group last loaded, not of the row
    // currently highlighted in the list.
    editor.lblMasters->setText(mastersStatusText(program, program.state.activeGroup));
    // Adding or clearing frames of a kind ticks its box again.
    for (FrameKind kind : kFrameKinds)
        createMasterBox(editor, kind).setChecked(false);
    program.dialogs.showModal(editor);
}

void newGroup(Program &program) {
    statuslog::set(program, kIdleLog);
    placeEditor(program);
    clearAll(program);
    // The flag is set after clearAll and before the editor is shown, so it is already in place
    // while the editor is open.
    program.state.editorHoldsNewGroup = true;
    program.dialogs.showModal(*program.frmDetails);
}

void deleteGroup(Program &program) {
    MainWindow &window = *program.frmControl;
    FileListBox &groups = *window.File1;
    ProgramState &state = program.state;
    // The file to delete is chosen by the selection, not by the current row. With nothing
    // selected, the user is told and nothing is asked or changed.
    const auto row = selectedRow(groups);
    if (!row) {
        program.dialogs.inform(QStringLiteral("No calibration group is selected. Select the group to delete in the "
                                              "list, then press Delete Group again. Nothing was deleted."));
        return;
    }
    const QString fileName = groups.fileName(*row);
    statuslog::set(program, kIdleLog);
    if (!program.dialogs.askYesNo(QStringLiteral("This will permanently delete the group ") + state.activeGroup +
                                      QStringLiteral(". Are you sure you want to do this?"),
                                  MessageIcon::Critical))
        return;

    // The masters go by the file's name, whatever group line the file holds.
    const QString baseName = fileName.left(fileName.size() - 4);
    // Deleting the loaded group disables Properties and forgets activeGroup before the removal is
    // attempted, so both stay that way even if the file cannot be removed.
    if (baseName == state.activeGroup) {
        window.Command3->setEnabled(false);
        state.activeGroup.clear();
    }
    // A group file that cannot be deleted keeps its masters: the group stays whole.
    if (removeIfPresent(program, state.homeFolder + fileName)) {
        // A master that cannot be removed is reported without stopping the other kinds. For
        // "M31_-10_1x1_300.dat" the files tried are the home folder +
        // "M31_-10_1x1_300_master_BIAS.fit", then the DARK and FLAT masters.
        for (FrameKind kind : kFrameKinds)
            removeIfPresent(program, masterPath(program, baseName, kind));
    }

    // refresh rereads the folder. Setting row 0, when the current row changes, emits
    // currentRowChanged, so selectGroup loads the first remaining group.
    groups.refresh();
    if (groups.count() > 0)
        groups.setCurrentRow(0);
    // The log is reset again after that load has run.
    statuslog::set(program, kIdleLog);
    // With no groups left, the editor is cleared and Delete Group stays disabled until selectGroup
    // enables it for a new selection.
    if (groups.count() == 0) {
        clearAll(program);
        window.Command9->setEnabled(false);
    }
}
