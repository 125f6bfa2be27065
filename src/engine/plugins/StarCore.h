#pragma once

#include "engine/core/Image.h"
#include "engine/plugins/VerticalRuns.h"

#include <vector>

namespace engine {

/// The saturated disc at the heart of a bloomed star.
struct StarCore {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;

    bool contains(int px, int py) const {
        const double dx = px - x, dy = py - y;
        return dx * dx + dy * dy <= radius * radius;
    }
};

/// Finds the core of the star that a bloom trail's runs come from. A bloom spreads the
/// star's charge up and down its column, so the saturated area is a disc with a narrower
/// stripe through it: the widest saturated row across the runs marks the disc's centre
/// row (the middle one when several rows are as wide), the middle of that row its centre
/// column, and half that width its radius. Rows are measured from the runs' columns out
/// to the first pixel below level on either side.
StarCore findStarCore(const Image &image, float level, const std::vector<VerticalRun> &runs);

} // namespace engine
