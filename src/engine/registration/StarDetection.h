#pragma once

#include "engine/registration/SimilarityTransform.h"

#include <cstddef>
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
/// count as sky. With `found`, also counts every star of the frame, not only the maxStars
/// returned: the peaks above the threshold that are not single-pixel spikes.
std::vector<Star> detectStars(const Image &image, int maxStars, std::size_t *found = nullptr);

} // namespace engine
