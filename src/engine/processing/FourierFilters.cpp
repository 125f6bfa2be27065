#include "engine/processing/FourierFilters.h"

#include "engine/core/BlankPixels.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/core/ImageMat.h"
#include "engine/core/ParallelRows.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace engine {
namespace {

void checkPercent(double value, const char *name) {
    if (!(value >= 0.0 && value <= 100.0))
        throw standardError(err::InvalidCall,
                            std::string("the ") + name + " must be 0 to 100 %, not " + std::to_string(value));
}

/// A size of at least n that the DFT handles fast and that is even, so that the packed
/// spectrum has its simple layout.
int evenDftSize(int n) {
    int size = cv::getOptimalDFTSize(n);
    while (size % 2 != 0)
        size = cv::getOptimalDFTSize(size + 1);
    return size;
}

/// The transfer at each frequency index 0..length/2 of one axis of a length-point DFT.
std::vector<float> axisTransfer(int length, double cutoff) {
    const int half = length / 2;
    std::vector<float> transfer(static_cast<std::size_t>(half) + 1);
    for (int j = 0; j <= half; ++j) {
        const double f = static_cast<double>(j) / half; // fraction of the Nyquist frequency
        double h = 0.0;
        if (f <= cutoff)
            h = 1.0;
        else if (f < 2.0 * cutoff)
            h = 0.5 * (1.0 + std::cos(std::numbers::pi * (f - cutoff) / cutoff));
        transfer[static_cast<std::size_t>(j)] = static_cast<float>(h);
    }
    return transfer;
}

/// Multiplies a real DFT in OpenCV's packed (CCS) layout, even width and height, by the
/// separable real transfer hx(fx) hy(fy).
void applyTransfer(cv::Mat &spectrum, const std::vector<float> &hx, const std::vector<float> &hy) {
    const int rows = spectrum.rows;
    const int cols = spectrum.cols;
    auto hyAt = [&](int k) { return hy[static_cast<std::size_t>(std::min(k, rows - k))]; };
    parallelRows(rows, [&](int row) {
        float *values = spectrum.ptr<float>(row);
        // Columns 1 .. cols-2 hold (Re, Im) pairs of horizontal frequency (c + 1) / 2, every row.
        const float vertical = hyAt(row);
        for (int c = 1; c < cols - 1; ++c)
            values[c] *= vertical * hx[static_cast<std::size_t>((c + 1) / 2)];
        // The first and last columns (horizontal frequency 0 and cols / 2) pack their vertical
        // frequencies down the rows: Re(0), Re(1), Im(1), Re(2), Im(2), ..., Re(rows / 2).
        const int k = row == 0 ? 0 : (row + 1) / 2;
        const float packedVertical = hy[static_cast<std::size_t>(k)];
        values[0] *= packedVertical * hx.front();
        values[cols - 1] *= packedVertical * hx.back();
    });
}

} // namespace

cv::Mat fourierLowPass(const cv::Mat &pixels, double cutoffPercent) {
    const double cutoff = cutoffPercent / 100.0;
    const int margin = std::clamp(std::max(pixels.cols, pixels.rows) / 8, 8, 256);
    const int marginX = std::min(margin, pixels.cols);
    const int marginY = std::min(margin, pixels.rows);
    const int width = evenDftSize(pixels.cols + 2 * marginX);
    const int height = evenDftSize(pixels.rows + 2 * marginY);
    cv::Mat padded;
    cv::copyMakeBorder(pixels, padded, marginY, height - pixels.rows - marginY, marginX,
                       width - pixels.cols - marginX, cv::BORDER_REFLECT);
    cv::Mat spectrum;
    cv::dft(padded, spectrum);
    applyTransfer(spectrum, axisTransfer(width, cutoff), axisTransfer(height, cutoff));
    cv::dft(spectrum, padded, cv::DFT_INVERSE | cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
    return padded(cv::Rect(marginX, marginY, pixels.cols, pixels.rows));
}

void fftFilter(Image &image, FourierPass pass, double cutoffPercent, double weightPercent) {
    checkPercent(cutoffPercent, "cutoff");
    checkPercent(weightPercent, "weight");
    BlankPixelGuard blanks(image);
    cv::Mat pixels = matOf(image);
    const cv::Mat low = fourierLowPass(pixels, cutoffPercent);
    const float weight = static_cast<float>(weightPercent / 100.0);
    // The high pass keeps the low pass's mean, which is the image's level: every pixel less
    // its low pass would sit around 0.
    const float level = pass == FourierPass::High ? static_cast<float>(cv::mean(low)[0]) : 0.0f;
    parallelRows(image.height, [&](int y) {
        float *row = pixels.ptr<float>(y);
        const float *smooth = low.ptr<float>(y);
        for (int x = 0; x < image.width; ++x) {
            const float filtered = pass == FourierPass::Low ? smooth[x] : row[x] - smooth[x] + level;
            row[x] += weight * (filtered - row[x]);
        }
    });
}

} // namespace engine
