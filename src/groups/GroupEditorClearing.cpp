/*
 * Empties the group editor's frame lists and fields. Each per-kind clear first ticks that kind's
 * Create Master box, so the box is ticked whenever its list is cleared. Rows are taken from last
 * to first, so a removal never shifts the indices still to visit. takeItem hands over the item, so
 * each removed item is deleted here.
 */
#include "groups/GroupEditorClearing.h"

#include "forms/GroupEditorWindow.h"
#include "state/Program.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

void clearKind(Program &program, FrameKind kind) {
    createMasterBox(*program.frmDetails, kind).setChecked(true);
    QListWidget &list = frameList(*program.frmDetails, kind);
    for (int row = list.count() - 1; row >= 0; --row)
        delete list.takeItem(row);
}

void clearSelected(Program &program, FrameKind kind) {
    createMasterBox(*program.frmDetails, kind).setChecked(true);
    QListWidget &list = frameList(*program.frmDetails, kind);
    for (int row = list.count() - 1; row >= 0; --row) {
        if (list.item(row)->isSelected())
            delete list.takeItem(row);
    }
}

void clearAllSelected(Program &program) {
    for (FrameKind kind : kFrameKinds)
        clearSelected(program, kind);
}

void clearAll(Program &program) {
    for (FrameKind kind : kFrameKinds)
        clearKind(program, kind);
    GroupEditorWindow &editor = *program.frmDetails;
    editor.Text1->clear();
    editor.Text2->clear();
    editor.Text5->clear();
    editor.Combo1->setCurrentIndex(0);
}
