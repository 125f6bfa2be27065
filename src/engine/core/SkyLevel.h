#pragma once

#include <cstddef>
#include <vector>

namespace engine {

struct Image;

/// The sky of an image: its robust background level and the noise about it.
struct SkyLevel {
    double level = 0.0; // median of the pixels
    double noise = 0.0; // standard deviation, from the median absolute deviation
};

/// Pixels in measureSky's sample, at most about: a quarter of a million place the level and
/// the noise far inside the noise.
constexpr std::size_t skySampleSize = std::size_t{1} << 18;

/// Measured on an even sample of at most about a quarter of a million finite pixels (NaN left out), so
/// that stars, hot pixels and cosmic-ray hits do not move it. An image without finite
/// pixels gives zeros. With allFinite, also tells whether every pixel is finite, from the same
/// pass over the pixels.
SkyLevel measureSky(const Image &image, bool *allFinite = nullptr);
SkyLevel measureSky(const float *pixels, std::size_t count, bool *allFinite = nullptr);
/// What measureSky makes of its sample of finite pixels (finitePixelSample with skySampleSize), reordering it.
SkyLevel skyOfSample(std::vector<float> &sample);

} // namespace engine
