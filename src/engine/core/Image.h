#pragma once

#include <cstddef>
#include <vector>

namespace engine {

/// A single-plane image of float pixels, row by row from the first FITS row (y = 0).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;

    Image() = default;
    Image(int w, int h, float fill = 0.0f)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

    float &at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    float at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    float *row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const float *row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
    bool empty() const { return pixels.empty(); }
};

/// True when no pixel is NaN or infinite. Branch-free, so that it vectorises.
inline bool allFinite(const Image &image) {
    int nonFinite = 0;
    for (const float v : image.pixels)
        nonFinite |= !(v - v == 0.0f); // NaN - NaN and Inf - Inf are NaN
    return nonFinite == 0;
}

} // namespace engine
