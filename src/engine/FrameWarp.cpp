/*
 * Resamples a frame onto the reference grid with OpenCV's bicubic warp. It then marks as NaN each
 * pixel whose source lies off the frame or next to a blank pixel. Every other pixel is clamped to
 * the range of its four source neighbours, which removes the overshoot bicubic leaves next to
 * bright stars.
 */
#include "FrameWarp.h"

#include "ParallelFor.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

Image warpFrame(const Image &frame, const AffineTransform &frameToReference) {
    const int w = frame.width, h = frame.height;
    // Reference pixel -> frame pixel: the map warpAffine samples with.
    const AffineTransform back = frameToReference.inverse();
    const cv::Matx23d map(back.a11, back.a12, back.tx, back.a21, back.a22, back.ty);
    // Both Mats wrap the existing pixel buffers without copying; the source is only read.
    const cv::Mat source(h, w, CV_32F, const_cast<float *>(frame.pixels.data()));
    Image out(w, h);
    cv::Mat target(h, w, CV_32F, out.pixels.data());
    cv::warpAffine(source, target, map, target.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);

    const float blank = std::numeric_limits<float>::quiet_NaN();
    // Half a pixel of slack: the edge pixels' own area still counts as inside.
    const double low = -0.5, highX = w - 0.5, highY = h - 0.5;
    parallelFor(h, [&](std::ptrdiff_t row) {
        const int y = static_cast<int>(row);
        float *line = out.row(y);
        for (int x = 0; x < w; ++x) {
            const Point2 s = back.apply({static_cast<double>(x), static_cast<double>(y)});
            // With a width of 100, a source x from -0.5 up to just below 99.5 counts as inside;
            // the negated test also sends a NaN position to blank.
            if (!(s.x >= low && s.x < highX && s.y >= low && s.y < highY)) {
                line[x] = blank;
                continue;
            }
            // A source x of -0.3 floors to -1 and is clamped to column 0.
            const int x0 = std::clamp(static_cast<int>(std::floor(s.x)), 0, w - 1), x1 = std::min(x0 + 1, w - 1);
            const int y0 = std::clamp(static_cast<int>(std::floor(s.y)), 0, h - 1), y1 = std::min(y0 + 1, h - 1);
            const float a = frame.at(x0, y0), b = frame.at(x1, y0), c = frame.at(x0, y1), d = frame.at(x1, y1);
            if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d)) {
                line[x] = blank;
                continue;
            }
            // A NaN reached from further out stays NaN: clamp returns it unchanged.
            line[x] = std::clamp(line[x], std::min({a, b, c, d}), std::max({a, b, c, d}));
        }
    });
    return out;
}

} // namespace engine
