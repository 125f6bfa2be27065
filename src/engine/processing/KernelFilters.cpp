#include "engine/processing/KernelFilters.h"

#include "engine/core/BlankPixels.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/core/ImageMat.h"
#include "engine/core/ParallelRows.h"
#include "engine/core/PixelStatistics.h"
#include "engine/core/SelectionMedian.h"
#include "engine/processing/BandedFilter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

/// The noise of single pixels: the robust spread of the differences between horizontal
/// neighbours over sqrt 2. Differences ignore gradients and stars, which fill few pixels.
float pixelNoise(const Image &image) {
    if (image.width < 2)
        return 0.0f;
    const int rowStep = std::max(1, static_cast<int>(static_cast<std::size_t>(image.width) * image.height >> 20));
    std::vector<float> differences;
    for (int y = 0; y < image.height; y += rowStep) {
        const float *row = image.row(y);
        for (int x = 1; x < image.width; ++x)
            differences.push_back(row[x] - row[x - 1]);
    }
    return static_cast<float>(robustLevel(differences).sigma / std::sqrt(2.0));
}

/// Single-pixel spikes: hot (`sign` +1) or dead (-1) pixels. With N the 8 neighbours, m their
/// median, R the 16 pixels two steps away (the rim of the 5x5 square), t the threshold as a
/// fraction and s the image's pixel noise, a pixel p is hot when
///   1. p is above every pixel of N,
///   2. p - m > t |m|, and p - m > 5 s (a spike within the noise is noise), and
///   3. N does not rise above R: mean(N) - mean(R) <= 3 s sqrt(1/8 + 1/16), three times the
///      noise of that difference, or <= (p - m) / 10 where that is more (an image without
///      noise). A star's neighbours fall off from its core and stand above the rim by 0.4
///      times its spike or more (FWHM 1.8 px; wider stars more); a hot pixel's neighbours are
///      the sky or the wing around it, whose mean over the ring matches the rim's on any plane
///      and lies below it where a wing curves.
/// A dead pixel is the mirror of 1 and 2; no sky object makes a pixel darker than all eight
/// neighbours, so 3 has no mirror (a dead pixel on a star's wing, where the neighbours curve
/// below the rim, is repaired too). A spike takes m. Edges see the image mirrored about them.
void repairSpikes(Image &image, double percent, float sign) {
    checkThreshold(percent);
    BlankPixelGuard blanks(image);
    const auto share = static_cast<float>(percent / 100.0);
    const float noise = pixelNoise(image);
    const float minimumSpike = 5.0f * noise;
    const float largestBump = 3.0f * noise * std::sqrt(1.0f / 8.0f + 1.0f / 16.0f);
    cv::Mat padded;
    filterInBands(image, 2, [&](const cv::Mat &input, int top, int rows, cv::Mat &output) {
        cv::copyMakeBorder(input, padded, 2, 2, 2, 2, cv::BORDER_REFLECT_101);
        input.rowRange(top, top + rows).copyTo(output);
        parallelRows(rows, [&](int r) {
            const int y = top + r + 2;
            float *out = output.ptr<float>(r);
            for (int x = 2; x < input.cols + 2; ++x) {
                const float p = sign * padded.at<float>(y, x);
                float neighbours[8];
                int n = 0;
                float nearest = -std::numeric_limits<float>::infinity(), nearSum = 0.0f;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx != 0 || dy != 0) {
                            const float v = sign * padded.at<float>(y + dy, x + dx);
                            neighbours[n++] = v;
                            nearest = std::max(nearest, v);
                            nearSum += v;
                        }
                if (!(p > nearest))
                    continue;
                std::nth_element(neighbours, neighbours + 4, neighbours + 8);
                const float median = 0.5f * (neighbours[4] + *std::max_element(neighbours, neighbours + 4));
                const float spike = p - median;
                if (!(spike > share * std::abs(median)) || !(spike > minimumSpike))
                    continue;
                if (sign > 0.0f) {
                    float rimSum = 0.0f;
                    for (int d = -2; d <= 2; ++d)
                        rimSum += padded.at<float>(y - 2, x + d) + padded.at<float>(y + 2, x + d);
                    for (int d = -1; d <= 1; ++d)
                        rimSum += padded.at<float>(y + d, x - 2) + padded.at<float>(y + d, x + 2);
                    if (nearSum / 8.0f - rimSum / 16.0f > std::max(largestBump, 0.1f * spike))
                        continue;
                }
                out[x - 2] = sign * median;
            }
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

void removeDeadPixels(Image &image, double percent) { repairSpikes(image, percent, -1.0f); }

void removeHotPixels(Image &image, double percent) { repairSpikes(image, percent, 1.0f); }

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
