#include "engine/registration/PhaseCorrelation.h"

#include "engine/core/Image.h"
#include "engine/core/SkyLevel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace engine {
namespace {

constexpr int maxSide = 2048;
constexpr double taperFraction = 0.1;   // of each side, rising as a half cosine
constexpr double lowPassSigma = 0.15;   // cycles per pixel
constexpr double minSignificance = 12.0;
constexpr int refineIterations = 6;
constexpr double pi = 3.14159265358979323846;

/// 1 in the middle, a half cosine down to 0 over the outer taperFraction of each side.
cv::Mat edgeTaper(int width, int height) {
    const auto ramp = [](int n) {
        std::vector<float> w(static_cast<std::size_t>(n), 1.0f);
        const int edge = std::max(1, static_cast<int>(n * taperFraction));
        for (int i = 0; i < edge && i < n; ++i) {
            const float v = static_cast<float>(0.5 - 0.5 * std::cos(pi * (i + 0.5) / edge));
            w[static_cast<std::size_t>(i)] = v;
            w[static_cast<std::size_t>(n - 1 - i)] = v;
        }
        return w;
    };
    const std::vector<float> wx = ramp(width), wy = ramp(height);
    cv::Mat taper(height, width, CV_32F);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            taper.at<float>(y, x) = wx[static_cast<std::size_t>(x)] * wy[static_cast<std::size_t>(y)];
    return taper;
}

/// Hot pixels and cosmic-ray hits left in calibrated frames are fixed to the sensor or random,
/// and whitening would make them weigh like stars: a pixel that stands more than twice as
/// high above the sky as its brightest neighbour (a star's core never does) takes that
/// neighbour's value. Stars are left exactly as they are, so their centres do not move.
void removeSpikes(cv::Mat &image, const SkyLevel &sky) {
    cv::Mat ring = cv::Mat::ones(3, 3, CV_8U);
    ring.at<unsigned char>(1, 1) = 0;
    cv::Mat neighbours;
    cv::dilate(image, neighbours, ring);
    const float level = static_cast<float>(sky.level), margin = static_cast<float>(5.0 * sky.noise);
    for (int y = 0; y < image.rows; ++y) {
        float *row = image.ptr<float>(y);
        const float *brightest = neighbours.ptr<float>(y);
        for (int x = 0; x < image.cols; ++x)
            if (row[x] - level > 2.0f * (brightest[x] - level) + margin)
                row[x] = brightest[x];
    }
}

/// Signed frequency of DFT index i of n, in cycles per pixel.
double frequency(int i, int n) { return (i <= n / 2 ? i : i - n) / static_cast<double>(n); }

/// Index i of n as a signed offset.
int wrapped(int i, int n) { return i <= n / 2 ? i : i - n; }

/// The centre of a log-parabola through three samples about a peak (offset from the middle).
double peakOffset(double left, double middle, double right) {
    const double floor = 1e-12 * std::max(std::abs(middle), 1e-30);
    const double l = std::log(std::max(left, floor)), m = std::log(std::max(middle, floor)),
                 r = std::log(std::max(right, floor));
    const double curvature = l - 2.0 * m + r;
    if (!(curvature < 0.0))
        return 0.0;
    return std::clamp(0.5 * (l - r) / curvature, -1.0, 1.0);
}

/// exp(2 pi i f x) for each frequency index of n at position x.
std::vector<std::complex<double>> phaseRamp(int n, double x) {
    std::vector<std::complex<double>> factors(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        factors[static_cast<std::size_t>(i)] = std::polar(1.0, 2.0 * pi * frequency(i, n) * x);
    return factors;
}

/// How far the correlation peak lies from `at`: the surface (the inverse transform of the
/// cross-power spectrum, band-limited, so exact between pixels too) is evaluated at `at` and
/// one pixel either side in x and y, straight from the spectrum, and a log-parabola is fitted
/// through each triple. The ramps are separable, so each value costs one pass over the spectrum.
Point2 peakOffsetFrom(const cv::Mat &crossPower, Point2 at) {
    const int w = crossPower.cols, h = crossPower.rows;
    const auto left = phaseRamp(w, at.x - 1), middle = phaseRamp(w, at.x), right = phaseRamp(w, at.x + 1);
    const auto up = phaseRamp(h, at.y - 1), centre = phaseRamp(h, at.y), down = phaseRamp(h, at.y + 1);
    std::complex<double> sumLeft, sumMiddle, sumRight, sumUp, sumDown;
    for (int v = 0; v < h; ++v) {
        const cv::Vec2f *row = crossPower.ptr<cv::Vec2f>(v);
        std::complex<double> l, m, r;
        for (int u = 0; u < w; ++u) {
            const std::complex<double> value(row[u][0], row[u][1]);
            const std::size_t i = static_cast<std::size_t>(u);
            l += value * left[i];
            m += value * middle[i];
            r += value * right[i];
        }
        const std::size_t j = static_cast<std::size_t>(v);
        sumLeft += l * centre[j];
        sumMiddle += m * centre[j];
        sumRight += r * centre[j];
        sumUp += m * up[j];
        sumDown += m * down[j];
    }
    return {peakOffset(sumLeft.real(), sumMiddle.real(), sumRight.real()),
            peakOffset(sumUp.real(), sumMiddle.real(), sumDown.real())};
}

} // namespace

PhaseCorrelator::PhaseCorrelator(const Image &reference) {
    const int w = std::min(reference.width, maxSide), h = std::min(reference.height, maxSide);
    area_ = cv::Rect((reference.width - w) / 2, (reference.height - h) / 2, w, h);
    taper_ = edgeTaper(w, h);
    referenceSpectrum_ = spectrum(reference);
}

cv::Mat PhaseCorrelator::spectrum(const Image &image) const {
    const SkyLevel sky = measureSky(image);
    const cv::Mat whole(image.height, image.width, CV_32F, const_cast<float *>(image.pixels.data()));
    cv::Mat part = whole(area_).clone();
    cv::patchNaNs(part, sky.level);
    removeSpikes(part, sky);
    // Sky below zero, so noise does not weigh as much as the stars above it.
    part -= sky.level;
    cv::max(part, 0.0, part);
    part = part.mul(taper_);
    cv::Mat transformed;
    cv::dft(part, transformed, cv::DFT_COMPLEX_OUTPUT);
    return transformed;
}

std::optional<TranslationMatch> PhaseCorrelator::match(const Image &frame) const {
    if (frame.width < area_.x + area_.width || frame.height < area_.y + area_.height)
        return std::nullopt;
    const cv::Mat frameSpectrum = spectrum(frame);
    // R = G conj(F) / |G conj(F)|, its inverse transform peaks at the shift taking F to G.
    cv::Mat crossPower;
    cv::mulSpectrums(referenceSpectrum_, frameSpectrum, crossPower, 0, true);
    const int w = crossPower.cols, h = crossPower.rows;
    for (int v = 0; v < h; ++v) {
        const double fy = frequency(v, h);
        cv::Vec2f *row = crossPower.ptr<cv::Vec2f>(v);
        for (int u = 0; u < w; ++u) {
            const double fx = frequency(u, w);
            const double magnitude = std::hypot(row[u][0], row[u][1]);
            const double weight = std::exp(-(fx * fx + fy * fy) / (2.0 * lowPassSigma * lowPassSigma));
            row[u] = magnitude > 0 ? row[u] * static_cast<float>(weight / magnitude) : cv::Vec2f(0, 0);
        }
    }

    cv::Mat surface;
    cv::idft(crossPower, surface, cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);
    cv::Point peak;
    double peakValue = 0;
    cv::minMaxLoc(surface, nullptr, &peakValue, nullptr, &peak);
    cv::Scalar mean, deviation;
    cv::meanStdDev(surface, mean, deviation);
    TranslationMatch result;
    result.significance = deviation[0] > 0 ? (peakValue - mean[0]) / deviation[0] : 0.0;
    if (result.significance < minSignificance)
        return std::nullopt;

    Point2 shift{static_cast<double>(wrapped(peak.x, w)), static_cast<double>(wrapped(peak.y, h))};
    for (int iteration = 0; iteration < refineIterations; ++iteration) {
        const Point2 residual = peakOffsetFrom(crossPower, shift);
        shift.x += residual.x;
        shift.y += residual.y;
        if (std::abs(residual.x) < 1e-4 && std::abs(residual.y) < 1e-4)
            break;
    }
    result.shift = shift;
    return result;
}

} // namespace engine
