/*
 * Measures an image's sky level and noise by taking an evenly spaced sample of its finite pixels
 * and passing it to robustLevel, whose median and robust sigma become the level and the noise.
 */
#include "engine/core/SkyLevel.h"

#include "engine/core/Image.h"
#include "engine/core/PixelStatistics.h"

namespace engine {

SkyLevel measureSky(const Image &image, bool *allFinite) {
    return measureSky(image.pixels.data(), image.pixels.size(), allFinite);
}

SkyLevel measureSky(const float *pixels, std::size_t count, bool *allFinite) {
    std::vector<float> sample = finitePixelSample(pixels, count, skySampleSize, allFinite);
    return skyOfSample(sample);
}

SkyLevel skyOfSample(std::vector<float> &sample) {
    const RobustLevel sky = robustLevel(sample);
    return {sky.median, sky.sigma};
}

} // namespace engine
