/*
 * Flips, mirrors and resamples single-plane float images. Flip and mirror reverse rows or columns
 * with cv::flip on the image's matrix. Resizing checks the target size, resamples into a new image
 * and marks output pixels blank where the resampled blank mask reaches one half, then replaces the
 * original. doubleImageSize checks its size limit and then passes the doubled size to resizeImage.
 */
#include "engine/processing/ImageGeometry.h"

#include "engine/core/BlankPixels.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/core/ImageMat.h"
#include "engine/core/ParallelRows.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr int largestSide = 32767;

int wholeSide(double value, const char *name) {
    const double rounded = std::round(value);
    // The negated test also refuses NaN, since comparisons with NaN are false; 0.4 rounds to 0 and
    // is refused, 1.5 rounds to 2.
    if (!(rounded >= 1.0 && rounded <= largestSide))
        throw standardError(err::InvalidCall, std::string("the ") + name + " must be 1 to " +
                                                  std::to_string(largestSide) + " pixels, not " +
                                                  std::to_string(value));
    return static_cast<int>(rounded);
}

} // namespace

void flipImage(Image &image) {
    cv::Mat pixels = matOf(image);
    cv::flip(pixels, pixels, 0);
}

void mirrorImage(Image &image) {
    cv::Mat pixels = matOf(image);
    cv::flip(pixels, pixels, 1);
}

void resizeImage(Image &image, double width, double height) {
    const int newWidth = wholeSide(width, "width");
    const int newHeight = wholeSide(height, "height");
    // Area averaging is used only when neither side grows: 100 x 50 to 80 x 60 grows the height,
    // so cubic is chosen.
    const bool shrinks = newWidth <= image.width && newHeight <= image.height;
    const int interpolation = shrinks ? cv::INTER_AREA : cv::INTER_CUBIC;
    Image resized(newWidth, newHeight);
    cv::Mat out = matOf(resized);
    {
        // The guard is scoped so that it ends before the resampled image replaces the original.
        BlankPixelGuard blanks(image);
        cv::resize(matOf(image), out, out.size(), 0.0, 0.0, interpolation);
        if (blanks.any()) {
            const Image mask = blanks.blankMask();
            cv::Mat coverage;
            // Pixels where this coverage is 0.5 or more become NaN again after the resample.
            cv::resize(matOf(mask), coverage, out.size(), 0.0, 0.0, shrinks ? cv::INTER_AREA : cv::INTER_LINEAR);
            parallelRows(newHeight, [&](int y) {
                float *row = out.ptr<float>(y);
                const float *share = coverage.ptr<float>(y);
                for (int x = 0; x < newWidth; ++x)
                    if (share[x] >= 0.5f)
                        row[x] = std::numeric_limits<float>::quiet_NaN();
            });
        }
    }
    image = std::move(resized);
}

void doubleImageSize(Image &image) {
    // Integer half of 32767 is 16383: a width of 16383 doubles to 32766, while 16384 is refused.
    if (image.width > largestSide / 2 || image.height > largestSide / 2)
        throw standardError(err::InvalidCall, "the image is " + std::to_string(image.width) + " x " +
                                                  std::to_string(image.height) +
                                                  " pixels: doubled it would pass 32767 pixels a side");
    resizeImage(image, 2.0 * image.width, 2.0 * image.height);
}

} // namespace engine
