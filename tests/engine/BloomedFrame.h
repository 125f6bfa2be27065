#pragma once

#include "engine/core/Image.h"

#include <cmath>
#include <random>
#include <vector>

/// A synthetic sky with a bloomed star, for the bloom-removal plug-ins: sky 1000 with
/// Gaussian noise of sigma 20, a few faint stars, one small saturated star that does not
/// bloom, and at the centre a star saturated over a disc of radius about 4.9 whose charge
/// runs 60 rows up and down: three saturated columns with a half-filled column either side
/// and two fading rows at each end. The camera saturates at 60000.
struct BloomedFrame {
    static constexpr float sky = 1000.0f;
    static constexpr float sigma = 20.0f;
    static constexpr float saturation = 60000.0f;

    struct Star {
        double x, y, peak, width;
    };

    int size = 256;
    int centre = 128;
    Star bloomed{128, 128, 400000, 2.5};
    std::vector<Star> others{{40, 50, 6000, 1.8}, {200, 60, 15000, 2.0}, {60, 210, 3000, 1.5},
                             {190, 200, 100000, 1.5}}; // the last saturates without blooming
    engine::Image truth;  // sky and stars without noise, clipped at saturation
    engine::Image bloom;  // light the bloom adds (before clipping)
    engine::Image image;  // what the camera records

    explicit BloomedFrame(unsigned seed = 7, bool withBloomedStar = true, const std::vector<Star> &extraStars = {}) {
        if (!withBloomedStar)
            bloomed.peak = 0.0;
        others.insert(others.end(), extraStars.begin(), extraStars.end());
        truth = engine::Image(size, size);
        bloom = engine::Image(size, size);
        image = engine::Image(size, size);
        std::mt19937 random(seed);
        std::normal_distribution<float> noise(0.0f, sigma);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float level = std::min(saturation, static_cast<float>(sky + starLight(x, y)));
                truth.at(x, y) = level;
                if (withBloomedStar)
                    bloom.at(x, y) = bloomLight(x, y);
                image.at(x, y) = std::min(saturation, level + bloom.at(x, y) + noise(random));
            }
    }

    /// The light of every star at a pixel.
    double starLight(int x, int y) const {
        double light = bloomedStarLight(x, y);
        for (const Star &star : others)
            light += gaussian(star, x, y);
        return light;
    }

    double bloomedStarLight(int x, int y) const { return gaussian(bloomed, x, y); }

    /// Whether a pixel lies within r of the bloomed star's centre.
    bool nearBloomedStar(int x, int y, double r) const {
        return std::hypot(x - bloomed.x, y - bloomed.y) <= r;
    }

private:
    static double gaussian(const Star &star, int x, int y) {
        const double dx = x - star.x, dy = y - star.y;
        return star.peak * std::exp(-(dx * dx + dy * dy) / (2.0 * star.width * star.width));
    }

    float bloomLight(int x, int y) const {
        const int dx = std::abs(x - centre), dy = std::abs(y - centre);
        if (dy <= 60)
            return dx <= 1 ? saturation : dx == 2 ? 25000.0f : 0.0f;
        if (dx <= 1)
            return dy == 61 ? 30000.0f : dy == 62 ? 8000.0f : 0.0f;
        return 0.0f;
    }
};
