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

/// Measures the stars at the given centres over their pixels above the local sky (the median
/// of a ring of radii 17 to 21 around each, of its part inside the frame near an edge):
/// adaptive second moments (a Gaussian window matched to the star) give a first shape, which
/// a least-squares fit of an elliptical Gaussian to the pixel values (taken as samples of the
/// profile) then refines, so that a star of a pixel or two is measured as well as a wide one.
/// FWHM from the mean of the two principal variances (2.3548 sigma for a Gaussian),
/// roundness from the square root of their ratio. Stars within 15 px of the edge,
/// flat-topped (saturated: more than four pixels of the core at its peak), without signal
/// above the sky, sharper than a star or wider than 14 px are left out of the count. Blank
/// pixels are skipped.
StarFigures measureStarShapes(const Image &image, const std::vector<StarCentre> &centres);

/// The figures of the up to 200 brightest stars that detectStars finds in the image.
StarFigures measureStars(const Image &image);

} // namespace engine
