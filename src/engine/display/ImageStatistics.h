#pragma once

#include <cstddef>
#include <vector>

namespace engine {

struct Image;

/// A rectangle of pixels: left and top column and row from 0, width and height in pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// The figures an astronomer reads off a frame. Blank (NaN) pixels are counted, not measured;
/// every other figure is over the finite pixels (infinities are left out, +inf counts as
/// saturated) and is 0 when there are none.
struct ImageStatistics {
    std::size_t pixels = 0;    // measured pixels: the finite ones in the area
    std::size_t blank = 0;     // NaN pixels
    std::size_t saturated = 0; // pixels at or above 65535
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double median = 0.0;
    double standardDeviation = 0.0; // population standard deviation
    double noise = 0.0;             // 1.4826 x the median absolute deviation: sigma that stars do not inflate
};

/// Level at and above which a pixel counts as saturated: the top of a 16-bit camera's range.
inline constexpr double kSaturationLevel = 65535.0;

/// Statistics of the whole image.
ImageStatistics imageStatistics(const Image &image);

/// Statistics of the part of `area` that lies inside the image (all zeros when none does).
ImageStatistics imageStatistics(const Image &image, PixelRect area);

/// `area` cut to the image; width and height 0 when they do not overlap.
PixelRect clippedToImage(const Image &image, PixelRect area);

/// Counts of the finite pixels in `bins` equal steps from `low` to `high`; pixels outside
/// the range are not counted, `high` itself falls in the last bin. Empty when bins < 1 or
/// high <= low.
std::vector<std::size_t> pixelHistogram(const Image &image, double low, double high, int bins);

} // namespace engine
