#pragma once

#include <cstddef>
#include <vector>

namespace engine {

struct Image;

/// Where a star stands: its centre in pixel coordinates from 0.
struct StarCentre {
    double x = 0.0;
    double y = 0.0;
};

/// What a frame's stars say of its focus and tracking.
struct StarFigures {
    std::size_t count = 0;   // stars measured
    double medianFwhm = 0.0; // pixels, the median over the stars
    double roundness = 0.0;  // median of minor / major axis: 1 round, towards 0 trailed
};

/// Measures the stars at the given centres from the second moments of their pixels over a
/// disc of radius 8, weighted by the level above the local sky (the median of a ring of
/// radii 10 to 14 around each): FWHM from the mean of the two principal variances
/// (2.3548 sigma for a Gaussian), roundness from the square root of their ratio. Stars too
/// close to the edge for their ring, or without signal above the sky, are left out of the
/// count. Blank pixels are skipped.
StarFigures measureStarShapes(const Image &image, const std::vector<StarCentre> &centres);

/// The figures of the up to 200 brightest stars that detectStars finds in the image.
StarFigures measureStars(const Image &image);

} // namespace engine
