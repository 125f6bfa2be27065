#pragma once

#include "engine/registration/SimilarityTransform.h"
#include "engine/registration/StarDetection.h"

#include <optional>
#include <vector>

namespace engine {

/// A frame's stars matched onto the reference's.
struct StarMatch {
    AffineTransform transform; // frame pixel coordinates -> reference pixel coordinates
    int matchedStars = 0;      // stars paired and kept in the final fit
    double rmsPixels = 0.0;    // RMS distance of those stars after the fit
};

/// Matches a frame's stars (brightest first) to the reference's by similar triangles (side
/// ratios do not change under shift, rotation, scale or mirroring), takes the candidate
/// similarity that brings the most stars onto reference stars, and refits it by least squares
/// over every pair, each weighted by its stars' stated errors, leaving out the pairs far off
/// for their errors and refitting until the pairs kept settle. nullopt when no candidate pairs
/// at least six stars: a frame of noise or of another field is refused rather than misaligned.
std::optional<StarMatch> matchStars(const std::vector<Star> &frame, const std::vector<Star> &reference);

} // namespace engine
