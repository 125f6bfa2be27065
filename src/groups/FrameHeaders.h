#pragma once

#include "groups/FrameKind.h"

#include <QString>
#include <QStringList>

#include <optional>

class Program;

/// Appends the chosen frames (full paths, in the dialog's order) to the kind's list,
/// checking their headers against the first of them and reading the attributes of the
/// last one. Frames of another Bayer pattern than the group's are refused first
/// (framesOfGroupColour). Sets the kind's last folder. Errors of the engine propagate.
void addFrames(Program &program, const QStringList &paths, FrameKind kind);

/// Checks a frame's header cards against the reference values. Position 1 (a lone frame)
/// and 2 (the first of several) store the references, 2 resetting them first; 3 and up
/// compare and show the differences. A missing file is not checked.
void checkFrameHeaders(Program &program, const QString &path, int position);

/// Reads a frame's image type, exposure, temperature, binning and filter through the
/// engine and keeps them per kind for stamping masters. In a new group (temperature and
/// exposure both empty) the frame fills the editor's bin mode and temperature; the exposure
/// comes from the first dark added, or from the first flat while the group has no dark,
/// never from a bias. The kind is the list the frame is `addedAs`, else its image type.
/// Raises AutomationError 13 when a value to fill is not a number.
void readFrameAttributes(Program &program, const QString &path, std::optional<FrameKind> addedAs = std::nullopt);
