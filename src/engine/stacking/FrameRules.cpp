/*
 * Decides which frames of a stack to leave out, by rules that compare each frame with figures for
 * the whole night. The reasons are recorded in the frame rows and the stack report, and the rules
 * and weights used are written as HISTORY cards. selectFrames builds the frame table from the
 * report and lets applyFrameRules mark rows unused with reasons. It then copies the result back
 * into the report frame by frame and insists that at least two frames remain. qualityWeights gives
 * weights from FWHM or star count, or none at all when any included frame lacks a usable measure.
 */
#include "engine/stacking/FrameRules.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/stacking/ImageStack.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace engine {
namespace {

void addHistory(FitsHeader &header, const std::string &text) {
    constexpr std::size_t historyText = 72; // characters after "HISTORY "
    // Long text is split over several cards; 8 characters of "HISTORY " plus 72 of text fill one
    // 80-character FITS card.
    for (std::size_t first = 0; first < text.size(); first += historyText)
        header.appendCard("HISTORY " + text.substr(first, historyText));
}

void addReason(FrameRow &row, const std::string &reason) {
    // A row can collect several reasons, joined by "; ".
    row.reason += (row.reason.empty() ? "" : "; ") + reason;
}

/// The fewest decimals (up to 4) that state a bound as it was given: 1.5, not 1.500.
std::string bound(double value) {
    int decimals = 0;
    // Adds decimals until rounding at that many decimals gives the value back within 1e-9. For
    // 1.5, no decimals gives 2, which differs, and one decimal gives 1.5, so one decimal is used.
    for (double scale = 1.0; decimals < 4 && std::abs(std::round(value * scale) / scale - value) > 1e-9; scale *= 10)
        ++decimals;
    return frameFigure(value, decimals);
}

// The share is a fraction, so 0.25 is stated as 25.
std::string percent(double share) { return bound(share * 100.0); }

/// The rows that may stay: the best `percent` of all rows by score, rounded up.
std::vector<bool> bestRows(const std::vector<FrameRow> &rows, double keepPercent, int bestStars) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // A lower score is better, so unmeasured rows, which score infinity, sort last. The stable
        // sort keeps frame order among ties.
        return frameScore(rows[a], bestStars) < frameScore(rows[b], bestStars);
    });
    // The 1e-9 stops floating error from rounding an exact count up. Ten rows at 30 % keep 3, and
    // seven rows at 50 % keep 4.
    const auto kept = static_cast<std::size_t>(std::ceil(rows.size() * keepPercent / 100.0 - 1e-9));
    std::vector<bool> best(rows.size(), false);
    // The min keeps a percentage above 100 within the rows.
    for (std::size_t i = 0; i < std::min(kept, rows.size()); ++i)
        best[order[i]] = true;
    return best;
}

} // namespace

double frameScore(const FrameRow &row, int bestStars) {
    // Infinity ranks a row with no usable FWHM or stars after every measured one.
    if (!(row.fwhm > 0) || row.stars <= 0 || bestStars <= 0)
        return std::numeric_limits<double>::infinity();
    // FWHM weighted by how far the frame falls short of the best star count: FWHM 3 with 100 stars
    // against a best of 200 scores 6.
    return row.fwhm * bestStars / row.stars;
}

int applyFrameRules(std::vector<FrameRow> &rows, const FrameSelection &selection) {
    const NightFigures night = nightFigures(rows);
    // Every row, including one already unused, is ranked and counts toward the share that is kept.
    const std::vector<bool> best = selection.keepBestPercent
                                       ? bestRows(rows, *selection.keepBestPercent, night.bestStars)
                                       : std::vector<bool>(rows.size(), true);
    int leftOut = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FrameRow &row = rows[i];
        // A row that is already unused gets no new reasons and is not counted in leftOut.
        if (!row.used)
            continue;
        if (const auto k = selection.fwhmAboveMedian; k && row.fwhm > *k * night.medianFwhm)
            addReason(row, "FWHM " + frameFigure(row.fwhm, 2) + " px above " + bound(*k) + " x the night's median " +
                               frameFigure(night.medianFwhm, 2) + " px");
        if (const auto low = selection.roundnessBelow; low && row.roundness < *low)
            addReason(row, "roundness " + frameFigure(row.roundness, 2) + " below " + bound(*low));
        if (const auto share = selection.starsBelowBest; share && row.stars < *share * night.bestStars)
            addReason(row, std::to_string(row.stars) + " stars, below " + percent(*share) + " % of the best frame's " +
                               std::to_string(night.bestStars));
        if (const auto k = selection.backgroundSigmas;
            k && row.background > night.medianBackground + *k * night.backgroundSigma) {
            const double sigmas = (row.background - night.medianBackground) / night.backgroundSigma;
            addReason(row, "background " + frameFigure(row.background, 1) + " above the night's median " +
                               frameFigure(night.medianBackground, 1) + " by " + frameFigure(sigmas, 1) +
                               " sigmas (more than " + bound(*k) + ")");
        }
        // best is all true when keepBestPercent is unset, so the dereference only runs when it has
        // a value.
        if (!best[i])
            addReason(row, "not among the best " + bound(*selection.keepBestPercent) + " % (weighted FWHM " +
                               frameFigure(frameScore(row, night.bestStars), 2) + " px)");
        // Any reason leaves the frame out, and the frame counts once however many rules it fails.
        if (!row.reason.empty()) {
            row.used = false;
            ++leftOut;
        }
    }
    return leftOut;
}

int selectFrames(PreparedStack &prepared, const FrameSelection &selection) {
    if (!selection.anyRule())
        return 0;
    std::vector<FrameOutcome> &frames = prepared.report.frames;
    std::vector<FrameRow> rows = frameTableOf(prepared.report, prepared.align);
    const int leftOut = applyFrameRules(rows, selection);
    std::string names;
    int combined = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Rows are matched to frames by index. Each kept frame's reason is overwritten too, with
        // an empty one.
        frames[i].included = rows[i].used;
        frames[i].reason = rows[i].reason;
        combined += rows[i].used;
        if (!rows[i].used)
            names += (names.empty() ? "" : "; ") + frames[i].name + " (" + rows[i].reason + ")";
    }
    prepared.report.combined = combined;
    // The report is already updated when this throws.
    if (combined < 2)
        throw AutomationError(err::NoAlignment,
                              "Frame selection left fewer than two frames to combine; left out: " + names);
    return leftOut;
}

std::vector<double> qualityWeights(const StackReport &report, QualityWeight kind) {
    std::vector<double> weights;
    for (const FrameOutcome &frame : report.frames) {
        // Frames that are not included get a weight of 1 only to keep the weights aligned with
        // report.frames. FWHM 2 gives a weight of 0.25.
        const double w = !frame.included                ? 1.0
                         : kind == QualityWeight::Fwhm ? 1.0 / (frame.measures.fwhm * frame.measures.fwhm)
                                                        : static_cast<double>(frame.measures.stars);
        // One weight that is zero, negative, NaN or infinite (an FWHM of 0, say) discards all of
        // them.
        if (!(w > 0 && std::isfinite(w)))
            return {};
        weights.push_back(w);
    }
    return weights;
}

void describeQualityWeights(FitsHeader &header, QualityWeight kind, bool applied) {
    const std::string measure = kind == QualityWeight::Fwhm ? "1 / FWHM squared" : "star count";
    addHistory(header, applied ? "Frame weights: " + measure
                               : "Frame weights by " + measure + " not applied: a frame has no star measured");
}

void describeSelection(FitsHeader &header, const FrameSelection &selection, int leftOut) {
    // Nothing is written when no rule is set.
    if (selection.anyRule())
        addHistory(header, "Frame selection: " + describeRules(selection) + "; left out " + std::to_string(leftOut) +
                               " frame(s)");
}

std::string describeRules(const FrameSelection &selection) {
    std::string text;
    const auto add = [&text](const std::string &rule) { text += (text.empty() ? "" : ", ") + rule; };
    if (selection.fwhmAboveMedian)
        add("FWHM > " + bound(*selection.fwhmAboveMedian) + " x median");
    if (selection.roundnessBelow)
        add("roundness < " + bound(*selection.roundnessBelow));
    if (selection.starsBelowBest)
        add("stars < " + percent(*selection.starsBelowBest) + " % of the best");
    if (selection.backgroundSigmas)
        add("background > median + " + bound(*selection.backgroundSigmas) + " sigma");
    if (selection.keepBestPercent)
        add("keep best " + bound(*selection.keepBestPercent) + " %");
    return text;
}

} // namespace engine
