#include "PhaseCorrelation.h"

#include "Image.h"
#include "SkyLevel.h"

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

/// The normalised cross-power spectrum, low-passed, shifted by -shift, back in space. The
/// phase ramp is separable: one complex factor per column times one per row.
cv::Mat correlationSurface(const cv::Mat &crossPower, Point2 shift) {
    const int w = crossPower.cols, h = crossPower.rows;
    const auto ramp = [](int n, double offset) {
        std::vector<std::complex<double>> factors(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            factors[static_cast<std::size_t>(i)] = std::polar(1.0, 2.0 * pi * frequency(i, n) * offset);
        return factors;
    };
    const auto columns = ramp(w, shift.x), rows = ramp(h, shift.y);
    cv::Mat shifted(crossPower.size(), crossPower.type());
    for (int v = 0; v < h; ++v) {
        const cv::Vec2f *in = crossPower.ptr<cv::Vec2f>(v);
        cv::Vec2f *out = shifted.ptr<cv::Vec2f>(v);
        for (int u = 0; u < w; ++u) {
            const std::complex<double> value =
                std::complex<double>(in[u][0], in[u][1]) * columns[static_cast<std::size_t>(u)] * rows[static_cast<std::size_t>(v)];
            out[u] = cv::Vec2f(static_cast<float>(value.real()), static_cast<float>(value.imag()));
        }
    }
    cv::Mat surface;
    cv::idft(shifted, surface, cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);
    return surface;
}

/// Sub-pixel peak position about integer location (px, py), wrapping at the edges.
Point2 refinePeak(const cv::Mat &surface, int px, int py) {
    const int w = surface.cols, h = surface.rows;
    const auto at = [&](int x, int y) { return static_cast<double>(surface.at<float>((y + h) % h, (x + w) % w)); };
    const double m = at(px, py);
    return {px + peakOffset(at(px - 1, py), m, at(px + 1, py)), py + peakOffset(at(px, py - 1), m, at(px, py + 1))};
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

    cv::Mat surface = correlationSurface(crossPower, {0, 0});
    cv::Point peak;
    double peakValue = 0;
    cv::minMaxLoc(surface, nullptr, &peakValue, nullptr, &peak);
    cv::Scalar mean, deviation;
    cv::meanStdDev(surface, mean, deviation);
    TranslationMatch result;
    result.significance = deviation[0] > 0 ? (peakValue - mean[0]) / deviation[0] : 0.0;
    if (result.significance < minSignificance)
        return std::nullopt;

    Point2 shift = refinePeak(surface, wrapped(peak.x, w), wrapped(peak.y, h));
    for (int iteration = 0; iteration < refineIterations; ++iteration) {
        const Point2 residual = refinePeak(correlationSurface(crossPower, shift), 0, 0);
        shift.x += residual.x;
        shift.y += residual.y;
        if (std::abs(residual.x) < 1e-4 && std::abs(residual.y) < 1e-4)
            break;
    }
    result.shift = shift;
    return result;
}

} // namespace engine
