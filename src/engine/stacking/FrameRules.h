#pragma once

#include "engine/automation/FrameSelection.h"
#include "engine/automation/FrameTable.h"

#include <string>
#include <vector>

namespace engine {

/// The score by which "keep best" ranks frames, lower being better: the weighted FWHM, the
/// FWHM divided by the frame's share of the best frame's star count, so that a sharp frame
/// through cloud (few stars) ranks below a slightly softer clear one. A frame without
/// measured stars scores infinity.
double frameScore(const FrameRow &row, int bestStars);

/// Applies the rules to the rows still used, against the night's figures of all the rows:
/// a row that breaks any rule is no longer used and its reason names each rule it breaks
/// with its figures. "Keep best" keeps the given percentage of all the rows (rounded up),
/// best score first, ties in row order. Returns how many rows the rules left out.
int applyFrameRules(std::vector<FrameRow> &rows, const FrameSelection &selection);

/// The rules as the stack's history states them: "FWHM > 1.5 x median, roundness < 0.6".
/// Empty when no rule is set.
std::string describeRules(const FrameSelection &selection);

} // namespace engine
