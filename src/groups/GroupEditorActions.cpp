/*
 * Wires the group editor's widgets to their handlers and implements them: adding frames through a
 * file dialog, the frame lists' pop-up menu and double-click header view, and Save and Cancel. The
 * per-kind buttons are connected in one loop over a table, and each lambda captures its own kind.
 * popupList is shared state that is set only while the pop-up menu runs, so the menu's actions
 * read the list the menu was opened on. Save runs its steps in a fixed order inside one try and
 * names each step before it runs, so a failure report says where it stopped.
 */
#include "groups/GroupEditorActions.h"

#include "groups/FrameColour.h"

#include "engine/automation/Application.h"
#include "engine/core/ErrorNumbers.h"
#include "forms/FitsHeaderWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "groups/FrameHeaders.h"
#include "groups/GroupEditorClearing.h"
#include "groups/GroupFile.h"
#include "groups/Masters.h"
#include "state/ErrorReport.h"
#include "state/Program.h"
#include "state/SettingsSave.h"
#include "state/StatusLog.h"
#include "toolkit/CurrentEntry.h"
#include "toolkit/Dialogs.h"
#include "viewer/FitsHeaderView.h"
#include "viewer/ViewFile.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace {

const QString kNoFilesInList = QStringLiteral("No files in this list, can't do that!");

// The flat case breaks out of the switch to the final return, so every kind yields a title.
QString addDialogTitle(FrameKind kind) {
    switch (kind) {
    case FrameKind::Bias: return QStringLiteral("Select bias frames");
    case FrameKind::Dark: return QStringLiteral("Select dark frames");
    case FrameKind::Flat: break;
    }
    return QStringLiteral("Select flat-field frames");
}

// The path of popupList's current entry, or nothing after the message that says why not.
std::optional<QString> popupEntryPath(Program &program) {
    // A missing list and an empty list end with the same message; popupList is reset to null when
    // the menu closes.
    const QListWidget *list = program.state.popupList;
    if (!list || list->count() == 0) {
        program.dialogs.inform(kNoFilesInList);
        return std::nullopt;
    }
    // When entryToUse gives no row, a message of its own says why.
    const auto row = entryToUse(*list);
    if (!row) {
        program.dialogs.inform(QStringLiteral("No frame is chosen in this list. Click a frame, then try again."));
        return std::nullopt;
    }
    return list->item(*row)->text();
}

// Selects the first row whose file name matches exactly; when none matches, the current row stays
// as it was set before.
void selectGroupFile(FileListBox &groups, const QString &fileName) {
    for (int row = 0; row < groups.count(); ++row) {
        if (groups.fileName(row) == fileName) {
            groups.setCurrentRow(row);
            return;
        }
    }
}

// Step 6 of Save: the list read afresh; selecting an entry loads its group, so the editor
// ends up holding the file just written.
void reloadSavedGroup(Program &program, const QString &name) {
    MainWindow &window = *program.frmControl;
    FileListBox &groups = *window.File1;
    // Row 0 is selected first, so the list has a current row even when the saved name is not found
    // among the files.
    groups.setPath(program.state.homeFolder);
    if (groups.count() > 0)
        groups.setCurrentRow(0);
    // Command3 is enabled here, just as loadGroupFromFile enables it after reading a file.
    window.Command3->setEnabled(true);
    selectGroupFile(groups, name + QStringLiteral(".dat"));
}

void setCalibrationOptions(Program &program) {
    // Without the application object nothing can be set, so this raises the engine's ObjectNotSet
    // error, which Save reports under its current step.
    if (!program.state.maximApp)
        throw engine::standardError(engine::err::ObjectNotSet, "MaxIm.Application");
    engine::Application &app = *program.state.maximApp;
    const GroupEditorWindow &editor = *program.frmDetails;
    // CalClear comes first; the median box drives both the dark and the flat median setting, and
    // the scale-flats box sets auto-flat.
    app.CalClear();
    app.CalMedianDark = editor.chkMedian->isChecked();
    app.CalMedianFlat = editor.chkMedian->isChecked();
    app.CalAutoFlat = editor.chkScale_flats->isChecked();
}

// The two checks before anything is written; the message when the group cannot be saved.
QString saveRefusal(const Program &program) {
    const GroupEditorWindow &editor = *program.frmDetails;
    // Only whitespace counts as blank. Text5, Text1 and Text2 are the root, temperature and
    // exposure fields, in the order groupName joins them.
    const auto blank = [](const QLineEdit *box) { return box->text().trimmed().isEmpty(); };
    if (blank(editor.Text5) || blank(editor.Text1) || blank(editor.Text2))
        return QStringLiteral("Name, temperature, bin mode, or exposure length is blank. Cannot create group file.");
    // The save is refused only when all three lists are empty; one non-empty list is enough.
    if (std::all_of(kFrameKinds.begin(), kFrameKinds.end(),
                    [&](FrameKind kind) { return frameList(editor, kind).count() == 0; }))
        return QStringLiteral("All calibration lists are blank; cannot save a blank calibration group!");
    // A name that would reach outside the home folder is refused before anything is written.
    if (const QString problem = groupNameProblem(program, groupName(editor)); !problem.isEmpty())
        return problem + kCrLf + QStringLiteral("The group was not saved.");
    return {};
}

} // namespace

void connectGroupEditor(Program &program) {
    GroupEditorWindow &editor = *program.frmDetails;
    // Each row ties a kind to its Add, Clear Selected and Clear buttons; the kind is copied into
    // each lambda, so every handler keeps its own kind.
    const struct {
        FrameKind kind;
        QPushButton *add, *clearSelectedOfKind, *clearWholeKind;
    } rows[] = {{FrameKind::Bias, editor.Command1, editor.Command12, editor.Command8},
                {FrameKind::Dark, editor.Command2, editor.Command13, editor.Command9},
                {FrameKind::Flat, editor.Command3, editor.Command14, editor.Command10}};
    for (const auto &row : rows) {
        const FrameKind kind = row.kind;
        QObject::connect(row.add, &QPushButton::clicked, &editor, [&program, kind] { addFramesOfKind(program, kind); });
        QObject::connect(row.clearSelectedOfKind, &QPushButton::clicked, &editor,
                         [&program, kind] { clearSelected(program, kind); });
        QObject::connect(row.clearWholeKind, &QPushButton::clicked, &editor,
                         [&program, kind] { clearKind(program, kind); });
        // The list pointer is captured by value, so each double-click shows the header of that
        // list's current entry.
        QListWidget *list = &frameList(editor, kind);
        QObject::connect(list, &QListWidget::itemDoubleClicked, &editor,
                         [&program, list] { showFrameHeader(program, *list); });
    }
    connectGroupPatternLabel(editor);
    QObject::connect(editor.Command7, &QPushButton::clicked, &editor, [&program] { clearAllSelected(program); });
    QObject::connect(editor.Command5, &QPushButton::clicked, &editor, [&program] { clearAll(program); });
    // The editor's shiftPressedOnAddButton signal sets a one-shot flag; addFramesOfKind reads it
    // for the start folder and resets it at once.
    QObject::connect(&editor, &GroupEditorWindow::shiftPressedOnAddButton, &editor,
                     [&program] { program.state.startInInputFolder = true; });
    // A release on a list opens the pop-up menu for that list at the given screen position.
    QObject::connect(&editor, &GroupEditorWindow::listReleased, &editor,
                     [&program](QListWidget *list, QPoint globalPos) { showFrameListMenu(program, *list, globalPos); });
    QObject::connect(editor.popup_header_info, &QAction::triggered, &editor,
                     [&program] { showPopupFrameHeader(program); });
    QObject::connect(editor.popup_open, &QAction::triggered, &editor, [&program] { openPopupFrame(program); });
    QObject::connect(editor.Command16, &QPushButton::clicked, &editor, [&program] { saveGroup(program); });
    QObject::connect(editor.Command17, &QPushButton::clicked, &editor, [&program] { cancelGroupEdit(program); });
}

void addFramesOfKind(Program &program, FrameKind kind) {
    ProgramState &state = program.state;
    OpenFilesRequest request;
    request.title = addDialogTitle(kind);
    // The name field stays empty: a pattern typed there reads as a missing file on Enter. The
    // patterns are a filter of their own, chosen at first.
    request.filters = {QStringLiteral("All Files (*.*)"), QStringLiteral("FITS Files (*.fit *.fts *.fits)"),
                       QStringLiteral("FIT Files(*.fit *.fits)"), QStringLiteral("FTS Files (*.fts)")};
    request.selectedFilter = 1;
    // A kind without a folder of its own yet (the stored default stands for the home folder)
    // starts where the last Add of any kind chose.
    const QString kindFolder = lastFolder(state, kind);
    const bool noFolderYet = kindFolder.isEmpty() || kindFolder == program.folders.driveRoot;
    // The order of precedence is: the flag forces the main window's Text2 text; otherwise a kind
    // with no folder yet takes lastAddFolder when there is one; otherwise the kind's own folder is
    // used. For example, an empty dark_path and a lastAddFolder of "D:/night/" start in
    // "D:/night/".
    request.startFolder = state.startInInputFolder                            ? program.frmControl->Text2->text()
                          : noFolderYet && !state.lastAddFolder.isEmpty() ? state.lastAddFolder
                                                                            : kindFolder;
    // The flag is reset before the dialog opens, so it holds for this one press even when the
    // dialog is cancelled or throws.
    state.startInInputFolder = false;
    try {
        const auto chosen = program.dialogs.openFiles(request);
        if (!chosen || chosen->isEmpty())
            return;
        // The box is ticked only once frames have been chosen; a cancel or an empty choice leaves
        // it as it was.
        createMasterBox(*program.frmDetails, kind).setChecked(true);
        addFrames(program, *chosen, kind);
    } catch (...) {
        // The press ends here by design, without a message: the header checks have already
        // said what they found, and the frames added so far stay in the list.
    }
}

void showFrameListMenu(Program &program, QListWidget &list, const QPoint &globalPos) {
    if (list.count() == 0)
        return;
    // exec blocks until the menu closes, and the menu's actions run inside it, so popupList names
    // this list exactly while those actions can fire; it is cleared afterwards.
    program.state.popupList = &list;
    program.frmDetails->top_level->exec(globalPos);
    program.state.popupList = nullptr;
}

void showPopupFrameHeader(Program &program) {
    if (const auto path = popupEntryPath(program)) {
        program.frmFITS->setWindowTitle(*path);
        showFitsHeader(program, *path);
    }
}

void openPopupFrame(Program &program) {
    if (const auto path = popupEntryPath(program))
        viewFile(program, *path);
}

void showFrameHeader(Program &program, const QListWidget &list) {
    // When no row is chosen nothing happens, and no message is given, unlike on the pop-up path.
    if (const auto row = entryToUse(list))
        showFitsHeader(program, list.item(*row)->text());
}

void saveGroup(Program &program) {
    GroupEditorWindow &editor = *program.frmDetails;
    // The refusal is checked before any step, so a refused save touches neither MaxIm DL nor any
    // file.
    if (const QString refusal = saveRefusal(program); !refusal.isEmpty()) {
        program.dialogs.inform(refusal);
        return;
    }
    const QString name = groupName(editor);
    // step always names the step that is running, so the catch reports where the save stopped. For
    // example, with home "C:/cal/" and name "M_-10_1x1_60", a write failure is reported as
    // "Writing the group file C:/cal/M_-10_1x1_60.dat.".
    QString step;
    try {
        step = QStringLiteral("Setting the calibration options of MaxIm DL.");
        setCalibrationOptions(program);
        step = QStringLiteral("Writing the group file ") + program.state.homeFolder + name + QStringLiteral(".dat.");
        writeGroupFile(program);
        step = QStringLiteral("Loading the saved group from the group list.");
        reloadSavedGroup(program, name);
        // activeGroup is set after the reload, so it holds the saved name even when that name was
        // not found in the list.
        program.state.activeGroup = name;
        if (editor.chkSetCalOnSave->isChecked()) {
            step = QStringLiteral("Setting calibration and creating the master frames of the group ") + name +
                   QLatin1Char('.');
            setCalibrationOnSave(program);
        }
        step = QStringLiteral("Saving the settings of the group window.");
        saveGroupWindowSettings(program);
    } catch (...) {
        // The editor stays open and usable; a group file already written stays.
        reportCurrentError(program, step);
        return;
    }
    // The editor is hidden only when every step has succeeded.
    editor.hide();
}

void cancelGroupEdit(Program &program) {
    // The editor is hidden before the reload, so a reload failure is reported with the editor
    // already closed. loadGroup replaces the editor's content with the selected group, or leaves
    // it empty when no group is selected.
    program.frmDetails->hide();
    try {
        loadGroup(program);
    } catch (...) {
        reportCurrentError(program, QStringLiteral("Reloading the selected calibration group."));
    }
}
