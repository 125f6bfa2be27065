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

} // namespace engine
