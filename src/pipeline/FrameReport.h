#pragma once

#include "engine/automation/FrameTable.h"

#include <QString>

#include <vector>

class Program;

/// What the combine stage says of a stack's frames once it is saved.
namespace framereport {

/// The frame table's path beside a stack: the stack's path without ".fts" (or whatever
/// extension it has) + "_frames.csv".
QString tablePathFor(const QString &stackPath);

/// Writes the table beside the saved stack and logs a line with the count kept, the night's
/// median FWHM and roundness and the table's name (the frames left out have their own lines
/// before it). A table that cannot be written is logged, not fatal: the stack is
/// saved. Returns the table's path, or empty when none was written (no rows: the combine
/// measured nothing, or the table could not be written).
QString writeAndLog(Program &program, const std::vector<engine::FrameRow> &rows, const QString &stackPath);

} // namespace framereport
