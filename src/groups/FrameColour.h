#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class GroupEditorWindow;
class Program;

/// The Bayer pattern of a frame as it lies over its stored pixels ("RGGB"...), from its
/// header; empty text for a monochrome frame; nullopt when the file cannot be read as FITS
/// (the header checks and the engine report that themselves).
std::optional<QString> framePattern(const QString &path);

/// The pattern of the group in the editor: that of its first listed frame that can be read
/// (bias, then dark, then flat list); nullopt while no listed frame can be read.
std::optional<QString> groupPattern(const GroupEditorWindow &editor);

/// The chosen frames that can join the group: those whose pattern is the group's, or in a
/// group without readable frames the first chosen frame's. Calibration works pixel by pixel
/// on the mosaic, so a colour group takes only frames of its own pattern and a monochrome
/// group no colour frames. The others are refused in one message that names each with the
/// pattern expected and the one found.
QStringList framesOfGroupColour(Program &program, const QStringList &paths);

/// Keeps the editor's pattern label (beside the bin mode) on the group's pattern: empty for
/// a monochrome group. Runs whenever a frame list changes.
void connectGroupPatternLabel(GroupEditorWindow &editor);
