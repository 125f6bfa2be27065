#pragma once

#include "engine/automation/FrameSelection.h"
#include "engine/automation/FrameTable.h"
#include "engine/fits/FitsHeader.h"

#include <string>
#include <vector>

namespace engine {

struct PreparedStack;
struct StackReport;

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

/// Applies the rules to a prepared stack before it is combined: the aligned frames that break
/// one are left out of its combines, reported like frames that could not be aligned, with
/// the rules and their figures as the reason. The reference keeps giving the stack its
/// geometry when it is left out. Returns how many frames the rules left out; raises
/// err::NoAlignment naming the frames left out when fewer than two frames remain.
int selectFrames(PreparedStack &prepared, const FrameSelection &selection);

/// Weights that come from the frames' measures.
enum class QualityWeight {
    Fwhm,  // 1 / FWHM squared: sharper frames count more
    Stars, // the star count: frames through thin cloud count less
};

/// One weight per frame of the stack (CombineOptions::weights, normalised by the combine);
/// frames left out weigh 1, which the combine ignores. Empty, so that frames weigh alike,
/// when a frame to combine lacks the measure (no star measured).
std::vector<double> qualityWeights(const StackReport &report, QualityWeight kind);

/// The HISTORY card naming the weights, or saying they could not be applied.
void describeQualityWeights(FitsHeader &header, QualityWeight kind, bool applied);

/// HISTORY cards stating the rules applied and how many frames they left out; none when no
/// rule is set.
void describeSelection(FitsHeader &header, const FrameSelection &selection, int leftOut);

/// The rules as the stack's history states them: "FWHM > 1.5 x median, roundness < 0.6".
/// Empty when no rule is set.
std::string describeRules(const FrameSelection &selection);

} // namespace engine
