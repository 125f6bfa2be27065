/*
 * Computes the figures of an image or of a rectangle, and pixel histograms. The rectangle is first
 * cut to the image. One pass then counts blank and saturated pixels, collects the finite values
 * and sums their shifted values for the mean and standard deviation. robustLevel gives the median
 * and noise from the collected values.
 */
#include "engine/display/ImageStatistics.h"

#include "engine/core/Image.h"
#include "engine/core/PixelStatistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

PixelRect clippedToImage(const Image &image, PixelRect area) {
    const int left = std::max(0, area.x), top = std::max(0, area.y);
    // In 64 bits: a rectangle given far out must not overflow on its way back in.
    const auto right = std::min<long long>(image.width, static_cast<long long>(area.x) + area.width);
    const auto bottom = std::min<long long>(image.height, static_cast<long long>(area.y) + area.height);
    // A rectangle that misses the image keeps a clamped corner with zero size, so even the empty
    // result lies inside the image. For example, x = -20 and width 5 give right -15, which is not
    // above left 0.
    if (right <= left || bottom <= top)
        return {std::clamp(area.x, 0, image.width), std::clamp(area.y, 0, image.height), 0, 0};
    return {left, top, static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

ImageStatistics imageStatistics(const Image &image) { return imageStatistics(image, {0, 0, image.width, image.height}); }

ImageStatistics imageStatistics(const Image &image, PixelRect area) {
    const PixelRect inside = clippedToImage(image, area);
    ImageStatistics result;
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(inside.width) * static_cast<std::size_t>(inside.height));
    // Sums in double around the first value: a sky of 60000 with a noise of 5 keeps its digits.
    double shift = 0.0, sum = 0.0, sumOfSquares = 0.0;
    double minimum = INFINITY, maximum = -INFINITY;
    for (int y = inside.y; y < inside.y + inside.height; ++y) {
        const float *row = image.row(y);
        for (int x = inside.x; x < inside.x + inside.width; ++x) {
            const float value = row[x];
            if (std::isnan(value)) {
                ++result.blank;
                continue;
            }
            // +inf passes this test and is counted as saturated, then the finiteness test below
            // drops it from every measured figure. -inf is dropped without being counted.
            if (value >= kSaturationLevel)
                ++result.saturated;
            if (!std::isfinite(value))
                continue;
            if (values.empty())
                shift = value;
            values.push_back(value);
            const double d = value - shift;
            sum += d;
            sumOfSquares += d * d;
            minimum = std::min(minimum, static_cast<double>(value));
            maximum = std::max(maximum, static_cast<double>(value));
        }
    }
    if (values.empty())
        return result;

    const double count = static_cast<double>(values.size());
    result.pixels = values.size();
    result.minimum = minimum;
    result.maximum = maximum;
    result.mean = shift + sum / count;
    // The population variance is the mean of the squares minus the square of the mean, taken over
    // the shifted values. Rounding can push it a little below zero, and the clamp turns that into
    // zero before the square root.
    result.standardDeviation = std::sqrt(std::max(0.0, sumOfSquares / count - (sum / count) * (sum / count)));
    const RobustLevel level = robustLevel(values);
    result.median = level.median;
    result.noise = level.sigma;
    return result;
}

std::vector<std::size_t> pixelHistogram(const Image &image, double low, double high, int bins) {
    if (bins < 1 || !(high > low))
        return {};
    std::vector<std::size_t> counts(static_cast<std::size_t>(bins), 0);
    const double scale = bins / (high - low);
    for (const float value : image.pixels) {
        // NaN fails both comparisons and is skipped with the pixels outside the range.
        if (!(value >= low && value <= high))
            continue;
        // The value equal to high lands one past the last bin and is pulled back into it. With low
        // 0, high 10 and 5 bins, the scale is 0.5, so 10 maps to 5 and is clamped to 4.
        const auto bin = std::min(bins - 1, static_cast<int>((value - low) * scale));
        ++counts[static_cast<std::size_t>(bin)];
    }
    return counts;
}

} // namespace engine
