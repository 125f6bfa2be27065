#include "engine/registration/FrameWarp.h"

#include "engine/core/ParallelFor.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

FrameWarper::FrameWarper(const Image &frame, const AffineTransform &frameToReference)
    : frame_(frame), back_(frameToReference.inverse()), finite_(allFinite(frame)) {}

void FrameWarper::warpRows(int firstRow, int rows, float *out) const {
    const Image &frame = frame_;
    const AffineTransform &back = back_;
    const int w = frame.width, h = frame.height;
    // The map warpAffine samples with, for output rows counted from firstRow.
    const cv::Matx23d map(back.a11, back.a12, back.tx + back.a12 * firstRow, back.a21, back.a22,
                          back.ty + back.a22 * firstRow);
    const cv::Mat source(h, w, CV_32F, const_cast<float *>(frame.pixels.data()));
    cv::Mat target(rows, w, CV_32F, out);
    cv::warpAffine(source, target, map, target.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);

    const float blank = std::numeric_limits<float>::quiet_NaN();
    const bool finite = finite_;
    // Half a pixel of slack: the edge pixels' own area still counts as inside.
    const double low = -0.5, highX = w - 0.5, highY = h - 0.5;
    parallelFor(rows, [&](std::ptrdiff_t row) {
        const int y = firstRow + static_cast<int>(row);
        float *line = out + row * w;
        // Along a row the source position moves by (a11, a21) per pixel.
        double sx = back.a12 * y + back.tx, sy = back.a22 * y + back.ty;
        for (int x = 0; x < w; ++x, sx += back.a11, sy += back.a21) {
            if (!(sx >= low && sx < highX && sy >= low && sy < highY)) {
                line[x] = blank;
                continue;
            }
            // Truncation is the floor here except on (-0.5, 0), which the clamp takes to 0.
            const int x0 = std::max(static_cast<int>(sx), 0), x1 = std::min(x0 + 1, w - 1);
            const int y0 = std::max(static_cast<int>(sy), 0), y1 = std::min(y0 + 1, h - 1);
            const float *top = frame.row(y0), *bottom = frame.row(y1);
            const float a = top[x0], b = top[x1], c = bottom[x0], d = bottom[x1];
            if (!finite && (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d))) {
                line[x] = blank;
                continue;
            }
            // Bicubic overshoot is clamped to the four neighbours (no ringing around hot
            // pixels); a NaN reached from further out stays NaN, since it fails both tests.
            const float least = std::min(std::min(a, b), std::min(c, d));
            const float most = std::max(std::max(a, b), std::max(c, d));
            const float v = line[x];
            line[x] = v < least ? least : (v > most ? most : v);
        }
    });
}

Image warpFrame(const Image &frame, const AffineTransform &frameToReference) {
    Image out(frame.width, frame.height);
    FrameWarper(frame, frameToReference).warpRows(0, frame.height, out.pixels.data());
    return out;
}

} // namespace engine
