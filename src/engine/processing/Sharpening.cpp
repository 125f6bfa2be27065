#include "engine/processing/Sharpening.h"

#include "engine/core/BlankPixels.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/core/ImageMat.h"
#include "engine/core/ParallelRows.h"
#include "engine/core/PixelStatistics.h"
#include "engine/processing/BandedFilter.h"
#include "engine/processing/FourierFilters.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

void checkCutoff(SharpenBlur blur, double cutoffPercent) {
    if (blur == SharpenBlur::Fourier && !(cutoffPercent >= 0.0 && cutoffPercent <= 100.0))
        throw standardError(err::InvalidCall, "the cutoff must be 0 to 100 %, not " + std::to_string(cutoffPercent));
}

/// Sets every pixel to develop(pixel, blurred pixel). The Fourier blur needs the whole
/// image; the small kernels run band by band, without a second full-size image.
template <class Develop>
void withBlur(Image &image, SharpenBlur blur, double cutoffPercent, Develop develop) {
    if (blur == SharpenBlur::Fourier) {
        cv::Mat pixels = matOf(image);
        const cv::Mat smooth = fourierLowPass(pixels, cutoffPercent);
        parallelRows(image.height, [&](int y) {
            float *row = pixels.ptr<float>(y);
            const float *local = smooth.ptr<float>(y);
            for (int x = 0; x < image.width; ++x)
                row[x] = develop(row[x], local[x]);
        });
        return;
    }
    // With sigma 0, OpenCV's 3- and 5-tap Gaussian kernels are the binomial ones.
    const int size = blur == SharpenBlur::LowPass3 ? 3 : 5;
    cv::Mat smooth;
    filterInBands(image, size / 2, [&](const cv::Mat &input, int top, int rows, cv::Mat &output) {
        cv::GaussianBlur(input, smooth, cv::Size(size, size), 0.0);
        output.create(rows, input.cols, CV_32F);
        parallelRows(rows, [&](int r) {
            const float *row = input.ptr<float>(top + r);
            const float *local = smooth.ptr<float>(top + r);
            float *out = output.ptr<float>(r);
            for (int x = 0; x < input.cols; ++x)
                out[x] = develop(row[x], local[x]);
        });
    });
}

/// The mid level found from the image: the 99 % point of the sampled pixels above the
/// background, at least 3 noise sigmas.
double automaticMidLevel(const Image &image, double background) {
    std::vector<float> sample = finitePixelSample(image, std::size_t{1} << 18);
    std::vector<float> copy = sample;
    const double sigma = robustLevel(copy).sigma;
    const auto index = static_cast<std::ptrdiff_t>(0.99 * static_cast<double>(sample.size() - 1));
    std::nth_element(sample.begin(), sample.begin() + index, sample.end());
    return std::max(static_cast<double>(sample[static_cast<std::size_t>(index)]) - background, 3.0 * sigma);
}

} // namespace

bool digitalDevelopment(Image &image, SharpenBlur blur, std::optional<double> background,
                        std::optional<double> midLevel, double cutoffPercent) {
    checkCutoff(blur, cutoffPercent);
    if (midLevel && !(*midLevel > 0.0 && std::isfinite(*midLevel)))
        throw standardError(err::InvalidCall, "the mid level must be above 0, not " + std::to_string(*midLevel));
    if (background && !std::isfinite(*background))
        throw standardError(err::InvalidCall, "the background must be a number");

    BlankPixelGuard blanks(image);
    cv::Mat pixels = matOf(image);
    double inputLow = 0.0, inputHigh = 0.0;
    cv::minMaxLoc(pixels, &inputLow, &inputHigh);
    if (!(inputHigh > inputLow))
        return false;
    const double sky = background ? *background : skyBackground(image);
    const double mid = midLevel ? *midLevel : automaticMidLevel(image, sky);
    if (!(mid > 0.0))
        return false; // no spread above the sky to develop

    withBlur(image, blur, cutoffPercent, [sky, mid](float value, float local) {
        return static_cast<float>((value - sky) / (std::max(local - sky, 0.0) + mid));
    });
    double outputLow = 0.0, outputHigh = 0.0;
    cv::minMaxLoc(pixels, &outputLow, &outputHigh);
    const double scale = outputHigh > outputLow ? (inputHigh - inputLow) / (outputHigh - outputLow) : 0.0;
    pixels.convertTo(pixels, CV_32F, scale, inputLow - outputLow * scale);
    return true;
}

void unsharpMask(Image &image, SharpenBlur blur, double weightPercent, bool geometric, double cutoffPercent) {
    checkCutoff(blur, cutoffPercent);
    if (!(weightPercent >= 0.0 && weightPercent < 100.0))
        throw standardError(err::InvalidCall,
                            "the weight must be 0 to less than 100 %, not " + std::to_string(weightPercent));
    BlankPixelGuard blanks(image);
    double offset = 0.0;
    if (geometric) {
        // The geometric mean needs positive values: shift so that the lowest pixel is 1. The
        // kernel blurs stay within the pixels' range; a Fourier blur may dip below, and its
        // product is then taken as 0.
        double lowest = 0.0;
        cv::minMaxLoc(matOf(image), &lowest);
        offset = lowest > 0.0 ? 0.0 : 1.0 - lowest;
    }
    const double w = weightPercent / 100.0;
    const double gain = 1.0 / (1.0 - w);
    withBlur(image, blur, cutoffPercent, [=](float value, float local) {
        const double mask =
            geometric ? std::sqrt(std::max(0.0, (value + offset) * (local + offset))) - offset : double(local);
        return static_cast<float>((value - w * mask) * gain);
    });
}

} // namespace engine
