#pragma once

#include <QString>

#include <array>

class GroupEditorWindow;
class QCheckBox;
class QListWidget;
struct ProgramState;

/// The three kinds of calibration frame a group holds.
enum class FrameKind { Bias, Dark, Flat };

/// The kinds in the order every procedure visits them.
inline constexpr std::array<FrameKind, 3> kFrameKinds{FrameKind::Bias, FrameKind::Dark, FrameKind::Flat};

/// The one of three things that belongs to the kind.
template <class T>
T &byKind(FrameKind kind, T &bias, T &dark, T &flat) {
    return kind == FrameKind::Bias ? bias : kind == FrameKind::Dark ? dark : flat;
}

/// "bias", "dark" or "flat": the group file's section word.
QString kindText(FrameKind kind);
/// "BIAS", "DARK" or "FLAT": the kind label of master messages and file names.
QString kindLabel(FrameKind kind);
/// "_master_BIAS.fit", "_master_DARK.fit" or "_master_FLAT.fit".
QString masterSuffix(FrameKind kind);

/// The editor's list of the kind (List1, List2, List3).
QListWidget &frameList(const GroupEditorWindow &editor, FrameKind kind);
/// The editor's "Create Master ..." box of the kind.
QCheckBox &createMasterBox(const GroupEditorWindow &editor, FrameKind kind);

/// bias_path, dark_path or flat_path: the folder frames of the kind were last taken from.
QString &lastFolder(ProgramState &state, FrameKind kind);
/// needMasterBias, needMasterDark or needMasterFlat.
bool &needMaster(ProgramState &state, FrameKind kind);
