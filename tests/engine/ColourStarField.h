#pragma once

// A full-colour truth (sky, a smooth coloured nebula, stars of known colours) and its raw
// mosaic under a Bayer pattern, for the debayering and colour calibration tests.

#include "engine/core/Image.h"
#include "engine/fits/BayerPattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace colour {

using Planes = std::array<engine::Image, 3>; // red, green, blue

struct Star {
    double x, y, fwhm, peak;    // peak of the brightest channel
    std::array<double, 3> rgb;  // each channel's share of the peak
    bool moffat;                // Moffat (beta 3) rather than Gaussian profile
};

inline engine::BayerPattern pattern(const std::string &name) { return *engine::BayerPattern::fromName(name); }

inline const std::vector<std::string> &everyPattern() {
    static const std::vector<std::string> names{"RGGB", "BGGR", "GRBG", "GBRG"};
    return names;
}

/// A star's profile at distance squared r2 from its centre, 1 at the centre.
inline double profile(const Star &star, double r2) {
    if (!star.moffat) {
        const double sigma = star.fwhm / 2.3548;
        return std::exp(-r2 / (2.0 * sigma * sigma));
    }
    const double beta = 3.0, alpha = star.fwhm / (2.0 * std::sqrt(std::pow(2.0, 1.0 / beta) - 1.0));
    return std::pow(1.0 + r2 / (alpha * alpha), -beta);
}

/// Stars on a jittered grid (FWHM 2.5 to 4 px, Gaussian and Moffat, white, red, orange,
/// blue and green ones, at any sub-pixel phase), far enough apart not to overlap.
inline std::vector<Star> starsFor(int width, int height) {
    const std::array<std::array<double, 3>, 5> colours{
        {{1.0, 1.0, 1.0}, {1.0, 0.55, 0.3}, {1.0, 0.8, 0.55}, {0.55, 0.75, 1.0}, {0.6, 1.0, 0.7}}};
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0), unit(0.0, 1.0);
    std::vector<Star> stars;
    const int spacing = 32;
    for (int gy = spacing; gy <= height - spacing; gy += spacing)
        for (int gx = spacing; gx <= width - spacing; gx += spacing) {
            const std::size_t n = stars.size();
            stars.push_back(Star{gx + jitter(random), gy + jitter(random), 2.5 + 1.5 * unit(random),
                                 3000.0 + 17000.0 * unit(random), colours[n % colours.size()], n % 2 == 1});
        }
    return stars;
}

/// The noise-free scene: a sky with a gentle gradient, a nebula brighter in red and blue
/// than in green, and the stars, each pixel the mean over its area (as a sensor's pixel
/// collects the light falling on it).
inline Planes truthOf(int width, int height, const std::vector<Star> &stars) {
    Planes planes{engine::Image(width, height), engine::Image(width, height), engine::Image(width, height)};
    const std::array<double, 3> sky{520.0, 610.0, 470.0}, nebula{900.0, 350.0, 700.0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = x - 0.4 * width, dy = y - 0.6 * height;
            const double cloud = std::exp(-(dx * dx + dy * dy) / (2.0 * 0.09 * width * width));
            const double filament = std::exp(-std::pow((x - 0.7 * width) / (0.08 * width), 2.0));
            for (std::size_t c = 0; c < 3; ++c)
                planes[c].at(x, y) = static_cast<float>(sky[c] * (1.0 + 0.0005 * x + 0.0003 * y) + nebula[c] * cloud +
                                                        0.5 * nebula[2 - c] * filament);
        }
    constexpr int kSub = 4; // samples per pixel side
    for (const Star &s : stars) {
        const int reach = static_cast<int>(std::ceil(6.0 * s.fwhm));
        for (int y = std::max(0, static_cast<int>(s.y) - reach); y <= std::min(height - 1, static_cast<int>(s.y) + reach); ++y)
            for (int x = std::max(0, static_cast<int>(s.x) - reach); x <= std::min(width - 1, static_cast<int>(s.x) + reach); ++x) {
                double level = 0.0;
                for (int j = 0; j < kSub; ++j)
                    for (int i = 0; i < kSub; ++i) {
                        const double px = x - 0.5 + (i + 0.5) / kSub - s.x, py = y - 0.5 + (j + 0.5) / kSub - s.y;
                        level += profile(s, px * px + py * py) / (kSub * kSub);
                    }
                for (std::size_t c = 0; c < 3; ++c)
                    planes[c].at(x, y) += static_cast<float>(s.peak * s.rgb[c] * level);
            }
    }
    return planes;
}

/// The raw mosaic of the scene: each pixel its own colour's value, plus sky noise.
inline engine::Image mosaicOf(const Planes &truth, const engine::BayerPattern &pattern, double noise) {
    const int w = truth[0].width, h = truth[0].height;
    engine::Image mosaic(w, h);
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0.0, noise);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mosaic.at(x, y) = static_cast<float>(
                truth[static_cast<std::size_t>(pattern.colourAt(x, y))].at(x, y) + (noise > 0 ? gauss(random) : 0.0));
    return mosaic;
}

/// Three uniform planes of the given levels.
inline Planes uniform(int width, int height, const std::array<float, 3> &levels) {
    return {engine::Image(width, height, levels[0]), engine::Image(width, height, levels[1]),
            engine::Image(width, height, levels[2])};
}

} // namespace colour
