#pragma once

#include "engine/core/Image.h"

namespace engine {

/// Subtracts a smooth model of the sky background and adds back the model's mean, so the
/// image keeps its mean level. The model: the image cut into cells of about 1/32 of its
/// sides (at least 64 pixels), each cell's sky level (sigma-clipped, see cellLevel),
/// extended past the edges along its curvature and interpolated bicubically (Catmull-Rom,
/// which follows planes and quadratics exactly). No median runs across the cells: on so coarse a grid it
/// would lift the middle of a vignetting bowl by a whole cell's curvature.
void flattenBackground(Image &image);

/// Subtracts the plane fitted by least squares to the background (pixels more than 3 robust
/// sigmas off the plane are left out, refitting until that settles), keeping the mean level.
void removeGradient(Image &image);

} // namespace engine
