#pragma once

#include "engine/core/Image.h"

#include <cstdint>

namespace engine {

/// Quillon's bloom repair with its limits resolved and its parameters checked (the
/// meanings are documented on QuillonPlugin).
struct QuillonRepair {
    float bloomLimit = 0.0f;      // pixels at or above it are bloom (saturated)
    float starLimit = 0.0f;       // pixels above it are star or trail light; below, sky
    double scanLength = 9.0;      // how far the first pass scans, in pixels
    double increment = 50.0;      // percent by which each further pass scans further
    int passes = 1;
    int leftAdjustment = 0;       // columns added (removed when negative) on a trail's left
    int rightAdjustment = 0;      // and right
    bool fuzzy = true;
    int fuzzyDistance = 6;        // columns over which a repair blends into its surroundings
    double skySigma = 0.0;        // the sky's noise
    double noiseSigma = 0.0;      // noise added to fuzzy fills
    bool rounding = true;         // star pixels in the trail take the star's profile
    bool byRotation = true;       // that profile from the star turned by a quarter turn
    bool roundEveryCore = false;  // treat every bloom's core as a star, whatever its size
    double minStarSize = 3.0;     // a smaller core is no star (no protected disc, no rounding)
    double starFactor = 15.0;     // percent the star's measured radius is widened by
    std::uint32_t seed = 1;

    /// Repairs the image's blooms in place; returns how many blooms it found.
    int apply(Image &image) const;
};

} // namespace engine
