#include "engine/registration/StarShapes.h"

#include "engine/registration/StarDetection.h"

#include "engine/core/Image.h"
#include "engine/core/PixelStatistics.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The moments window and the sky ring around it, in pixels: wide enough for a star of
// FWHM 8 px (sigma 3.4) to lie inside the window to 2.3 sigma.
constexpr int kWindow = 8;
constexpr int kRingInner = 10, kRingOuter = 14;
constexpr double kSigmaToFwhm = 2.354820045;

struct Shape {
    double fwhm = 0.0, roundness = 0.0;
};

bool measure(const Image &image, const StarCentre &centre, Shape &shape) {
    const int cx = static_cast<int>(std::lround(centre.x)), cy = static_cast<int>(std::lround(centre.y));
    if (cx - kRingOuter < 0 || cy - kRingOuter < 0 || cx + kRingOuter >= image.width ||
        cy + kRingOuter >= image.height)
        return false;
    std::vector<float> ring;
    for (int y = cy - kRingOuter; y <= cy + kRingOuter; ++y)
        for (int x = cx - kRingOuter; x <= cx + kRingOuter; ++x) {
            const int r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            const float v = image.at(x, y);
            if (r2 >= kRingInner * kRingInner && r2 <= kRingOuter * kRingOuter && !std::isnan(v))
                ring.push_back(v);
        }
    if (ring.empty())
        return false;
    const double sky = medianInPlace(ring.data(), ring.size());

    // Moments over a disc, with the sky-subtracted values as weights, negative ones too: the
    // noise then averages out instead of widening every star.
    double sum = 0, sx = 0, sy = 0;
    auto forDisc = [&](auto &&visit) {
        for (int y = cy - kWindow; y <= cy + kWindow; ++y)
            for (int x = cx - kWindow; x <= cx + kWindow; ++x) {
                const double w = image.at(x, y) - sky;
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= kWindow * kWindow && !std::isnan(w))
                    visit(x, y, w);
            }
    };
    forDisc([&](int x, int y, double w) {
        sum += w;
        sx += w * x;
        sy += w * y;
    });
    if (!(sum > 0))
        return false;
    const double mx = sx / sum, my = sy / sum;
    double xx = 0, yy = 0, xy = 0;
    forDisc([&](int x, int y, double w) {
        xx += w * (x - mx) * (x - mx);
        yy += w * (y - my) * (y - my);
        xy += w * (x - mx) * (y - my);
    });
    xx /= sum;
    yy /= sum;
    xy /= sum;
    // Principal variances: the eigenvalues of the moment matrix.
    const double mean = (xx + yy) / 2, spread = std::sqrt(((xx - yy) / 2) * ((xx - yy) / 2) + xy * xy);
    const double major = mean + spread, minor = mean - spread;
    if (!(minor > 0)) // noise, not a star
        return false;
    shape.fwhm = kSigmaToFwhm * std::sqrt(mean);
    shape.roundness = std::sqrt(minor / major);
    return true;
}

} // namespace

StarFigures measureStarShapes(const Image &image, const std::vector<StarCentre> &centres) {
    std::vector<float> fwhms, roundnesses;
    for (const StarCentre &centre : centres) {
        Shape shape;
        if (measure(image, centre, shape)) {
            fwhms.push_back(static_cast<float>(shape.fwhm));
            roundnesses.push_back(static_cast<float>(shape.roundness));
        }
    }
    StarFigures figures;
    figures.count = fwhms.size();
    if (figures.count > 0) {
        figures.medianFwhm = medianInPlace(fwhms.data(), fwhms.size());
        figures.roundness = medianInPlace(roundnesses.data(), roundnesses.size());
    }
    return figures;
}

StarFigures measureStars(const Image &image) {
    std::vector<StarCentre> centres;
    for (const Star &star : detectStars(image, 200))
        centres.push_back({star.position.x, star.position.y});
    return measureStarShapes(image, centres);
}

} // namespace engine
