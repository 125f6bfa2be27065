#include "engine/processing/KernelFilters.h"

#include "engine/core/BlankPixels.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/core/ImageMat.h"
#include "engine/core/ParallelRows.h"
#include "engine/core/SelectionMedian.h"
#include "engine/processing/BandedFilter.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>

namespace engine {
namespace {

void checkSize(int size) {
    if (size != 3 && size != 5 && size != 7)
        throw standardError(err::InvalidCall, "the kernel size must be 3, 5 or 7, not " + std::to_string(size));
}

void checkThreshold(double percent) {
    if (!(percent >= 0.0) || !std::isfinite(percent))
        throw standardError(err::InvalidCall,
                            "the threshold must be a percentage of 0 or more, not " + std::to_string(percent));
}

/// Replaces the pixels that stand out from their 3x3 median by more than the threshold;
/// `sign` +1 looks above the median (hot), -1 below (dead).
void repairAgainstMedian(Image &image, double percent, float sign) {
    checkThreshold(percent);
    BlankPixelGuard blanks(image);
    const auto share = static_cast<float>(percent / 100.0);
    cv::Mat median;
    filterInBands(image, 1, [&](const cv::Mat &input, int top, int rows, cv::Mat &output) {
        cv::medianBlur(input, median, 3);
        output.create(rows, input.cols, CV_32F);
        parallelRows(rows, [&](int r) {
            const float *row = input.ptr<float>(top + r);
            const float *local = median.ptr<float>(top + r);
            float *out = output.ptr<float>(r);
            for (int x = 0; x < input.cols; ++x)
                out[x] = sign * (row[x] - local[x]) > share * std::abs(local[x]) ? local[x] : row[x];
        });
    });
}

template <class Filter>
void filterInPlace(Image &image, Filter filter) {
    BlankPixelGuard blanks(image);
    cv::Mat pixels = matOf(image);
    filter(pixels);
}

/// Blank pixels take a value the filter never picks: the lowest float for a maximum, the
/// highest for a minimum. Every pixel's window holds the pixel itself, so no finite pixel
/// ends up with the stand-in.
template <class Filter>
void extremumFilterInPlace(Image &image, float neverPicked, Filter filter) {
    BlankPixelGuard blanks(image, neverPicked);
    cv::Mat pixels = matOf(image);
    filter(pixels);
}

} // namespace

void highPass(Image &image, bool more) {
    static const float fourNeighbours[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    static const float eightNeighbours[9] = {-1, -1, -1, -1, 9, -1, -1, -1, -1};
    const cv::Mat kernel(3, 3, CV_32F, const_cast<float *>(more ? eightNeighbours : fourNeighbours));
    filterInPlace(image, [&](cv::Mat &pixels) { cv::filter2D(pixels, pixels, CV_32F, kernel); });
}

void lowPass(Image &image, bool more) {
    filterInPlace(image, [more](cv::Mat &pixels) {
        if (more)
            cv::blur(pixels, pixels, cv::Size(3, 3));
        else
            cv::GaussianBlur(pixels, pixels, cv::Size(3, 3), 0.0); // OpenCV's fixed 3-tap kernel is [1 2 1] / 4
    });
}

void removeDeadPixels(Image &image, double percent) { repairAgainstMedian(image, percent, -1.0f); }

void removeHotPixels(Image &image, double percent) { repairAgainstMedian(image, percent, 1.0f); }

void averageFilter(Image &image, int size) {
    checkSize(size);
    filterInPlace(image, [size](cv::Mat &pixels) { cv::blur(pixels, pixels, cv::Size(size, size)); });
}

void medianFilter(Image &image, int size) {
    checkSize(size);
    BlankPixelGuard blanks(image);
    cv::Mat median;
    filterInBands(image, size / 2, [&](const cv::Mat &input, int top, int rows, cv::Mat &output) {
        // cv::medianBlur takes floats only up to 5 x 5; beyond it wants 8-bit data, which would
        // throw away the precision of a 16-bit or calibrated image.
        if (size <= 5)
            cv::medianBlur(input, median, size);
        else
            medianBlur7(input, median);
        output = median.rowRange(top, top + rows);
    });
}

void dilateFilter(Image &image, int size) {
    checkSize(size);
    extremumFilterInPlace(image, std::numeric_limits<float>::lowest(), [size](cv::Mat &pixels) {
        cv::dilate(pixels, pixels, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(size, size)));
    });
}

void erodeFilter(Image &image, int size) {
    checkSize(size);
    extremumFilterInPlace(image, std::numeric_limits<float>::max(), [size](cv::Mat &pixels) {
        cv::erode(pixels, pixels, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(size, size)));
    });
}

} // namespace engine
