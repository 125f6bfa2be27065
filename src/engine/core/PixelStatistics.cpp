#include "engine/core/PixelStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

/// Fewer values than this are selected in place at once: a histogram's set-up would cost more.
constexpr std::size_t histogramFrom = std::size_t{1} << 15;
constexpr int keyBits = 16; // sign, exponent and 7 mantissa bits: 1 / 128 of a value's octave

/// A float's bits turned into an unsigned number in the order of the values (for values that
/// are not NaN; -0 just below +0, which leaves the middle value's value as it is).
std::uint32_t orderKey(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t flip = (0u - (bits >> 31)) | 0x80000000u; // negatives: all bits; else the sign
    return bits ^ flip;
}

std::uint32_t binOf(float value) { return orderKey(value) >> (32 - keyBits); }

/// The middle value of values[0..count), as medianInPlace states, with nth_element run on the
/// few values near the middle only: one pass counts the values in bins of their leading
/// bits, which tells the bins the middle ranks fall in, a second picks those bins' values.
/// Both passes are free of branches on the values. False, and nothing computed, when a
/// value is NaN (nth_element's own order applies then).
bool middleByBins(const float *values, std::size_t count, float &median) {
    std::vector<std::uint32_t> bins(std::size_t{1} << keyBits, 0);
    bool anyNaN = false;
    for (std::size_t i = 0; i < count; ++i) {
        anyNaN |= values[i] != values[i];
        ++bins[binOf(values[i])];
    }
    if (anyNaN)
        return false;
    // The ranks wanted: count / 2, and below it the lower middle one for an even count.
    const std::size_t upperRank = count / 2, lowerRank = count % 2 == 1 ? upperRank : upperRank - 1;
    std::size_t below = 0, bin = 0;
    while (below + bins[bin] <= lowerRank)
        below += bins[bin++];
    const std::uint32_t firstBin = static_cast<std::uint32_t>(bin);
    std::size_t through = below;
    while (through + bins[bin] <= upperRank)
        through += bins[bin++];
    const std::uint32_t binSpan = static_cast<std::uint32_t>(bin) - firstBin;
    // Every value is written, but only those in the bins advance the end: one slot spare.
    std::vector<float> near(through + bins[bin] - below + 1);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        near[kept] = values[i];
        kept += binOf(values[i]) - firstBin <= binSpan;
    }
    float *middle = near.data() + (upperRank - below);
    std::nth_element(near.data(), middle, near.data() + kept);
    if (count % 2 == 1) {
        median = *middle;
    } else {
        const float lower = *std::max_element(near.data(), middle);
        median = lower + (*middle - lower) * 0.5f;
    }
    return true;
}

} // namespace

float medianInPlace(float *values, std::size_t count) {
    if (float median; count >= histogramFrom && middleByBins(values, count, median))
        return median;
    float *middle = values + count / 2;
    std::nth_element(values, middle, values + count);
    if (count % 2 == 1)
        return *middle;
    // The lower middle value is the largest of the half that nth_element left below.
    const float lower = *std::max_element(values, middle);
    return lower + (*middle - lower) * 0.5f;
}

std::size_t sampleStep(std::size_t count, std::size_t maxCount) {
    // An odd step does not fall into step with the rows of an even width.
    return (count / std::max<std::size_t>(1, maxCount)) | 1;
}

std::vector<float> finitePixelSample(const float *pixels, std::size_t count, std::size_t maxCount, bool *allFinite) {
    const std::size_t step = sampleStep(count, maxCount);
    std::vector<float> values;
    values.reserve(count / step + 1);
    // A block at a time: every pixel of it checked (branch-free, so that it vectorises) while
    // the block is in cache for its samples, which alone would read every cache line anyway.
    constexpr std::size_t blockSize = 4096;
    int nonFinite = 0;
    std::size_t next = 0; // the next sampled pixel
    for (std::size_t block = 0; block < count; block += blockSize) {
        const std::size_t end = std::min(block + blockSize, count);
        if (allFinite)
            for (std::size_t k = block; k < end; ++k)
                nonFinite |= !(pixels[k] - pixels[k] == 0.0f); // NaN - NaN and Inf - Inf are NaN
        for (; next < end; next += step)
            if (std::isfinite(pixels[next]))
                values.push_back(pixels[next]);
    }
    if (allFinite)
        *allFinite = nonFinite == 0;
    return values;
}

RobustLevel robustLevel(std::vector<float> &values) {
    if (values.empty())
        return {};
    const double median = medianInPlace(values.data(), values.size());
    std::vector<float> deviations(values.size());
    std::transform(values.begin(), values.end(), deviations.begin(),
                   [median](float v) { return static_cast<float>(std::abs(v - median)); });
    return {median, 1.4826 * medianInPlace(deviations.data(), deviations.size())};
}

double sigmaClippedMedian(std::vector<float> &values, double kappa, int iterations, std::size_t *kept) {
    std::size_t count = values.size();
    double median = 0.0;
    for (int round = 0; count > 0; ++round) {
        const auto end = values.begin() + static_cast<std::ptrdiff_t>(count);
        std::vector<float> current(values.begin(), end);
        const RobustLevel level = robustLevel(current);
        median = level.median;
        if (round == iterations)
            break;
        const double limit = kappa * level.sigma;
        const auto survivorsEnd =
            std::partition(values.begin(), end, [&](float v) { return std::abs(v - median) <= limit; });
        const auto survivors = static_cast<std::size_t>(survivorsEnd - values.begin());
        if (survivors == count || survivors == 0)
            break;
        count = survivors;
    }
    if (kept)
        *kept = count;
    return median;
}

double skyBackground(const Image &image) {
    // A quarter of a million pixels place the level far inside the noise.
    std::vector<float> sample = finitePixelSample(image, std::size_t{1} << 18);
    return sigmaClippedMedian(sample);
}

} // namespace engine
