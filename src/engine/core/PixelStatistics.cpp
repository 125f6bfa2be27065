#include "engine/core/PixelStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

/// A float's bits turned so that the keys order as the values do (-0 just below +0): a
/// negative float's bits count down as it grows, so they are inverted.
std::uint32_t orderKey(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

float fromOrderKey(std::uint32_t key) {
    const std::uint32_t bits = (key & 0x80000000u) ? key & 0x7fffffffu : ~key;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

/// 1 for a NaN, else 0: tested on the bits, so that loops vectorise (a float comparison may
/// trap, which keeps the compiler from vectorising it).
std::uint32_t isNaNBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7fffffffu) > 0x7f800000u;
}

/// Fewer values than this are selected by nth_element alone, which is quicker for them.
constexpr std::size_t radixSelectFrom = std::size_t{1} << 14;

} // namespace

bool anyNaN(const float *values, std::size_t count) {
    std::uint32_t nan = 0;
    for (std::size_t i = 0; i < count; ++i)
        nan |= isNaNBits(values[i]);
    return nan != 0;
}

bool copyNoticingNaN(const float *from, std::size_t count, float *to) {
    std::uint32_t nan = 0;
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
        nan |= isNaNBits(from[i]);
    }
    return nan != 0;
}

std::pair<float, float> rankedValues(const float *values, std::size_t count, std::size_t lowRank,
                                     std::size_t highRank) {
    if (count < radixSelectFrom) {
        std::vector<float> copy(values, values + count);
        const auto low = copy.begin() + static_cast<std::ptrdiff_t>(lowRank);
        std::nth_element(copy.begin(), low, copy.end());
        if (highRank == lowRank)
            return {*low, *low};
        const auto high = copy.begin() + static_cast<std::ptrdiff_t>(highRank);
        std::nth_element(low + 1, high, copy.end());
        return {*low, *high};
    }
    // One pass counts the values by the top half of their keys; a second gathers the keys
    // of the one or two buckets holding the ranks, a small share of the values, in which
    // nth_element finds them. Keys and floats correspond one to one, so the values come
    // back exactly.
    std::vector<std::uint32_t> buckets(std::size_t{1} << 16, 0);
    for (std::size_t i = 0; i < count; ++i)
        ++buckets[orderKey(values[i]) >> 16];
    std::size_t below = 0, lowBucket = 0, highBucket = 0, belowLow = 0, belowHigh = 0;
    for (std::size_t bucket = 0, found = 0; found < 2; ++bucket) {
        const std::size_t next = below + buckets[bucket];
        if (found == 0 && lowRank < next) {
            lowBucket = bucket;
            belowLow = below;
            ++found;
        }
        if (found == 1 && highRank < next) {
            highBucket = bucket;
            belowHigh = below;
            ++found;
        }
        below = next;
    }
    std::vector<std::uint32_t> lowKeys, highKeys;
    lowKeys.reserve(buckets[lowBucket]);
    if (highBucket != lowBucket)
        highKeys.reserve(buckets[highBucket]);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t key = orderKey(values[i]);
        if (key >> 16 == lowBucket)
            lowKeys.push_back(key);
        else if (key >> 16 == highBucket)
            highKeys.push_back(key);
    }
    const auto select = [](std::vector<std::uint32_t> &keys, std::size_t rank) {
        std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(rank), keys.end());
        return fromOrderKey(keys[rank]);
    };
    const float low = select(lowKeys, lowRank - belowLow);
    const float high = highBucket == lowBucket ? select(lowKeys, highRank - belowLow) : select(highKeys, highRank - belowHigh);
    return {low, high};
}

float medianInPlace(float *values, std::size_t count) {
    if (count >= radixSelectFrom && !anyNaN(values, count)) {
        const auto [lower, upper] = rankedValues(values, count, (count - 1) / 2, count / 2);
        return count % 2 == 1 ? upper : lower + (upper - lower) * 0.5f;
    }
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
