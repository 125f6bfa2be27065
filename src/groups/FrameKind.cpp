/*
 * Maps each frame kind to its section word, label, master file suffix, editor list, Create Master
 * box and per-kind state fields, all through byKind, so that bias, dark and flat are chosen in one
 * place. The references returned point into the editor or state passed in, so writes through them
 * change that object.
 */
#include "groups/FrameKind.h"

#include "forms/GroupEditorWindow.h"
#include "state/ProgramState.h"

QString kindText(FrameKind kind) {
    // The words are static lvalues because byKind binds its arguments by reference; the one it
    // picks is copied into the returned QString.
    static const QString bias = QStringLiteral("bias"), dark = QStringLiteral("dark"), flat = QStringLiteral("flat");
    return byKind(kind, bias, dark, flat);
}

QString kindLabel(FrameKind kind) {
    return kindText(kind).toUpper();
}

QString masterSuffix(FrameKind kind) {
    return QStringLiteral("_master_") + kindLabel(kind) + QStringLiteral(".fit");
}

QListWidget &frameList(const GroupEditorWindow &editor, FrameKind kind) {
    return *byKind(kind, editor.List1, editor.List2, editor.List3);
}

QCheckBox &createMasterBox(const GroupEditorWindow &editor, FrameKind kind) {
    return *byKind(kind, editor.chkCreateBias, editor.chkCreateDark, editor.chkCreateFlat);
}

QString &lastFolder(ProgramState &state, FrameKind kind) {
    return byKind(kind, state.bias_path, state.dark_path, state.flat_path);
}

bool &needMaster(ProgramState &state, FrameKind kind) {
    return byKind(kind, state.needMasterBias, state.needMasterDark, state.needMasterFlat);
}
