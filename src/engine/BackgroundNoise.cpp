#include "BackgroundNoise.h"

#include "FrameCombiner.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

constexpr std::size_t sampleCount = std::size_t{1} << 20;

} // namespace

BackgroundNoise estimateBackground(const Image &image) {
    const std::size_t count = image.pixels.size();
    // An odd stride, so that the sample does not fall on the same few columns of every row.
    const std::size_t step = std::max<std::size_t>(1, count / sampleCount) | 1;
    std::vector<float> values;
    values.reserve(count / step + 1);
    for (std::size_t i = 0; i < count; i += step)
        if (!std::isnan(image.pixels[i]))
            values.push_back(image.pixels[i]);
    if (values.empty())
        return {};
    BackgroundNoise background;
    background.level = medianInPlace(values.data(), values.size());
    for (float &v : values)
        v = static_cast<float>(std::abs(v - background.level));
    background.sigma = 1.4826 * medianInPlace(values.data(), values.size());
    return background;
}

} // namespace engine
