#include "engine/registration/StarDetection.h"

#include "engine/core/Image.h"
#include "engine/core/PixelStatistics.h"
#include "engine/core/SkyLevel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr double detectionSigmas = 5.0;
constexpr double smoothingSigma = 1.0;
constexpr int peakRadius = 3;      // a peak is the maximum of its 7x7 neighbourhood
constexpr int fitRadius = 7;       // pixels used in the centre fit
constexpr int ringInner = 9, ringOuter = 12; // local background ring (box distances)
constexpr int fitIterations = 12;
constexpr double minSigma = 0.7, maxSigma = fitRadius / 3.0; // window widths, pixels
constexpr double spikeShare = 0.6; // a hot pixel or cosmic-ray hit keeps more of its light in one pixel

struct Candidate {
    int x, y;
    float peak;
};

/// Median of the pixels in the square ring around (cx, cy).
double localBackground(const cv::Mat &image, int cx, int cy, std::vector<float> &scratch) {
    scratch.clear();
    for (int y = std::max(0, cy - ringOuter); y <= std::min(image.rows - 1, cy + ringOuter); ++y)
        for (int x = std::max(0, cx - ringOuter); x <= std::min(image.cols - 1, cx + ringOuter); ++x)
            if (std::max(std::abs(x - cx), std::abs(y - cy)) >= ringInner)
                scratch.push_back(image.at<float>(y, x));
    return scratch.empty() ? 0.0 : medianInPlace(scratch.data(), scratch.size());
}

/// Fits the centre of the star near (cx, cy); false when it is no star (too sharp, no flux,
/// or the fit wanders off).
bool fitStar(const cv::Mat &image, int cx, int cy, double noise, std::vector<float> &scratch, Star &star) {
    const double background = localBackground(image, cx, cy, scratch);
    const int x0 = cx - fitRadius, x1 = cx + fitRadius, y0 = cy - fitRadius, y1 = cy + fitRadius;
    // Second moments of the core give the star's width for the window.
    double sum = 0, sx = 0, sy = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x) {
            const double v = std::max(0.0, image.at<float>(y, x) - background);
            sum += v, sx += v * x, sy += v * y;
        }
    if (!(sum > 0))
        return false;
    double mx = sx / sum, my = sy / sum, m2 = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x) {
            const double v = std::max(0.0, image.at<float>(y, x) - background);
            m2 += v * ((x - mx) * (x - mx) + (y - my) * (y - my));
        }
    // A hot pixel or cosmic-ray hit keeps almost all its light in one pixel.
    const double centre = image.at<float>(cy, cx) - background;
    if (centre > spikeShare * sum)
        return false;
    double sigma = std::clamp(std::sqrt(m2 / (2 * sum)), minSigma, maxSigma);
    // Windowed centre: x <- x + 2 sum(w I (x - xc)) / sum(w I), w a Gaussian of the star's
    // width; for a Gaussian star it settles where a Gaussian fit would. The first pass runs
    // with the width guessed from the core; its windowed second moment M then gives the
    // star's own width (for Gaussians, M = s^2 w^2 / (s^2 + w^2)) for the second pass.
    double xc = cx, yc = cy, flux = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const double inv2s2 = 1.0 / (2.0 * sigma * sigma);
        double moment = 0;
        for (int iteration = 0; iteration < fitIterations; ++iteration) {
            double sw = 0, dx = 0, dy = 0, r2w = 0;
            flux = 0;
            // The Gaussian window is separable: one exponential per row and per column.
            double weightX[2 * fitRadius + 1], weightY[2 * fitRadius + 1];
            for (int i = 0; i <= 2 * fitRadius; ++i) {
                weightX[i] = std::exp(-(x0 + i - xc) * (x0 + i - xc) * inv2s2);
                weightY[i] = std::exp(-(y0 + i - yc) * (y0 + i - yc) * inv2s2);
            }
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const double v = image.at<float>(y, x) - background;
                    const double r2 = (x - xc) * (x - xc) + (y - yc) * (y - yc);
                    const double wv = weightX[x - x0] * weightY[y - y0] * v;
                    sw += wv;
                    dx += wv * (x - xc);
                    dy += wv * (y - yc);
                    r2w += wv * r2;
                    flux += v;
                }
            if (!(sw > 0))
                return false;
            moment = r2w / (2.0 * sw);
            const double stepX = 2.0 * dx / sw, stepY = 2.0 * dy / sw;
            xc += stepX;
            yc += stepY;
            if (std::abs(xc - cx) > 2.0 || std::abs(yc - cy) > 2.0)
                return false;
            if (stepX * stepX + stepY * stepY < 1e-10)
                break;
        }
        const double w2 = sigma * sigma;
        if (moment > 0 && moment < 0.9 * w2)
            sigma = std::clamp(std::sqrt(moment * w2 / (w2 - moment)), minSigma, maxSigma);
    }
    if (!(flux > 0))
        return false;
    // Centring error of a Gaussian star from its photon noise and the sky's noise (gain 1 in
    // image units is near enough for weighting stars against each other).
    const double uncertainty = sigma * std::sqrt(flux + 4.0 * 3.14159265358979 * sigma * sigma * noise * noise) / flux;
    star = {{xc, yc}, flux, uncertainty};
    return true;
}

/// True when the peak at (cx, cy) holds more than spikeShare of the light of its 5 x 5 core
/// above the sky: a hot pixel or a cosmic-ray hit.
bool isSpike(const cv::Mat &image, int cx, int cy, double sky) {
    double sum = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            sum += std::max(0.0, image.at<float>(y, x) - sky);
    return image.at<float>(cy, cx) - sky > spikeShare * sum;
}

} // namespace

std::vector<Star> detectStars(const Image &input, int maxStars, std::size_t *found) {
    const int margin = ringOuter + 1;
    if (found)
        *found = 0;
    if (input.width <= 2 * margin || input.height <= 2 * margin || maxStars <= 0)
        return {};
    const SkyLevel sky = measureSky(input);
    const cv::Mat source(input.height, input.width, CV_32F, const_cast<float *>(input.pixels.data()));
    // Blank pixels become sky, on a copy only when there are any.
    cv::Mat image = source;
    if (!allFinite(input)) {
        image = source.clone();
        cv::patchNaNs(image, sky.level);
    }

    cv::Mat smooth;
    cv::GaussianBlur(image, smooth, cv::Size(), smoothingSigma);
    const SkyLevel smoothSky = measureSky(smooth.ptr<float>(0), smooth.total());
    const float threshold = static_cast<float>(smoothSky.level + detectionSigmas * std::max(smoothSky.noise, 1e-12));
    // A peak is the maximum of its neighbourhood; only pixels above the threshold are asked,
    // which saves a dilated copy of the frame.
    const auto isPeak = [&smooth](int x, int y, float value) {
        for (int v = y - peakRadius; v <= y + peakRadius; ++v) {
            const float *row = smooth.ptr<float>(v);
            for (int u = x - peakRadius; u <= x + peakRadius; ++u)
                if (row[u] > value)
                    return false;
        }
        return true;
    };

    std::vector<Candidate> candidates;
    for (int y = margin; y < input.height - margin; ++y) {
        const float *s = smooth.ptr<float>(y);
        for (int x = margin; x < input.width - margin; ++x)
            if (s[x] > threshold && isPeak(x, y, s[x]))
                candidates.push_back({x, y, s[x]});
    }
    if (found)
        *found = static_cast<std::size_t>(std::count_if(candidates.begin(), candidates.end(), [&](const Candidate &c) {
            return !isSpike(image, c.x, c.y, sky.level);
        }));
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) { return a.peak > b.peak; });
    // Fit more than asked for: some candidates are refused, and order by flux follows.
    candidates.resize(std::min(candidates.size(), static_cast<std::size_t>(maxStars) * 2));
    std::vector<Star> stars;
    std::vector<float> scratch;
    for (const Candidate &c : candidates) {
        Star star;
        if (!fitStar(image, c.x, c.y, sky.noise, scratch, star))
            continue;
        // A flat-topped (saturated) star has several equal maxima that settle on one centre.
        const bool seen = std::any_of(stars.begin(), stars.end(), [&](const Star &other) {
            return std::hypot(other.position.x - star.position.x, other.position.y - star.position.y) < 2.0;
        });
        if (!seen)
            stars.push_back(star);
    }
    std::sort(stars.begin(), stars.end(), [](const Star &a, const Star &b) { return a.flux > b.flux; });
    if (stars.size() > static_cast<std::size_t>(maxStars))
        stars.resize(static_cast<std::size_t>(maxStars));
    return stars;
}

} // namespace engine
