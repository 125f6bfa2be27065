#pragma once

#include "engine/core/Image.h"
#include "engine/registration/SimilarityTransform.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Synthetic star fields of known geometry for the alignment and stacking tests.
namespace starfield {

struct SkyStar {
    double x, y, flux; // position on the sky plane, total flux in ADU
};

/// count stars spread evenly over [-margin, width + margin) x [-margin, height + margin), fluxes
/// spread evenly in logarithm between lowFlux and highFlux.
inline std::vector<SkyStar> randomStars(int count, int width, int height, double margin, unsigned seed,
                                        double lowFlux = 3000.0, double highFlux = 150000.0) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<SkyStar> stars;
    for (int i = 0; i < count; ++i)
        stars.push_back({-margin + unit(random) * (width + 2 * margin), -margin + unit(random) * (height + 2 * margin),
                         lowFlux * std::pow(highFlux / lowFlux, unit(random))});
    return stars;
}

/// How a frame is rendered.
struct Exposure {
    double sky = 500.0;       // background level, ADU
    double readNoise = 8.0;   // ADU; shot noise of sky and stars (gain 1) comes on top
    double psfSigma = 1.5;    // pixels
    bool noise = true;
    unsigned seed = 1;
};

/// The frame seeing the sky through skyToFrame: each star a Gaussian integrated over the pixels.
inline engine::Image render(int width, int height, const std::vector<SkyStar> &stars,
                            const engine::AffineTransform &skyToFrame, const Exposure &exposure) {
    engine::Image image(width, height, static_cast<float>(exposure.sky));
    const double s = exposure.psfSigma * std::sqrt(2.0);
    const int reach = static_cast<int>(std::ceil(6 * exposure.psfSigma));
    for (const SkyStar &star : stars) {
        const engine::Point2 p = skyToFrame.apply({star.x, star.y});
        const int cx = static_cast<int>(std::lround(p.x)), cy = static_cast<int>(std::lround(p.y));
        for (int y = std::max(0, cy - reach); y <= std::min(height - 1, cy + reach); ++y) {
            const double fy = 0.5 * (std::erf((y + 0.5 - p.y) / s) - std::erf((y - 0.5 - p.y) / s));
            for (int x = std::max(0, cx - reach); x <= std::min(width - 1, cx + reach); ++x) {
                const double fx = 0.5 * (std::erf((x + 0.5 - p.x) / s) - std::erf((x - 0.5 - p.x) / s));
                image.at(x, y) += static_cast<float>(star.flux * fx * fy);
            }
        }
    }
    if (exposure.noise) {
        std::mt19937 random(exposure.seed);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (float &v : image.pixels)
            v += static_cast<float>(std::sqrt(exposure.readNoise * exposure.readNoise + std::max(0.0f, v)) * normal(random));
    }
    return image;
}

/// Pure noise about a sky level.
inline engine::Image noiseFrame(int width, int height, double sky, double sigma, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(sky, sigma);
    engine::Image image(width, height);
    for (float &v : image.pixels)
        v = static_cast<float>(normal(random));
    return image;
}

/// The similarity rotating by degrees and scaling about the frame centre, mirrored left-right
/// when asked, then shifted by (dx, dy).
inline engine::AffineTransform similarity(int width, int height, double degrees, double scale, bool mirrored,
                                          double dx, double dy) {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    const double m = mirrored ? -1.0 : 1.0;
    engine::AffineTransform t;
    t.a11 = scale * std::cos(a) * m;
    t.a12 = -scale * std::sin(a);
    t.a21 = scale * std::sin(a) * m;
    t.a22 = scale * std::cos(a);
    const engine::Point2 centre = t.apply({cx, cy});
    t.tx = cx - centre.x + dx;
    t.ty = cy - centre.y + dy;
    return t;
}

/// RMS of |estimated(p) - truth(p)| over a 16 x 16 grid spanning the frame.
inline double gridResidual(const engine::AffineTransform &estimated, const engine::AffineTransform &truth, int width,
                           int height) {
    double sum = 0.0;
    int count = 0;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            const engine::Point2 p{(width - 1) * i / 15.0, (height - 1) * j / 15.0};
            const engine::Point2 a = estimated.apply(p), b = truth.apply(p);
            sum += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
            ++count;
        }
    return std::sqrt(sum / count);
}

/// Sum above the sky level within radius of (cx, cy).
inline double apertureFlux(const engine::Image &image, double cx, double cy, double radius, double sky) {
    double sum = 0;
    for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y)
        for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x)
            if (std::hypot(x - cx, y - cy) <= radius)
                sum += image.at(x, y) - sky;
    return sum;
}

} // namespace starfield
