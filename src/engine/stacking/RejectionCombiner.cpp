/*
 * Combines a block of frames with per-pixel rejection, chunkPixels pixels at a time, each OpenMP
 * thread with its own ChunkSpace. gather transposes the frames' chunk into a frame-major buffer
 * with blanks as +infinity, and applyNetwork sorts every pixel's column at once. The rejector then
 * trims each column. Kept values are averaged either by the vectorised sumKept or, with weights,
 * from the unsorted copy, where each value still sits beside its frame's weight. Rejection counts
 * are reduced across threads and added to the caller's tally.
 */
#include "engine/stacking/RejectionCombiner.h"

#include "engine/stacking/SortingNetwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <opencv2/core/hal/intrin.hpp>

namespace engine {
namespace {

/// One thread's working space, allocated once per block, never per pixel.
struct ChunkSpace {
    // values is allocated only with weights: only weightedMean needs each value in frame order.
    ChunkSpace(std::size_t frameCount, bool weighted)
        : values(weighted ? frameCount * chunkPixels : 0), sorted(frameCount * chunkPixels) {}
    std::vector<float> values; // weighted only: frame i's pixels of the chunk at i * chunkPixels, as read
    std::vector<float> sorted; // the same, each pixel's values sorted, blanks last
    std::array<int, chunkPixels> finite{};
    std::array<KeptRange, chunkPixels> kept{};
    alignas(16) std::array<double, chunkPixels> keptFirst{}, keptLast{}; // kept, laid out for vectors
    alignas(16) std::array<double, chunkPixels> sums{};
};

void gather(const std::vector<const float *> &frames, std::size_t first, std::size_t length, ChunkSpace &space) {
    const float last = std::numeric_limits<float>::infinity();
    space.finite.fill(0);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const float *source = frames[i] + first;
        float *sorted = space.sorted.data() + i * chunkPixels;
        if (!space.values.empty()) {
            float *values = space.values.data() + i * chunkPixels;
            std::copy(source, source + length, values);
            std::fill(values + length, values + chunkPixels, 0.0f);
        }
        for (std::size_t p = 0; p < length; ++p) {
            // x == x is false only for NaN, so a NaN becomes +infinity, sorts after every finite
            // value and stays out of finite[p].
            const bool present = source[p] == source[p];
            space.finite[p] += present;
            sorted[p] = present ? source[p] : last; // blanks sort last, out of every pixel's count
        }
        // Past length, the last chunk gets zeros counted as finite in every frame, so the network
        // and the vector code always run over whole chunks; these pixels are never written out.
        std::fill(sorted + length, sorted + chunkPixels, 0.0f); // the tail: present zeros, never combined
        for (std::size_t p = length; p < chunkPixels; ++p)
            ++space.finite[p];
    }
}

/// Each pixel's sum of its kept values, lowest first, for all the chunk's pixels at once,
/// two to a vector: a value outside the pixel's range adds +0, which leaves the sum as it is
/// (begun at +0, it is never -0).
void sumKept(ChunkSpace &space, std::size_t frameCount) {
    using namespace cv;
    for (std::size_t p = 0; p < chunkPixels; ++p) {
        // The ranges are copied to doubles so the comparison with rank runs in the same double
        // lanes as the values.
        space.keptFirst[p] = space.kept[p].first;
        space.keptLast[p] = space.kept[p].last;
    }
    space.sums.fill(0.0);
    double *sums = space.sums.data();
    const double *first = space.keptFirst.data(), *last = space.keptLast.data();
    const v_float64x2 zero = v_setzero_f64();
    for (std::size_t i = 0; i < frameCount; ++i) {
        const float *values = space.sorted.data() + i * chunkPixels;
        const v_float64x2 rank = v_setall_f64(static_cast<double>(i));
        for (std::size_t p = 0; p < chunkPixels; p += 2) {
            // Two floats are read and widened to doubles, so the sums keep double precision.
            const v_float64x2 value = v_cvt_f64(v_load_low(values + p));
            // True where first <= i < last: a kept range {1, 4} adds sorted positions 1, 2 and 3.
            const v_float64x2 kept = (rank >= v_load(first + p)) & (rank < v_load(last + p));
            v_store(sums + p, v_load(sums + p) + v_select(kept, value, zero));
        }
    }
}

/// The weighted mean of the pixel's values within [low, high]; NaN fails both tests.
float weightedMean(const ChunkSpace &space, std::size_t p, const std::vector<float> &weights, float low, float high) {
    double sum = 0.0, weight = 0.0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const float v = space.values[i * chunkPixels + p];
        // low and high are the smallest and largest kept sorted values, so this test picks the
        // kept values out of the unsorted frame order.
        if (v >= low && v <= high) {
            sum += static_cast<double>(weights[i]) * v;
            weight += weights[i];
        }
    }
    return static_cast<float>(sum / weight);
}

} // namespace

void combineRejectingBlock(const std::vector<const float *> &frames, std::size_t pixelCount,
                           const RejectingCombine &combine, float *out, float *rejectedLow, float *rejectedHigh,
                           RejectionTally &tally) {
    const std::size_t frameCount = frames.size();
    // The network depends only on the frame count, so it is built once and read by every thread.
    const std::vector<Comparator> sorting = sortingNetwork(frameCount);
    const std::ptrdiff_t chunks = static_cast<std::ptrdiff_t>((pixelCount + chunkPixels - 1) / chunkPixels);
    const float blank = std::numeric_limits<float>::quiet_NaN();
    std::uint64_t low = 0, high = 0, values = 0;
#pragma omp parallel reduction(+ : low, high, values)
    {
        // Inside the parallel region but outside the loop: one allocation per thread.
        ChunkSpace space(frameCount, !combine.weights.empty());
#pragma omp for schedule(static)
        for (std::ptrdiff_t chunk = 0; chunk < chunks; ++chunk) {
            const std::size_t first = static_cast<std::size_t>(chunk) * chunkPixels;
            const std::size_t length = std::min(chunkPixels, pixelCount - first);
            gather(frames, first, length, space);
            applyNetwork(sorting, space.sorted.data());
            // Without a rejector, positions 0 to finite[p] are kept, which is every value before
            // the +infinity blanks.
            if (combine.rejector)
                combine.rejector->rejectChunk(space.sorted.data(), chunkPixels, space.finite.data(), length,
                                              space.kept.data());
            else
                for (std::size_t p = 0; p < length; ++p)
                    space.kept[p] = {0, space.finite[p]};
            if (combine.weights.empty())
                sumKept(space, frameCount);
            for (std::size_t p = 0; p < length; ++p) {
                const int n = space.finite[p];
                const KeptRange kept = space.kept[p];
                const auto sortedAt = [&](int i) { return space.sorted[static_cast<std::size_t>(i) * chunkPixels + p]; };
                float result = blank;
                // Every value rejected: fall back to the median of all n finite values; with n 4
                // it averages sorted positions 1 and 2.
                if (n > 0 && kept.first >= kept.last) {
                    result = 0.5f * (sortedAt((n - 1) / 2) + sortedAt(n / 2));
                } else if (n > 0 && combine.weights.empty()) {
                    result = static_cast<float>(space.sums[p] / (kept.last - kept.first));
                } else if (n > 0) {
                    result = weightedMean(space, p, combine.weights, sortedAt(kept.first), sortedAt(kept.last - 1));
                }
                out[first + p] = result;
                const int rejectedBelow = kept.first, rejectedAbove = n - kept.last;
                if (rejectedLow) {
                    rejectedLow[first + p] = static_cast<float>(rejectedBelow);
                    rejectedHigh[first + p] = static_cast<float>(rejectedAbove);
                }
                // Per-thread counters, summed by the OpenMP reduction; values counts finite values
                // looked at.
                low += static_cast<std::uint64_t>(rejectedBelow);
                high += static_cast<std::uint64_t>(rejectedAbove);
                values += static_cast<std::uint64_t>(n);
            }
        }
    }
    // Added, not assigned, so the caller's tally spans every block.
    tally.low += low;
    tally.high += high;
    tally.values += values;
}

} // namespace engine
