#pragma once

#include "engine/core/AutomationError.h"
#include "engine/core/Image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace proc {

/// Gaussian noise of the given sigma over a constant level.
inline engine::Image noiseImage(int width, int height, double level, double sigma, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    engine::Image image(width, height);
    for (float &v : image.pixels)
        v = static_cast<float>(level + noise(random));
    return image;
}

/// Adds a round Gaussian star of the given peak and sigma (pixels).
inline void addStar(engine::Image &image, double cx, double cy, double peak, double sigma) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            image.at(x, y) += static_cast<float>(peak * std::exp(-r2 / (2.0 * sigma * sigma)));
        }
}

/// The largest difference between two images of one size; infinite where one pixel is
/// blank and the other is not, so that blanks must match too.
inline double maxDifference(const engine::Image &a, const engine::Image &b) {
    if (a.width != b.width || a.height != b.height)
        return std::numeric_limits<double>::infinity();
    double largest = 0.0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const bool blankA = std::isnan(a.pixels[i]), blankB = std::isnan(b.pixels[i]);
        if (blankA != blankB)
            return std::numeric_limits<double>::infinity();
        if (!blankA)
            largest = std::max(largest, std::abs(double(a.pixels[i]) - b.pixels[i]));
    }
    return largest;
}

inline double meanOf(const engine::Image &image) {
    double sum = 0.0;
    for (float v : image.pixels)
        sum += v;
    return sum / static_cast<double>(image.pixels.size());
}

/// The error number an action raises, 0 when it raises none; the description goes to `description`.
template <class Action>
int errorNumber(Action action, std::string *description = nullptr) {
    try {
        action();
    } catch (const engine::AutomationError &error) {
        if (description)
            *description = error.description();
        return error.number();
    }
    return 0;
}

} // namespace proc
