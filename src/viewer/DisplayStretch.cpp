#include "viewer/DisplayStretch.h"

#include "engine/core/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace displaystretch {

QImage toGrey(const engine::Image &image, double black, double white, const engine::DisplayLut &lut) {
    QImage grey(image.width, image.height, QImage::Format_Grayscale8);
    engine::mapToGrey(image, black, white, lut, grey.bits(), static_cast<std::size_t>(grey.bytesPerLine()));
    return grey;
}

QImage shrink(const QImage &grey, int factor) {
    const int width = (grey.width() + factor - 1) / factor, height = (grey.height() + factor - 1) / factor;
    QImage small(width, height, QImage::Format_Grayscale8);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const int rowEnd = std::min(grey.height(), (y + 1) * factor);
        std::vector<unsigned> sums(static_cast<std::size_t>(width), 0);
        for (int row = y * factor; row < rowEnd; ++row) {
            const uchar *in = grey.constScanLine(row);
            for (int x = 0; x < grey.width(); ++x)
                sums[static_cast<std::size_t>(x / factor)] += in[x];
        }
        uchar *out = small.scanLine(y);
        const int rows = rowEnd - y * factor;
        for (int x = 0; x < width; ++x) {
            const int columns = std::min(grey.width(), (x + 1) * factor) - x * factor;
            const unsigned count = static_cast<unsigned>(rows * columns);
            out[x] = static_cast<uchar>((sums[static_cast<std::size_t>(x)] + count / 2) / count);
        }
    }
    return small;
}

HistogramBins histogramBins(double low, double high, bool wholeNumbers, int maxBins) {
    maxBins = std::max(1, maxBins);
    if (!(high > low))
        high = low + 1.0;
    if (!wholeNumbers)
        return {low, high, maxBins};
    const double first = std::floor(low), last = std::ceil(high);
    const double levels = last - first + 1.0;
    const double perBin = std::ceil(levels / maxBins);
    const int bins = static_cast<int>(std::ceil(levels / perBin));
    return {first - 0.5, first - 0.5 + bins * perBin, bins};
}

bool holdsWholeNumbers(const engine::Image &image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [](float v) { return !std::isfinite(v) || v == std::nearbyint(v); });
}

} // namespace displaystretch
