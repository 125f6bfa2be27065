#include "groups/FrameKind.h"

#include "app/ProgramState.h"
#include "groups/GroupEditorWindow.h"

QString kindText(FrameKind kind) {
    switch (kind) {
    case FrameKind::Bias: return QStringLiteral("bias");
    case FrameKind::Dark: return QStringLiteral("dark");
    case FrameKind::Flat: return QStringLiteral("flat");
    }
    return {};
}

QString kindLabel(FrameKind kind) {
    return kindText(kind).toUpper();
}

QString masterSuffix(FrameKind kind) {
    return QStringLiteral("_master_") + kindLabel(kind) + QStringLiteral(".fit");
}

QListWidget &frameList(const GroupEditorWindow &editor, FrameKind kind) {
    switch (kind) {
    case FrameKind::Bias: return *editor.List1;
    case FrameKind::Dark: return *editor.List2;
    case FrameKind::Flat: break;
    }
    return *editor.List3;
}

QCheckBox &createMasterBox(const GroupEditorWindow &editor, FrameKind kind) {
    switch (kind) {
    case FrameKind::Bias: return *editor.chkCreateBias;
    case FrameKind::Dark: return *editor.chkCreateDark;
    case FrameKind::Flat: break;
    }
    return *editor.chkCreateFlat;
}

QString &lastFolder(ProgramState &state, FrameKind kind) {
    switch (kind) {
    case FrameKind::Bias: return state.bias_path;
    case FrameKind::Dark: return state.dark_path;
    case FrameKind::Flat: break;
    }
    return state.flat_path;
}

bool &needMaster(ProgramState &state, FrameKind kind) {
    switch (kind) {
    case FrameKind::Bias: return state.needMasterBias;
    case FrameKind::Dark: return state.needMasterDark;
    case FrameKind::Flat: break;
    }
    return state.needMasterFlat;
}
