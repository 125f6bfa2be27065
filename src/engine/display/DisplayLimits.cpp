#include "engine/display/DisplayLimits.h"

#include "engine/core/Image.h"
#include "engine/core/PixelStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace engine {

std::pair<double, double> automaticDisplayLimits(const Image &image) { return automaticDisplayLimits({&image}); }

std::pair<double, double> automaticDisplayLimits(const std::vector<const Image *> &planes) {
    // A quarter of a million samples place the percentiles far closer than a screen's grey
    // levels can show, and keep every open and save of a large frame fast.
    constexpr std::size_t kMaxSamples = 1 << 18;
    std::size_t count = 0;
    for (const Image *plane : planes)
        count += plane->pixels.size();
    const std::size_t step = std::max<std::size_t>(1, count / kMaxSamples);
    std::vector<float> samples;
    samples.reserve(count / step + planes.size());
    for (const Image *plane : planes)
        for (std::size_t i = 0; i < plane->pixels.size(); i += step)
            if (std::isfinite(plane->pixels[i]))
                samples.push_back(plane->pixels[i]);
    if (samples.empty())
        return {0.0, 1.0};

    const auto last = static_cast<double>(samples.size() - 1);
    const auto [lowest, highest] = rankedValues(samples.data(), samples.size(), static_cast<std::size_t>(0.005 * last),
                                                static_cast<std::size_t>(0.995 * last));
    double low = lowest, high = highest;
    if (!(high > low)) {
        // A flat image: widen around its level so that it shows mid grey.
        low -= 0.5;
        high = low + 1.0;
    }
    return {low, high};
}

} // namespace engine
