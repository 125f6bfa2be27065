#pragma once

// A colour night of known colours for the end-to-end colour tests: a sky of stars of known
// colours and a coloured nebula, seen by a one-shot-colour camera through shifted and turned
// frames, with a bias and a vignetting that the flat records at a different level per colour.

#include "StarField.h"

#include "engine/core/Image.h"
#include "engine/fits/BayerPattern.h"
#include "engine/registration/SimilarityTransform.h"

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace colournight {

// Odd in height, so that reading a bottom-up frame's pattern from the wrong end swaps colours.
constexpr int width = 160;
constexpr int height = 121;
constexpr double psfSigma = 1.8;

using Planes = std::array<engine::Image, 3>; // red, green, blue

struct ColourStar {
    double x, y;               // on the sky (the reference frame's sensor, read from its top row)
    std::array<double, 3> rgb; // flux in each colour
};

/// Twenty stars on a jittered grid: white, red, orange, blue and green ones.
inline std::vector<ColourStar> stars() {
    const std::array<std::array<double, 3>, 5> colours{
        {{1.0, 1.0, 1.0}, {1.0, 0.55, 0.3}, {1.0, 0.8, 0.55}, {0.5, 0.75, 1.0}, {0.6, 1.0, 0.7}}};
    std::vector<ColourStar> field;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> jitter(-4.0, 4.0);
    for (int gy = 0; gy < 4; ++gy)
        for (int gx = 0; gx < 5; ++gx) {
            const auto &rgb = colours[field.size() % colours.size()];
            const double flux = 120000.0 + 16000.0 * static_cast<double>(field.size() % 4);
            field.push_back({20.0 + 30.0 * gx + jitter(random), 18.0 + 28.0 * gy + jitter(random),
                             {flux * rgb[0], flux * rgb[1], flux * rgb[2]}});
        }
    return field;
}

constexpr std::array<double, 3> skyLevel{300.0, 380.0, 260.0};
constexpr std::array<double, 3> nebulaPeak{400.0, 120.0, 250.0}; // reddish, with blue

/// The sky without stars at a sky position, in one colour.
inline double background(int colour, double x, double y) {
    const double dx = x - 70.0, dy = y - 60.0;
    return skyLevel[static_cast<std::size_t>(colour)] +
           nebulaPeak[static_cast<std::size_t>(colour)] * std::exp(-(dx * dx + dy * dy) / (2.0 * 30.0 * 30.0));
}

/// The full-colour scene as a sensor sees it through skyToFrame, before any filter or noise.
inline Planes scene(const engine::AffineTransform &skyToFrame) {
    const engine::AffineTransform frameToSky = skyToFrame.inverse();
    Planes planes;
    for (int c = 0; c < 3; ++c) {
        std::vector<starfield::SkyStar> colourStars;
        for (const ColourStar &star : stars())
            colourStars.push_back({star.x, star.y, star.rgb[static_cast<std::size_t>(c)]});
        starfield::Exposure exposure;
        exposure.sky = 0.0;
        exposure.psfSigma = psfSigma;
        exposure.noise = false;
        engine::Image plane = starfield::render(width, height, colourStars, skyToFrame, exposure);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const engine::Point2 sky = frameToSky.apply({static_cast<double>(x), static_cast<double>(y)});
                plane.at(x, y) += static_cast<float>(background(c, sky.x, sky.y));
            }
        planes[static_cast<std::size_t>(c)] = std::move(plane);
    }
    return planes;
}

/// The optics' vignetting, 1 in the centre.
inline double vignetting(int x, int y) {
    const double dx = (x - 80.0) / 80.0, dy = (y - 60.0) / 60.0;
    return 1.0 - 0.15 * (dx * dx + dy * dy);
}

inline double biasAt(int x, int y) { return 1000.0 + 2.0 * ((3 * x + 7 * y) % 13); }

/// A flat's level in each colour: the panel and the filters pass the colours unequally.
constexpr std::array<double, 3> colouredFlat{18000.0, 30000.0, 12000.0};
constexpr std::array<double, 3> greyFlat{20000.0, 20000.0, 20000.0};

/// A raw frame as the camera reads it out, from its top row, under `pattern` (which lies over
/// the sensor from its top row): bias, then the scene through the vignetting, plus noise.
inline engine::Image rawLight(const Planes &scene, const engine::BayerPattern &pattern, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 4.0);
    engine::Image raw(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto colour = static_cast<std::size_t>(pattern.colourAt(x, y));
            raw.at(x, y) = static_cast<float>(biasAt(x, y) + scene[colour].at(x, y) * vignetting(x, y) + noise(random));
        }
    return raw;
}

inline engine::Image rawBias() {
    engine::Image raw(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raw.at(x, y) = static_cast<float>(biasAt(x, y));
    return raw;
}

inline engine::Image rawFlat(const engine::BayerPattern &pattern, const std::array<double, 3> &level) {
    engine::Image raw(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raw.at(x, y) = static_cast<float>(
                biasAt(x, y) + level[static_cast<std::size_t>(pattern.colourAt(x, y))] * vignetting(x, y));
    return raw;
}

/// The rows in the order a 'BOTTOM-UP' file stores them.
inline engine::Image bottomUp(const engine::Image &image) {
    engine::Image stored(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            stored.at(x, y) = image.at(x, image.height - 1 - y);
    return stored;
}

/// A star's flux within a radius, above the median of the ring around it (the local sky,
/// nebula included).
inline double starFlux(const engine::Image &image, double cx, double cy) {
    constexpr double radius = 7.0, ringInner = 10.0, ringOuter = 13.0;
    std::vector<double> ring;
    double sum = 0.0;
    int count = 0;
    for (int y = static_cast<int>(cy - ringOuter); y <= static_cast<int>(cy + ringOuter) + 1; ++y)
        for (int x = static_cast<int>(cx - ringOuter); x <= static_cast<int>(cx + ringOuter) + 1; ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                continue;
            const double r = std::hypot(x - cx, y - cy);
            if (r <= radius) {
                sum += image.at(x, y);
                ++count;
            } else if (r >= ringInner && r <= ringOuter) {
                ring.push_back(image.at(x, y));
            }
        }
    std::nth_element(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 2), ring.end());
    return sum - count * ring[ring.size() / 2];
}

} // namespace colournight
