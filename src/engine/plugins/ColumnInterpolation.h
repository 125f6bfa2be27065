#pragma once

#include "engine/core/Image.h"

namespace engine {

/// The sky level across a gap in one row: a straight line between the undisturbed
/// columns either side.
struct SkyLine {
    bool found = false;  // false when neither side has a usable pixel
    double leftX = 0.0, leftLevel = 0.0;
    double rightX = 0.0, rightLevel = 0.0;

    /// The line's level at column x.
    double at(int x) const;
};

/// How many columns each side of a gap make its anchor.
constexpr int anchorColumns = 5;

/// How far apart the two sides of a gap may lie, in sky noise sigmas, before the brighter
/// side is taken for a star or other object beside the gap rather than the sky's slope.
constexpr double sideAgreement = 4.0;

/// The line across columns first..last of row y, from the median of the anchorColumns
/// pixels just left of first and of the anchorColumns pixels just right of last. Pixels
/// that are NaN or at or above ceiling (another bloom, a saturated star) do not count.
/// With one side outside the image or unusable, or the sides more than sideAgreement
/// times skySigma apart, the line is level at the one side, or the lower one (a sky
/// sigma of 0, as in a noise-free image, trusts the sides whatever they are).
SkyLine skyLineAcross(const Image &image, int y, int first, int last, float ceiling, double skySigma);

} // namespace engine
