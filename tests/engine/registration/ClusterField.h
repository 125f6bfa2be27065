#pragma once

#include "engine/core/Image.h"
#include "engine/registration/SimilarityTransform.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// A dense star cluster as a camera records it: Moffat stars with a power-law luminosity
// function, the brightest 60 % of the 300 brightest cut off by the sensor's full well (which
// varies from pixel to pixel, as real ones do) or by a non-linear response, or by the 16-bit
// ceiling; sky, shot and read noise, hot pixels and cosmic-ray hits.
namespace cluster {

constexpr double pi = 3.14159265358979323846;
constexpr double sky = 400.0, readNoise = 10.0;
constexpr double moffatBeta = 3.0, fwhm = 3.4;

struct ClusterStar {
    double x, y, flux; // sky-plane position, total flux in ADU
};

/// Moffat width parameter alpha for the FWHM.
inline double moffatAlpha() { return fwhm / (2.0 * std::sqrt(std::pow(2.0, 1.0 / moffatBeta) - 1.0)); }

/// The central value of a star of unit flux.
inline double peakPerFlux() { return (moffatBeta - 1.0) / (pi * moffatAlpha() * moffatAlpha()); }

/// How the brightest pixels are cut off.
struct Saturation {
    const char *label;
    double fullWell;   // ADU above zero where the response stops rising
    bool softKnee;     // the response bends over from 80 % of the full well instead of stopping
    bool ceiling;      // the 16-bit converter clips at 65535 after the noise
};

/// count stars about the middle of a width x height sky (a Plummer cluster over a sparse
/// field, reaching margin beyond the edges); by brightness rank k their fluxes fall as
/// k^-1.2, the 180th brightest just reaching fullWell at its centre.
inline std::vector<ClusterStar> clusterStars(int count, int width, int height, double margin, double fullWell,
                                             unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double saturatingFlux = (fullWell - sky) / peakPerFlux();
    std::vector<ClusterStar> stars;
    for (int k = 1; k <= count; ++k) {
        double x, y;
        if (unit(random) < 0.7) {
            const double core = 0.25 * std::min(width, height);
            double r, a;
            do {
                r = core * std::sqrt(std::pow(unit(random), -2.0 / 3.0) - 1.0);
                a = 2.0 * pi * unit(random);
                x = width / 2.0 + r * std::cos(a);
                y = height / 2.0 + r * std::sin(a);
            } while (x < -margin || y < -margin || x > width + margin || y > height + margin);
        } else {
            x = -margin + unit(random) * (width + 2 * margin);
            y = -margin + unit(random) * (height + 2 * margin);
        }
        stars.push_back({x, y, saturatingFlux * std::min(150.0, std::pow(180.0 / k, 1.2))});
    }
    return stars;
}

/// The frame seeing the sky through skyToFrame. The full well of each pixel is
/// saturation.fullWell within 1 % (fixed to the sensor, the same in every frame).
inline engine::Image renderCluster(int width, int height, const std::vector<ClusterStar> &stars,
                                   const engine::AffineTransform &skyToFrame, const Saturation &saturation,
                                   unsigned seed) {
    engine::Image signal(width, height, 0.0f);
    const double alpha = moffatAlpha(), peakPer = peakPerFlux();
    for (const ClusterStar &star : stars) {
        const engine::Point2 p = skyToFrame.apply({star.x, star.y});
        const double peak = star.flux * peakPer;
        // Out to where the profile falls below a tenth of an ADU.
        const double reach = std::min(45.0, alpha * std::sqrt(std::pow(std::max(peak / 0.1, 1.0), 1.0 / moffatBeta) - 1.0));
        const int x0 = std::max(0, static_cast<int>(p.x - reach)), x1 = std::min(width - 1, static_cast<int>(p.x + reach));
        const int y0 = std::max(0, static_cast<int>(p.y - reach)), y1 = std::min(height - 1, static_cast<int>(p.y + reach));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // 3 x 3 samples over the pixel's area.
                double sum = 0.0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) {
                        const double dx = x + i / 3.0 - p.x, dy = y + j / 3.0 - p.y;
                        const double u = 1.0 + (dx * dx + dy * dy) / (alpha * alpha);
                        sum += 1.0 / (u * u * u); // moffatBeta 3
                    }
                signal.at(x, y) += static_cast<float>(peak * sum / 9.0);
            }
    }
    std::mt19937 sensor(77); // the same pixels in every frame
    std::normal_distribution<double> wellSpread(1.0, 0.01);
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    const double knee = 0.8 * saturation.fullWell;
    for (float &v : signal.pixels) {
        const double well = saturation.fullWell * wellSpread(sensor);
        double level = sky + v;
        if (saturation.softKnee) {
            const double bend = well - knee;
            if (level > knee)
                level = knee + bend * std::tanh((level - knee) / bend);
        } else {
            level = std::min(level, well);
        }
        level += std::sqrt(readNoise * readNoise + level) * normal(random);
        v = static_cast<float>(saturation.ceiling ? std::min(level, 65535.0) : level);
    }
    std::uniform_int_distribution<int> column(0, width - 1), row(0, height - 1);
    std::mt19937 hot(78); // hot pixels stay on the sensor, cosmic rays fall anywhere
    for (int i = 0; i < width * height / 4000; ++i)
        signal.at(column(hot), row(hot)) += 5000.0f;
    for (int i = 0; i < width * height / 4000; ++i)
        signal.at(column(random), row(random)) += static_cast<float>(3000.0 + 20000.0 * std::abs(normal(random)));
    return signal;
}

/// The cases a registration must take: saturated cores at several levels, hard and soft,
/// below the ceiling and at it.
inline const std::vector<Saturation> &saturationCases() {
    static const std::vector<Saturation> cases = {
        {"full well 30000", 30000.0, false, false},
        {"full well 45000, non-linear above 36000", 45000.0, true, false},
        {"full well 58000", 58000.0, false, true},
        {"16-bit ceiling", 70000.0, false, true},
    };
    return cases;
}

} // namespace cluster
