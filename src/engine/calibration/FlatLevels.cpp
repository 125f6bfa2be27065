/*
 * Finds the levels that normalise a prepared set's flat and keeps them in the set, so they are
 * computed once under the set's mutex however many lights ask. A flat whose header names no Bayer
 * pattern gets one level, found from the cached means of bias, dark and flat. A mosaic flat gets
 * each 2 x 2 site's median after bias and scaled dark current come off pixel by pixel. That median
 * is found again only when the dark share changes.
 */
#include "engine/calibration/FlatLevels.h"

#include "engine/core/PixelStatistics.h"
#include "engine/fits/BayerPattern.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace engine {
namespace {

/// Each site's median of the flat with bias and dark current removed, as applyCalibration
/// removes them.
std::array<double, 4> siteMedians(const PreparedCalibration &set, float darkShare) {
    const Image &flat = set.flat->image;
    const Image *bias = set.bias ? &set.bias->image : nullptr;
    const Image *dark = set.dark ? &set.dark->image : nullptr;
    std::array<std::vector<float>, 4> sites;
    for (auto &site : sites)
        site.reserve(flat.pixels.size() / 4 + flat.width);
    for (int y = 0; y < flat.height; ++y)
        for (int x = 0; x < flat.width; ++x) {
            const float biasLevel = bias ? bias->at(x, y) : 0.0f;
            // Without a bias the dark itself counts as dark current.
            const float darkCurrent = dark ? dark->at(x, y) - biasLevel : 0.0f;
            const float value = flat.at(x, y) - biasLevel - darkShare * darkCurrent;
            // Blank pixels are left out. A site with none left gets level 0, which the caller
            // treats as a flat without signal.
            if (!std::isnan(value))
                sites[static_cast<std::size_t>(cellSite(x, y))].push_back(value);
        }
    std::array<double, 4> levels{};
    for (std::size_t s = 0; s < 4; ++s)
        levels[s] = sites[s].empty() ? 0.0 : medianInPlace(sites[s].data(), sites[s].size());
    return levels;
}

/// The mean of the pixels that are not blank (NaN).
double meanOf(const Image &image) {
    double sum = 0.0;
    std::ptrdiff_t used = 0;
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(image.pixels.size());
#pragma omp parallel for reduction(+ : sum, used) schedule(static)
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const float v = image.pixels[static_cast<std::size_t>(i)];
        if (!std::isnan(v)) {
            sum += v;
            ++used;
        }
    }
    return used > 0 ? sum / static_cast<double>(used) : 0.0;
}

double meanOf(const std::optional<CombinedFrame> &frame) {
    return frame ? meanOf(frame->image) : 0.0;
}

} // namespace

FlatLevels flatLevels(const PreparedCalibration &set, float darkShare) {
    const CombinedFrame &flat = *set.flat;
    // One lock guards both caches, so lights calibrated at once neither race on them nor compute
    // them twice.
    const std::lock_guard<std::mutex> lock(set.flatLevelsMutex);
    if (!bayerPatternOf(flat.header, flat.image.height)) {
        if (!set.means)
            set.means = std::array<double, 3>{meanOf(set.bias), meanOf(set.dark), meanOf(set.flat)};
        // The mean after removing bias and dark is linear in the combined frames' means.
        const auto [biasMean, darkMean, flatMean] = *set.means;
        const double darkCurrentMean = set.dark ? darkMean - biasMean : 0.0;
        // For example, bias 100, dark 150, flat 1100 and darkShare 1 give a dark current of 50 and
        // a level of 950.
        const double mean = flatMean - biasMean - darkShare * darkCurrentMean;
        return {{mean, mean, mean, mean}, false};
    }
    // The cache is keyed by the exact dark share, so a set used with and without autoFlat
    // recomputes on each switch.
    if (!set.mosaicFlatLevels || set.mosaicFlatLevels->first != darkShare)
        set.mosaicFlatLevels = std::make_pair(darkShare, siteMedians(set, darkShare));
    return {set.mosaicFlatLevels->second, true};
}

} // namespace engine
