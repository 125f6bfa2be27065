#include "DisplayLimits.h"

#include "Image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace engine {

std::pair<double, double> automaticDisplayLimits(const Image &image) {
    // A million samples place the percentiles well enough and keep a 4096 x 4096 frame fast.
    constexpr std::size_t kMaxSamples = 1 << 20;
    const std::size_t count = image.pixels.size();
    const std::size_t step = std::max<std::size_t>(1, count / kMaxSamples);
    std::vector<float> samples;
    samples.reserve(count / step + 1);
    for (std::size_t i = 0; i < count; i += step)
        if (std::isfinite(image.pixels[i]))
            samples.push_back(image.pixels[i]);
    if (samples.empty())
        return {0.0, 1.0};

    auto percentile = [&samples](double fraction) {
        const auto index = static_cast<std::ptrdiff_t>(fraction * static_cast<double>(samples.size() - 1));
        std::nth_element(samples.begin(), samples.begin() + index, samples.end());
        return static_cast<double>(samples[static_cast<std::size_t>(index)]);
    };
    double low = percentile(0.005);
    double high = percentile(0.995);
    if (!(high > low)) {
        // A flat image: widen around its level so that it shows mid grey.
        low -= 0.5;
        high = low + 1.0;
    }
    return {low, high};
}

} // namespace engine
