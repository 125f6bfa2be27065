#pragma once

#include "engine/core/SkyLevel.h"
#include "engine/stacking/StackOptions.h"

#include <vector>

namespace engine {

struct FrameOutcome;

/// A frame's values v become v * scale + offset.
struct LinearLevel {
    double scale = 1.0;
    double offset = 0.0;
};

/// The map that brings a frame's sky onto the reference's. A scale that cannot be measured
/// (a sky level or noise that is not positive) stays 1, so the frame is only offset.
LinearLevel levelOnto(const SkyLevel &frame, const SkyLevel &reference, Normalisation normalisation);

/// The included frames' weights, in their order, normalised to sum to their count, also
/// recorded in each outcome; empty when every frame counts the same. Noise weighting uses
/// each frame's noise after normalisation; a frame without measurable noise gets the
/// others' mean weight.
std::vector<float> frameWeights(std::vector<FrameOutcome> &frames, const CombineOptions &options);

} // namespace engine
