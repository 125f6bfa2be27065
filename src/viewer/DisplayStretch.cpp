/*
 * Turns float engine images into 8-bit Qt images for display and picks histogram bins. toGrey maps
 * one plane through the engine's grey mapping. toColour makes three such greys and interleaves
 * them into RGB32. shrink box-averages an image that is already shown. histogramBins widens bins
 * to whole multiples of a level when holdsWholeNumbers finds integer data.
 */
#include "viewer/DisplayStretch.h"

#include "engine/core/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace displaystretch {

QImage toGrey(const engine::Image &image, double black, double white, const engine::DisplayLut &lut) {
    QImage grey(image.width, image.height, QImage::Format_Grayscale8);
    // The line stride is passed because Qt pads every scan line to a 4-byte boundary: at width 5 a
    // line is 8 bytes, not 5.
    engine::mapToGrey(image, black, white, lut, grey.bits(), static_cast<std::size_t>(grey.bytesPerLine()));
    return grey;
}

QImage toColour(const std::array<const engine::Image *, 3> &planes, const std::array<ChannelMapping, 3> &mappings) {
    // All three planes are read at plane 0's width and height.
    const int width = planes[0]->width, height = planes[0]->height;
    std::array<QImage, 3> channels;
    for (std::size_t c = 0; c < 3; ++c)
        channels[c] = toGrey(*planes[c], mappings[c].black, mappings[c].white, *mappings[c].lut);
    QImage colour(width, height, QImage::Format_RGB32);
#pragma omp parallel for schedule(static)
    // Rows are independent, so OpenMP splits them across threads, and each thread writes only its
    // own output lines.
    for (int y = 0; y < height; ++y) {
        const uchar *red = channels[0].constScanLine(y), *green = channels[1].constScanLine(y),
                    *blue = channels[2].constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(colour.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = qRgb(red[x], green[x], blue[x]);
    }
    return colour;
}

QImage shrink(const QImage &shown, int factor) {
    // Grey has one byte per pixel; RGB32 four (its unused alpha byte stays 255 in the mean).
    const int depth = shown.format() == QImage::Format_Grayscale8 ? 1 : 4;
    // Ceiling division: width 10 with factor 4 gives 3 output columns, and the last of them
    // averages 2 source columns.
    const int width = (shown.width() + factor - 1) / factor, height = (shown.height() + factor - 1) / factor;
    QImage small(width, height, shown.format());
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const int rowEnd = std::min(shown.height(), (y + 1) * factor);
        // Each output row gets fresh sums, one per channel of each output pixel, so threads share
        // no accumulator.
        std::vector<unsigned> sums(static_cast<std::size_t>(width * depth), 0);
        for (int row = y * factor; row < rowEnd; ++row) {
            const uchar *in = shown.constScanLine(row);
            for (int x = 0; x < shown.width(); ++x)
                for (int b = 0; b < depth; ++b)
                    sums[static_cast<std::size_t>(x / factor * depth + b)] += in[x * depth + b];
        }
        uchar *out = small.scanLine(y);
        const int rows = rowEnd - y * factor;
        for (int x = 0; x < width; ++x) {
            // Edge blocks count only the pixels they hold: width 10, factor 4 and x 2 give columns
            // = 10 - 8 = 2.
            const int columns = std::min(shown.width(), (x + 1) * factor) - x * factor;
            const unsigned count = static_cast<unsigned>(rows * columns);
            for (int b = 0; b < depth; ++b)
                out[x * depth + b] =
                    static_cast<uchar>((sums[static_cast<std::size_t>(x * depth + b)] + count / 2) / count);
        }
    }
    return small;
}

HistogramBins histogramBins(double low, double high, bool wholeNumbers, int maxBins) {
    maxBins = std::max(1, maxBins);
    // A reversed, empty or NaN range becomes one unit wide, so the bins always have a positive
    // width.
    if (!(high > low))
        high = low + 1.0;
    if (!wholeNumbers)
        return {low, high, maxBins};
    const double first = std::floor(low), last = std::ceil(high);
    const double levels = last - first + 1.0;
    // Example: low 0.2, high 9.7, maxBins 4 gives levels 0..10 (11 of them), perBin ceil(2.75) =
    // 3, bins ceil(11/3) = 4, and a span from -0.5 to 11.5.
    const double perBin = std::ceil(levels / maxBins);
    const int bins = static_cast<int>(std::ceil(levels / perBin));
    return {first - 0.5, first - 0.5 + bins * perBin, bins};
}

bool holdsWholeNumbers(const engine::Image &image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [](float v) { return !std::isfinite(v) || v == std::nearbyint(v); });
}

} // namespace displaystretch
