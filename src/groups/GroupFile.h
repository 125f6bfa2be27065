#pragma once

#include "groups/FrameKind.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class GroupEditorWindow;
class Program;
class QTextStream;

/// The group's name as the editor's fields make it: root name, temperature, bin mode and
/// exposure joined by "_", as typed (not trimmed).
QString groupName(const GroupEditorWindow &editor);

/// Why `name` cannot name a group file in the home folder, or an empty text when it can.
/// A name that holds a path separator, "..", or control characters is refused, so that no
/// group file or master is ever written or deleted outside the home folder.
QString groupNameProblem(const Program &program, const QString &name);

/// homeFolder + group + "_master_BIAS.fit" (or DARK, FLAT).
QString masterPath(const Program &program, const QString &group, FrameKind kind);

/// Writes the editor's group to homeFolder + name + ".dat" (CR LF lines, single-byte code
/// page), replacing an existing file only once the new one is complete, then deletes the
/// masters the new content makes stale. Raises AutomationError 75 when the name is refused
/// (groupNameProblem), a text cannot be written in the file's code page, or the file
/// cannot be written; nothing is changed on disk then.
void writeGroupFile(Program &program);

/// Writes "[bias]" (or "[dark]", "[flat]") and the kind's frame paths, one a line; nothing
/// when the kind's list is empty.
void writeFrameSection(Program &program, FrameKind kind, QTextStream &out);

/// Loads the group file selected in the main window's group list into the editor.
void loadGroup(Program &program);

/// Loads the group file `fileName` of the home folder into the editor, as loadGroup does for
/// the group list's selection; an empty or missing name leaves the editor cleared.
void loadGroupFromFile(Program &program, const QString &fileName);

/// A group name's fields: root name, temperature, bin mode and exposure, split at the first
/// three underscores (further ones stay in the exposure); a name with fewer underscores
/// gives fewer fields.
QStringList groupNameFields(const QString &name);

/// What a group file holds, read without the editor: the name of its group line (the file's
/// base name when it has none), its scale type (0 to 3; 0 for any other) and its frames.
struct GroupFileContent {
    QString name;
    int scaleType = 0;
    std::array<QStringList, 3> frames; // bias, dark, flat
};
/// Reads `path` as loadGroup does; a file that cannot be read gives nullopt.
std::optional<GroupFileContent> readGroupFile(const QString &path);
