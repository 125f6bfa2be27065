#pragma once

#include "engine/core/Image.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

/// True when some value is NaN.
bool anyNaN(const float *values, std::size_t count);

/// Copies count values to `to`: anyNaN of them, told in the same pass.
bool copyNoticingNaN(const float *from, std::size_t count, float *to);

/// The values that would stand at positions lowRank and highRank (lowRank <= highRank <
/// count) if values[0..count) were sorted, exactly as nth_element would place them; the
/// values are left as they are. None may be NaN.
std::pair<float, float> rankedValues(const float *values, std::size_t count, std::size_t lowRank,
                                     std::size_t highRank);

/// The median of values[0..count): the middle value, or the mean of the two middle values
/// for an even count. May reorder the values (selection, never a full sort). count > 0.
float medianInPlace(float *values, std::size_t count);

/// The spacing of finitePixelSample's pixels: pixels 0, step, 2 step ... are taken.
std::size_t sampleStep(std::size_t count, std::size_t maxCount);
/// An evenly spaced sample of the finite pixels, at most about maxCount of them. With
/// allFinite, also tells whether every pixel is finite (as allFinite of an image does).
std::vector<float> finitePixelSample(const float *pixels, std::size_t count,
                                     std::size_t maxCount = std::size_t{1} << 20, bool *allFinite = nullptr);
inline std::vector<float> finitePixelSample(const Image &image, std::size_t maxCount = std::size_t{1} << 20) {
    return finitePixelSample(image.pixels.data(), image.pixels.size(), maxCount);
}

/// Median and robust sigma (1.4826 x the median absolute deviation) of some values.
struct RobustLevel {
    double median = 0.0;
    double sigma = 0.0;
};

/// The median and robust sigma of values (reordered); zeros for no values.
RobustLevel robustLevel(std::vector<float> &values);

/// The median of the values that survive iterative clipping at kappa robust sigmas around
/// the median: the level of a background that stars and hot pixels stand out of. Keeps the
/// surviving values at the front of `values` and returns how many survive through `kept`.
double sigmaClippedMedian(std::vector<float> &values, double kappa = 3.0, int iterations = 5,
                          std::size_t *kept = nullptr);

/// The sky background of an image: the sigma-clipped median of a sample of its pixels.
double skyBackground(const Image &image);

} // namespace engine
