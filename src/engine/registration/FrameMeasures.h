#pragma once

#include "engine/core/SkyLevel.h"
#include "engine/registration/StarDetection.h"

#include <limits>
#include <vector>

namespace engine {

struct Image;

/// What a light frame's pixels say of the sky it was taken under: cloud lowers its star
/// count, wind or lost guiding its roundness, a drifting focus raises its FWHM, the moon or
/// dawn its background.
struct FrameMeasures {
    int stars = 0;                                           // stars found (StarDetection)
    double fwhm = std::numeric_limits<double>::quiet_NaN();  // median FWHM, pixels; NaN: no star measured
    double roundness = std::numeric_limits<double>::quiet_NaN(); // median minor / major axis
    double background = 0.0;                                 // sky level: median of the pixels
    double noise = 0.0;                                      // sky noise: robust sigma of the pixels
};

/// A frame measured, with the brightest stars found, which star matching uses as they are.
struct MeasuredFrame {
    FrameMeasures measures;
    std::vector<Star> stars; // up to maxStars, brightest first
    bool allFinite = true;   // no NaN or infinite pixel (allFinite of the image)
};

/// Measures a frame on the pixels in memory: one star detection (its brightest maxStars are
/// kept for matching), FWHM and roundness from the shapes of those stars (measureStarShapes),
/// the sky from measureSky.
MeasuredFrame measureFrame(const Image &image, int maxStars);

} // namespace engine
