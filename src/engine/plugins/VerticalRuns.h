#pragma once

#include "engine/core/Image.h"

#include <vector>

namespace engine {

/// Vertically consecutive pixels of one column, rows top to bottom inclusive.
struct VerticalRun {
    int x = 0;
    int top = 0;
    int bottom = 0;

    int length() const { return bottom - top + 1; }
};

/// The runs of at least minLength vertically consecutive pixels at or above level, ordered
/// by column, then by row. NaN pixels never count (they are not at or above anything).
std::vector<VerticalRun> findVerticalRuns(const Image &image, float level, int minLength);

/// Groups runs (ordered as findVerticalRuns gives them) whose columns touch and whose rows
/// overlap: the saturated columns of one bloom trail together. Groups are in the order of
/// their first run.
std::vector<std::vector<VerticalRun>> groupTouchingRuns(const std::vector<VerticalRun> &runs);

} // namespace engine
