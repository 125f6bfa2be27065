#pragma once

#include "engine/core/Image.h"
#include "engine/plugins/StarCore.h"
#include "engine/plugins/VerticalRuns.h"

#include <vector>

namespace engine {

/// One bloomed star: its saturated core and the runs of its trail that leave the core.
struct Bloom {
    StarCore core;
    std::vector<VerticalRun> runs;
};

/// A run must reach this many rows beyond its star's core to be a bloom: the stair-stepped
/// edge of a round saturated core is not one.
constexpr int minimumOverhang = 2;

/// Whether pixel (x, y) lies in the core of any of the blooms.
bool inAnyCore(const std::vector<Bloom> &blooms, int x, int y);

/// The blooms of an image: runs of pixels at or above level, at least minLength long,
/// grouped by touching columns; each group's star core; the runs that reach at least
/// minimumOverhang rows out of that core. Groups with no such run (saturated stars that
/// do not bloom) are left out.
std::vector<Bloom> findBlooms(const Image &image, float level, int minLength);

} // namespace engine
