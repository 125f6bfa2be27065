/*
 * Filters an image in place, band by band. Each band's rows, plus up to radius rows on either
 * side, are copied into one buffer for the filter, and the filter's output replaces the band.
 * Earlier bands are already overwritten, so the last radius original rows of each band are kept in
 * carry for the next band.
 */
#include "engine/processing/BandedFilter.h"

#include <algorithm>
#include <vector>

namespace engine {

void filterInBands(Image &image, int radius, const BandFilter &filter, int bandRows) {
    const int width = image.width;
    // For example, a 4096-wide image gets 256 rows a band.
    if (bandRows <= 0)
        bandRows = std::max(16, (1 << 20) / std::max(1, width));
    // Only the last band can be shorter than bandRows, so every carried band holds at least radius
    // rows and carry takes only that band's own originals.
    bandRows = std::max(bandRows, radius);
    std::vector<float> inputBuffer(static_cast<std::size_t>(bandRows + 2 * radius) * width);
    std::vector<float> carry(static_cast<std::size_t>(radius) * width); // original rows above the band
    cv::Mat output;
    for (int y0 = 0; y0 < image.height; y0 += bandRows) {
        const int y1 = std::min(image.height, y0 + bandRows);
        const int top = std::min(radius, y0);
        const int bottom = std::min(radius, image.height - y1);
        const int inputRows = top + (y1 - y0) + bottom;
        float *in = inputBuffer.data();
        // The rows above were overwritten by the previous band: their originals are in carry.
        std::copy(carry.end() - static_cast<std::ptrdiff_t>(top) * width, carry.end(), in);
        std::copy(image.row(y0), image.row(y1 - 1) + width + static_cast<std::ptrdiff_t>(bottom) * width,
                  in + static_cast<std::ptrdiff_t>(top) * width);
        const cv::Mat input(inputRows, width, CV_32F, in);
        filter(input, top, y1 - y0, output);
        CV_Assert(output.rows == y1 - y0 && output.cols == width && output.type() == CV_32F);
        // The last band needs no carry, and with radius 0 carry is empty.
        if (radius > 0 && y1 < image.height) {
            const float *lastRows = in + static_cast<std::ptrdiff_t>(top + (y1 - y0) - radius) * width;
            std::copy(lastRows, lastRows + carry.size(), carry.begin());
        }
        for (int y = y0; y < y1; ++y) {
            const float *row = output.ptr<float>(y - y0);
            std::copy(row, row + width, image.row(y));
        }
    }
}

} // namespace engine
