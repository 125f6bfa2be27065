#include "engine/core/SelectionMedian.h"

#include "engine/core/ParallelRows.h"

#include <algorithm>
#include <array>
#include <vector>

namespace engine {
namespace {

constexpr int side = 7;
constexpr int count = side * side;      // 49 values, the median is the 25th
constexpr int firstSet = count / 2 + 2; // forgetful selection starts with 26
constexpr int lanes = 64;               // pixels of a row handled together

/// Forgetful selection: of the first 26 values neither the smallest nor the largest can be
/// the median of all 49, so both are dropped and the next value taken in; repeated until
/// all 49 are in, the 3 left hold the median in their middle. Every step is a min or a max
/// per pixel, so `lanes` pixels go through it side by side and the compiler vectorises it.
/// `window[k]` points at the k-th value of the first pixel's window; pixel p reads window[k][p].
/// Built also for wider vector units, picked at run time: the work is nothing but min and max.
__attribute__((target_clones("avx512f", "avx2", "default"))) void
selectMedians(const std::array<const float *, count> &window, int pixels, float *out) {
    alignas(64) float set[firstSet][lanes];
    alignas(64) float low[lanes];
    alignas(64) float high[lanes];
    for (int k = 0; k < firstSet; ++k)
        std::copy(window[static_cast<std::size_t>(k)], window[static_cast<std::size_t>(k)] + pixels, set[k]);
    int size = firstSet;
    for (int next = firstSet; next < count; ++next, --size) {
        float *first = set[0];
        const float *last = set[size - 1];
        for (int p = 0; p < lanes; ++p) {
            low[p] = std::min(first[p], last[p]);
            high[p] = std::max(first[p], last[p]);
        }
        // Each value in between passes low and high: they end as the set's extremes, and
        // the value left in the slot is the middle of the three.
        for (int k = 1; k < size - 1; ++k) {
            float *values = set[k];
            for (int p = 0; p < lanes; ++p) {
                const float v = values[p];
                const float above = std::max(low[p], v);
                low[p] = std::min(low[p], v);
                values[p] = std::min(above, high[p]);
                high[p] = std::max(above, high[p]);
            }
        }
        // The smallest and largest are gone; the next value takes the first slot.
        std::copy(window[static_cast<std::size_t>(next)], window[static_cast<std::size_t>(next)] + pixels, first);
    }
    // Three are left, with the median in their middle.
    for (int p = 0; p < pixels; ++p) {
        const float a = set[0][p], b = set[1][p], c = set[2][p];
        out[p] = std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
}

} // namespace

void medianBlur7(const cv::Mat &src, cv::Mat &dst) {
    CV_Assert(src.type() == CV_32F);
    constexpr int radius = side / 2;
    cv::Mat padded;
    cv::copyMakeBorder(src, padded, radius, radius, radius, radius, cv::BORDER_REPLICATE);
    dst.create(src.size(), CV_32F);
    const int width = src.cols;
    parallelRows(src.rows, [&](int y) {
        float *out = dst.ptr<float>(y);
        std::array<const float *, count> window;
        for (int x0 = 0; x0 < width; x0 += lanes) {
            for (int dy = 0; dy < side; ++dy)
                for (int dx = 0; dx < side; ++dx)
                    window[static_cast<std::size_t>(dy * side + dx)] =
                        padded.ptr<float>(y + dy) + x0 + dx;
            selectMedians(window, std::min(lanes, width - x0), out + x0);
        }
    });
}

} // namespace engine
