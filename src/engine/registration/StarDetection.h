#pragma once

#include "engine/core/SkyLevel.h"
#include "engine/registration/SimilarityTransform.h"

#include <cstddef>
#include <vector>

namespace engine {

struct Image;

struct Star {
    Point2 position;    // sub-pixel centre, pixel coordinates from 0
    double flux = 0.0;  // above the local background, in the image's units
    /// Expected error of the position along each axis, pixels: the pixels' noise (sky noise,
    /// and photon noise at a gain of 1 in image units) carried through the centring itself.
    double uncertainty = 1.0;
    /// The core is cut off (saturated, non-linear or at the converter's ceiling, at whatever
    /// level): a plateau in the star's own profile. Its width and peak say nothing of focus.
    bool flatTopped = false;
};

/// Finds up to maxStars stars, brightest first: local maxima of the lightly smoothed image
/// more than five noise levels above the sky, each centred over the local-background-subtracted
/// pixels. A star is centred by an iterated Gaussian-windowed fit (it converges to the centre
/// of a Gaussian fit); a flat-topped one, whose plateau carries no position and whose pixels'
/// spread would pull such a fit about, by the light between two of its isophotes below the
/// plateau. Single hot pixels and cosmic-ray hits are refused for being too sharp. NaN pixels
/// count as sky. With `found`, also counts every star of the frame, not only the maxStars
/// returned: the peaks above the threshold that are not single-pixel spikes.
std::vector<Star> detectStars(const Image &image, int maxStars, std::size_t *found = nullptr);
/// The same with the image's sky, and whether all its pixels are finite, already measured by
/// the caller (measureSky of it).
std::vector<Star> detectStars(const Image &image, const SkyLevel &sky, bool allFinite, int maxStars,
                              std::size_t *found = nullptr);

} // namespace engine
