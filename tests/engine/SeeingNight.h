#pragma once

#include "engine/core/Image.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Frames of one star field under changing seeing, tracking, transparency and sky, for the
// frame quality tests. Stars are elliptical Gaussians sampled at the pixel centres, so their
// FWHM and roundness are known exactly.
namespace seeing {

struct FieldStar {
    double x, y, flux; // pixel position, total flux in ADU
};

/// count stars at random positions at least `margin` from the edges, with fluxes falling as
/// a power law (the number brighter than F goes as 1 / F, as in a real field) from lowFlux.
inline std::vector<FieldStar> field(int count, int width, int height, double margin, double lowFlux, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<FieldStar> stars;
    for (int i = 0; i < count; ++i) {
        const double x = margin + unit(random) * (width - 2 * margin);
        const double y = margin + unit(random) * (height - 2 * margin);
        stars.push_back({x, y, lowFlux / std::max(1e-3, unit(random))});
    }
    return stars;
}

/// What the sky did while a frame was taken.
struct Conditions {
    double fwhm = 3.0;          // pixels: 2.3548 x the root mean square of the two axes' sigmas
    double roundness = 1.0;     // minor over major axis
    double angleDegrees = 30.0; // of the major axis
    double transparency = 1.0;  // share of the starlight that comes through
    double sky = 1000.0;        // background level, ADU
    double noise = 10.0;        // background noise, ADU
    unsigned seed = 1;
};

inline engine::Image frame(int width, int height, const std::vector<FieldStar> &stars, const Conditions &c) {
    // Axis sigmas a >= b with b = roundness * a and (a^2 + b^2) / 2 = (fwhm / 2.3548)^2.
    const double rms = c.fwhm / 2.354820045;
    const double a = rms * std::sqrt(2.0 / (1.0 + c.roundness * c.roundness)), b = c.roundness * a;
    const double angle = c.angleDegrees * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(angle), sn = std::sin(angle);
    engine::Image image(width, height, static_cast<float>(c.sky));
    const int reach = static_cast<int>(std::ceil(6 * a));
    for (const FieldStar &star : stars) {
        const double peak = c.transparency * star.flux / (2 * 3.14159265358979323846 * a * b);
        const int cx = static_cast<int>(std::lround(star.x)), cy = static_cast<int>(std::lround(star.y));
        for (int y = std::max(0, cy - reach); y <= std::min(height - 1, cy + reach); ++y)
            for (int x = std::max(0, cx - reach); x <= std::min(width - 1, cx + reach); ++x) {
                const double dx = x - star.x, dy = y - star.y;
                const double u = (dx * cs + dy * sn) / a, v = (-dx * sn + dy * cs) / b;
                image.at(x, y) += static_cast<float>(peak * std::exp(-0.5 * (u * u + v * v)));
            }
    }
    std::mt19937 random(c.seed);
    std::normal_distribution<double> normal(0.0, c.noise);
    for (float &value : image.pixels)
        value += static_cast<float>(normal(random));
    return image;
}

} // namespace seeing
