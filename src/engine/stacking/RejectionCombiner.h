#pragma once

#include "engine/stacking/PixelRejection.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

/// Values rejected over the pixels combined so far.
struct RejectionTally {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint64_t values = 0; // finite values looked at
};

/// How a block of frames becomes one with rejection and weights.
struct RejectingCombine {
    /// Null: no rejection (a weighted mean of every finite value).
    const PixelRejector *rejector = nullptr;
    /// One per frame, or empty for equal weights. A pixel's kept values are averaged with
    /// their frames' weights.
    std::vector<float> weights;
};

/// Combines frames.size() blocks of pixelCount pixels each into out on all cores: each
/// pixel's finite values are sorted (a sorting network, many pixels at once), trimmed by
/// the rejector, and the kept ones averaged with their weights; a pixel whose every value
/// was rejected takes their median, one without finite values is NaN. rejectedLow and
/// rejectedHigh (null, or pixelCount each) receive each pixel's counts; tally adds them up.
void combineRejectingBlock(const std::vector<const float *> &frames, std::size_t pixelCount,
                           const RejectingCombine &combine, float *out, float *rejectedLow, float *rejectedHigh,
                           RejectionTally &tally);

} // namespace engine
