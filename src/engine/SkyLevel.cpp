/*
 * Measures an image's sky level as the median and sigma that robustLevel gives for the sample
 * finitePixelSample draws from its pixels.
 */
#include "SkyLevel.h"

#include "Image.h"
#include "PixelStatistics.h"

namespace engine {

SkyLevel measureSky(const Image &image) { return measureSky(image.pixels.data(), image.pixels.size()); }

SkyLevel measureSky(const float *pixels, std::size_t count) {
    std::vector<float> sample = finitePixelSample(pixels, count);
    const RobustLevel sky = robustLevel(sample);
    return {sky.median, sky.sigma};
}

} // namespace engine
