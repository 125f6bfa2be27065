#pragma once

#include "engine/registration/SimilarityTransform.h"
#include "engine/registration/StarDetection.h"

#include <optional>
#include <vector>

namespace engine {

/// A frame's stars matched onto the reference's.
struct StarMatch {
    AffineTransform transform; // frame pixel coordinates -> reference pixel coordinates
    int matchedStars = 0;      // stars paired in the final fit
    double rmsPixels = 0.0;    // RMS distance of the paired stars after the fit
};

/// Matches a frame's stars (brightest first) to the reference's by similar triangles (side
/// ratios do not change under shift, rotation, scale or mirroring), takes the candidate
/// similarity that brings the most stars onto reference stars, and refits it by least squares
/// over every pair. nullopt when no candidate pairs at least six stars: a frame of noise or
/// of another field is refused rather than misaligned.
std::optional<StarMatch> matchStars(const std::vector<Star> &frame, const std::vector<Star> &reference);

} // namespace engine
