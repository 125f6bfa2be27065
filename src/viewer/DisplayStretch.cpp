#include "viewer/DisplayStretch.h"

#include "engine/core/Image.h"

#include <algorithm>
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

} // namespace displaystretch
