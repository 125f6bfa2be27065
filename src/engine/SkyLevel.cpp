#include "SkyLevel.h"

#include "FrameCombiner.h"
#include "Image.h"

#include <cmath>
#include <vector>

namespace engine {
namespace {
constexpr std::size_t maxSamples = std::size_t{1} << 20;
constexpr double madToSigma = 1.4826; // for normal noise
} // namespace

SkyLevel measureSky(const Image &image) { return measureSky(image.pixels.data(), image.pixels.size()); }

SkyLevel measureSky(const float *pixels, std::size_t count) {
    // An odd step does not fall into step with the rows of an even width.
    std::size_t step = count / maxSamples + 1;
    step += step % 2 == 0 ? 1 : 0;
    std::vector<float> values;
    values.reserve(count / step + 1);
    for (std::size_t i = 0; i < count; i += step)
        if (std::isfinite(pixels[i]))
            values.push_back(pixels[i]);
    if (values.empty())
        return {};
    SkyLevel sky;
    sky.level = medianInPlace(values.data(), values.size());
    for (float &v : values)
        v = static_cast<float>(std::abs(v - sky.level));
    sky.noise = madToSigma * medianInPlace(values.data(), values.size());
    return sky;
}

} // namespace engine
