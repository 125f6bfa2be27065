#pragma once

#include "engine/registration/SimilarityTransform.h"

#include <vector>

namespace engine {

struct Image;

struct Star {
    Point2 position;    // sub-pixel centre, pixel coordinates from 0
    double flux = 0.0;  // above the local background, in the image's units
    double uncertainty = 1.0; // expected error of the position, pixels (from the star's width, flux and the noise)
};

/// Finds up to maxStars stars, brightest first: local maxima of the lightly smoothed image
/// more than five noise levels above the sky, each centred by an iterated Gaussian-windowed
/// fit over the local-background-subtracted pixels (it converges to the centre of a Gaussian
/// fit). Single hot pixels and cosmic-ray hits are refused for being too sharp. NaN pixels
/// count as sky.
std::vector<Star> detectStars(const Image &image, int maxStars);

} // namespace engine
