/*
 * Computes a size x size median filter over single-channel float images by partial sorting. It
 * pads a replicated-border copy of src, then fills each output row in parallel. For each pixel it
 * gathers the window from that copy and selects the middle value with nth_element. Reading only
 * from the padded copy means writing into dst never alters inputs still to be read.
 */
#include "SelectionMedian.h"

#include "ParallelFor.h"

#include <algorithm>
#include <vector>

namespace engine {

void selectionMedianBlur(const cv::Mat &src, cv::Mat &dst, int size) {
    CV_Assert(src.type() == CV_32F && size % 2 == 1 && size > 1);
    const int radius = size / 2;
    cv::Mat padded;
    cv::copyMakeBorder(src, padded, radius, radius, radius, radius, cv::BORDER_REPLICATE);
    dst.create(src.size(), CV_32F);
    const int width = src.cols;
    // The index of the median in the flattened window: size 3 gives 9 / 2 = 4, the fifth smallest
    // of nine; size 7 gives 24 of 49.
    const auto middle = static_cast<std::ptrdiff_t>(size * size / 2);
    parallelFor(src.rows, [&](std::ptrdiff_t y) {
        // Per-row buffers, so parallel rows never share scratch space.
        std::vector<float> window(static_cast<std::size_t>(size * size));
        std::vector<const float *> lines(static_cast<std::size_t>(size));
        for (int k = 0; k < size; ++k)
            lines[static_cast<std::size_t>(k)] = padded.ptr<float>(static_cast<int>(y) + k);
        float *out = dst.ptr<float>(static_cast<int>(y));
        for (int x = 0; x < width; ++x) {
            float *slot = window.data();
            for (const float *line : lines)
                slot = std::copy(line + x, line + x + size, slot);
            std::nth_element(window.begin(), window.begin() + middle, window.end());
            out[x] = window[static_cast<std::size_t>(middle)];
        }
    });
}

} // namespace engine
