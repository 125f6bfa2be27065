#include "engine/core/SkyLevel.h"

#include "engine/core/Image.h"
#include "engine/core/PixelStatistics.h"

namespace engine {

SkyLevel measureSky(const Image &image) { return measureSky(image.pixels.data(), image.pixels.size()); }

SkyLevel measureSky(const float *pixels, std::size_t count) {
    // A quarter of a million pixels place the level and the noise far inside the noise.
    std::vector<float> sample = finitePixelSample(pixels, count, std::size_t{1} << 18);
    const RobustLevel sky = robustLevel(sample);
    return {sky.median, sky.sigma};
}

} // namespace engine
