#include "engine/registration/StarDetection.h"

#include "engine/core/Image.h"
#include "engine/core/PixelStatistics.h"
#include "engine/core/SkyLevel.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr double detectionSigmas = 5.0;
constexpr double smoothingSigma = 1.0;
constexpr int peakRadius = 3;      // a peak is the maximum of its 7x7 neighbourhood
constexpr int fitRadius = 7;       // pixels used in the centre fit
constexpr int ringInner = 9, ringOuter = 12; // local background ring (box distances)
constexpr int fitIterations = 12;
constexpr double minSigma = 0.7, maxSigma = fitRadius / 3.0; // window widths, pixels
constexpr double plateauTolerance = 0.05; // of the peak above the background: a flat top's spread
constexpr double minPlateauSignal = 50.0; // noise levels: no flatter top can be told from noise
constexpr double lowerIsophote = 0.02;    // of the cut level: where a flat top's centroid starts
constexpr int maxFlatTopReach = 24;       // pixels from the peak to the lower isophote
constexpr int shapeRadius = 5;         // pixels whose spread tells a star from a trail
constexpr double shapeSigmas = 3.0;    // ... those this many noise levels above the background
constexpr double maxElongation = 8.0;  // largest ratio of the spreads along the two axes: a trailed
                                       // star of roundness 0.4 (6.25) stays a star
constexpr int minShapePixels = 8;      // fewer significant pixels (a faint star) tell no shape
constexpr double spikeShare = 0.6; // a hot pixel or cosmic-ray hit keeps more of its light in one pixel
constexpr int bandRows = 32; // rows smoothed at a time: the band and its smoothed rows stay in cache
constexpr int run = 16;      // pixels the search for peaks passes over at once

struct Candidate {
    int x, y;
    float peak;
};

/// Median of the pixels in the square ring around (cx, cy).
double localBackground(const cv::Mat &image, int cx, int cy, std::vector<float> &scratch) {
    scratch.clear();
    const int left = std::max(0, cx - ringOuter), right = std::min(image.cols - 1, cx + ringOuter);
    const auto take = [&scratch](const float *row, int first, int last) {
        if (first <= last)
            scratch.insert(scratch.end(), row + first, row + last + 1);
    };
    // Row by row: whole rows at the top and bottom of the ring, its two sides in between.
    for (int y = std::max(0, cy - ringOuter); y <= std::min(image.rows - 1, cy + ringOuter); ++y) {
        const float *row = image.ptr<float>(y);
        if (std::abs(y - cy) >= ringInner) {
            take(row, left, right);
        } else {
            take(row, left, std::min(right, cx - ringInner));
            take(row, std::max(left, cx + ringInner), right);
        }
    }
    return scratch.empty() ? 0.0 : medianInPlace(scratch.data(), scratch.size());
}

/// The level above the background at which the star's core is cut off (by saturation, a
/// non-linear response or the converter's ceiling, whatever its value), or infinity when it is
/// not: a plateau of pixels within plateauTolerance of the brightest one, more of them than the
/// 2 x 2 block among which a star centred on a pixel corner shares its peak, standing far out of
/// the noise. The level lies below every pixel of the plateau, which then reads as one flat
/// value: its pixels' own spread (each pixel's full well differs) carries no position.
double flatTopLevel(const cv::Mat &image, int cx, int cy, double background, double noise) {
    float brightest = image.at<float>(cy, cx);
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            brightest = std::max(brightest, image.at<float>(y, x));
    const double top = brightest - background;
    const double none = std::numeric_limits<double>::infinity();
    if (!(top > minPlateauSignal * noise))
        return none;
    const double near = background + (1.0 - plateauTolerance) * top;
    int count = 0, left = cx + 2, right = cx - 2, low = cy + 2, high = cy - 2;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            if (image.at<float>(y, x) >= near) {
                ++count;
                left = std::min(left, x), right = std::max(right, x);
                low = std::min(low, y), high = std::max(high, y);
            }
    const bool flat = count > 4 || right - left > 1 || high - low > 1;
    return flat ? (1.0 - 2.0 * plateauTolerance) * top : none;
}

/// Centres a star whose core is cut off at `cut` above the background: the centroid of its
/// light weighted by how far each pixel stands between two isophotes, lowerIsophote x cut and
/// cut (a smooth step: 0 below, 1 above, so that the weights change smoothly across the star
/// and do not depend on where its centre falls within a pixel), over a disc reaching past the
/// lower one. For a symmetric star both isophotes are circles about its centre, so the
/// plateau's own pixels, which carry no position, count alike; only the pixels between the
/// isophotes add noise, and the centre's error is propagated from theirs. False when the star
/// is too large to centre here.
bool centreFlatTop(const cv::Mat &image, int cx, int cy, double background, double cut, double noise, Star &star) {
    const double lower = lowerIsophote * cut;
    // How far the star stands above the lower isophote, along the row and the column.
    int reach = 0;
    for (const auto &[stepX, stepY] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        int r = 0;
        while (r < maxFlatTopReach && image.at<float>(cy + r * stepY, cx + r * stepX) - background >= lower)
            ++r;
        reach = std::max(reach, r);
    }
    // The disc follows the centre, which lies on the plateau with (cx, cy): within reach of it.
    const int radius = reach + 3, span = radius + reach;
    if (reach >= maxFlatTopReach || cx - span < 0 || cy - span < 0 || cx + span >= image.cols || cy + span >= image.rows)
        return false;
    // The step 6t^5 - 15t^4 + 10t^3 of t, the logarithm of the level from the lower isophote
    // (0) to the cut (1), which spreads the step evenly across the star's steep flanks; and
    // its slope with the level.
    const double logSpan = std::log(cut / lower);
    const auto fraction = [&](double v) { return v > lower ? std::min(std::log(v / lower) / logSpan, 1.0) : 0.0; };
    const auto step = [&](double v) {
        const double t = fraction(v);
        return t * t * t * (10.0 + t * (6.0 * t - 15.0));
    };
    const auto slope = [&](double v) {
        const double t = fraction(v);
        return t > 0.0 && t < 1.0 ? 30.0 * t * t * (1.0 - t) * (1.0 - t) / (v * logSpan) : 0.0;
    };
    // Pixels count fully out to two pixels inside the disc about the centre found so far, then
    // fade smoothly to nothing at its edge: a neighbour's light near the edge counts the same
    // in every frame, whatever pixels it falls on.
    double xc = cx, yc = cy, total = 0, flux = 0;
    const auto visit = [&](auto &&use) {
        for (int y = cy - span; y <= cy + span; ++y)
            for (int x = cx - span; x <= cx + span; ++x) {
                const double r = std::hypot(x - xc, y - yc), u = std::clamp((radius - 0.5 - r) / 2.0, 0.0, 1.0);
                if (u > 0.0)
                    use(x, y, image.at<float>(y, x) - background, u * u * (3.0 - 2.0 * u));
            }
    };
    for (int iteration = 0; iteration < 3; ++iteration) {
        double sx = 0, sy = 0;
        total = flux = 0;
        visit([&](int x, int y, double v, double edge) {
            const double q = step(v) * edge;
            total += q, sx += q * x, sy += q * y;
            flux += v * edge;
        });
        if (!(total > 0) || !(flux > 0))
            return false;
        xc = sx / total, yc = sy / total;
        if (std::abs(xc - cx) > reach || std::abs(yc - cy) > reach)
            return false;
    }
    // A pixel changing by dI moves the centre by slope(I) edge dI (x - xc) / total.
    double varianceX = 0, varianceY = 0;
    visit([&](int x, int y, double v, double edge) {
        const double k = slope(v) * edge;
        const double pixelVariance = k * k * (noise * noise + std::max(v, 0.0));
        varianceX += pixelVariance * (x - xc) * (x - xc);
        varianceY += pixelVariance * (y - yc) * (y - yc);
    });
    const double uncertainty = std::sqrt((varianceX + varianceY) / 2) / total;
    star = {{xc, yc}, flux, uncertainty, true};
    return true;
}

/// True when the significant pixels around (cx, cy) lie along a line rather than in a disc:
/// a satellite or aircraft trail, whose peaks along its length would otherwise pass for a
/// row of bright stars and spoil the matching. The ratio of the principal second moments of
/// those pixels is about 1 for a star, even a trailed one, and far above for a line across
/// the window.
bool isElongated(const cv::Mat &image, int cx, int cy, double background, double noise) {
    double sum = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int significant = 0;
    for (int y = cy - shapeRadius; y <= cy + shapeRadius; ++y)
        for (int x = cx - shapeRadius; x <= cx + shapeRadius; ++x) {
            const double v = image.at<float>(y, x) - background;
            if (!(v > shapeSigmas * noise))
                continue;
            const double dx = x - cx, dy = y - cy;
            ++significant;
            sum += v, sx += v * dx, sy += v * dy;
            sxx += v * dx * dx, syy += v * dy * dy, sxy += v * dx * dy;
        }
    if (significant < minShapePixels)
        return false;
    const double mx = sx / sum, my = sy / sum;
    const double a = sxx / sum - mx * mx, b = syy / sum - my * my, c = sxy / sum - mx * my;
    const double half = 0.5 * (a + b), spread = std::sqrt(0.25 * (a - b) * (a - b) + c * c);
    const double major = half + spread, minor = half - spread;
    return major > maxElongation * std::max(minor, 0.05);
}

/// Fits the centre of the star near (cx, cy); false when it is no star (too sharp, a line,
/// no flux, or the fit wanders off).
bool fitStar(const cv::Mat &image, int cx, int cy, double noise, std::vector<float> &scratch, Star &star) {
    const double background = localBackground(image, cx, cy, scratch);
    const double cut = flatTopLevel(image, cx, cy, background, noise);
    if (std::isfinite(cut))
        return !isElongated(image, cx, cy, background, noise) &&
               centreFlatTop(image, cx, cy, background, cut, noise, star);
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
    if (centre > spikeShare * sum || isElongated(image, cx, cy, background, noise))
        return false;
    double sigma = std::clamp(std::sqrt(m2 / (2 * sum)), minSigma, maxSigma);
    // Windowed centre: x <- x + 2 sum(w I (x - xc)) / sum(w I), w a Gaussian of the star's
    // width; for a Gaussian star it settles where a Gaussian fit would. The first pass runs
    // with the width guessed from the core; its windowed second moment M then gives the
    // star's own width (for Gaussians, M = s^2 w^2 / (s^2 + w^2)) for the second pass.
    double xc = cx, yc = cy, flux = 0, variance = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const double inv2s2 = 1.0 / (2.0 * sigma * sigma);
        double moment = 0;
        for (int iteration = 0; iteration < fitIterations; ++iteration) {
            double sw = 0, dx = 0, dy = 0, r2w = 0, slopeX = 0, slopeY = 0, spreadX = 0, spreadY = 0;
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
                    const double w = weightX[x - x0] * weightY[y - y0], wv = w * v;
                    sw += wv;
                    dx += wv * (x - xc);
                    dy += wv * (y - yc);
                    r2w += wv * r2;
                    flux += v;
                    // The settled centre moves by w (x - xc) dI / sum(w I (1 - (x - xc)^2 / s^2))
                    // when a pixel changes by dI: its error follows from the pixels' noise.
                    const double pixelVariance = noise * noise + std::max(v, 0.0);
                    slopeX += wv * (1.0 - (x - xc) * (x - xc) * 2.0 * inv2s2);
                    slopeY += wv * (1.0 - (y - yc) * (y - yc) * 2.0 * inv2s2);
                    spreadX += w * w * pixelVariance * (x - xc) * (x - xc);
                    spreadY += w * w * pixelVariance * (y - yc) * (y - yc);
                }
            if (!(sw > 0))
                return false;
            moment = r2w / (2.0 * sw);
            variance = (spreadX / (slopeX * slopeX) + spreadY / (slopeY * slopeY)) / 2;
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
    // A window that finds no slope to settle on (a star far wider than it) pins nothing down.
    const double uncertainty = variance > 0 && std::isfinite(variance) ? std::sqrt(variance) : fitRadius;
    star = {{xc, yc}, flux, uncertainty, false};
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

/// The largest of a run of pixels, NaN left out (minus infinity when all are NaN).
float runMaximum(const float *pixels) {
    const cv::v_float32x4 none = cv::v_setall_f32(-std::numeric_limits<float>::infinity());
    cv::v_float32x4 largest = none;
    for (int k = 0; k < run; k += 4) {
        const cv::v_float32x4 v = cv::v_load(pixels + k);
        largest = cv::v_max(largest, cv::v_select(v == v, v, none));
    }
    return cv::v_reduce_max(largest);
}

/// The lightly smoothed frame, the sky measured on it, and the largest smoothed pixel of each
/// of `runs` runs from column `firstColumn` in every row, which lets the search for peaks
/// pass over the sky without reading it again.
struct Smoothed {
    cv::Mat pixels;
    SkyLevel sky;
    std::vector<float> runMaxima; // row by row
};

/// Smooths the frame a band of rows at a time (the filter reaches into the rows around the
/// band, so every pixel comes out as from the whole frame at once) and takes the sky's sample
/// and the runs' maxima from each band while it is still in cache.
Smoothed smoothFrame(const cv::Mat &image, int firstColumn, int runs) {
    Smoothed smoothed;
    smoothed.pixels.create(image.size(), CV_32F);
    smoothed.runMaxima.resize(static_cast<std::size_t>(image.rows) * runs);
    const float *all = smoothed.pixels.ptr<float>(0);
    const std::size_t step = sampleStep(smoothed.pixels.total(), skySampleSize);
    std::vector<float> sample;
    sample.reserve(smoothed.pixels.total() / step + 1);
    std::size_t next = 0; // the next sampled pixel
    for (int first = 0; first < image.rows; first += bandRows) {
        const cv::Range rows(first, std::min(first + bandRows, image.rows));
        cv::Mat band = smoothed.pixels.rowRange(rows);
        cv::GaussianBlur(image.rowRange(rows), band, cv::Size(), smoothingSigma);
        for (const std::size_t end = static_cast<std::size_t>(rows.end) * image.cols; next < end; next += step)
            if (std::isfinite(all[next]))
                sample.push_back(all[next]);
        for (int y = rows.start; y < rows.end; ++y) {
            const float *row = smoothed.pixels.ptr<float>(y) + firstColumn;
            float *maxima = smoothed.runMaxima.data() + static_cast<std::size_t>(y) * runs;
            for (int r = 0; r < runs; ++r)
                maxima[r] = runMaximum(row + r * run);
        }
    }
    smoothed.sky = skyOfSample(sample);
    return smoothed;
}

} // namespace

std::vector<Star> detectStars(const Image &input, int maxStars, std::size_t *found) {
    bool allFinite = true;
    const SkyLevel sky = measureSky(input, &allFinite);
    return detectStars(input, sky, allFinite, maxStars, found);
}

std::vector<Star> detectStars(const Image &input, const SkyLevel &sky, bool allFinite, int maxStars,
                              std::size_t *found) {
    const int margin = ringOuter + 1;
    if (found)
        *found = 0;
    if (input.width <= 2 * margin || input.height <= 2 * margin || maxStars <= 0)
        return {};
    const cv::Mat source(input.height, input.width, CV_32F, const_cast<float *>(input.pixels.data()));
    // Blank pixels become sky, on a copy only when there are any.
    cv::Mat image = source;
    if (!allFinite) {
        image = source.clone();
        cv::patchNaNs(image, sky.level);
    }

    // Peaks are searched from the margin on, a run of pixels at a time.
    const int runs = (input.width - 2 * margin) / run;
    const Smoothed smoothed = smoothFrame(image, margin, runs);
    const cv::Mat &smooth = smoothed.pixels;
    const float threshold =
        static_cast<float>(smoothed.sky.level + detectionSigmas * std::max(smoothed.sky.noise, 1e-12));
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
    const auto search = [&](int y, const float *s, int first, int last) {
        for (int x = first; x < last; ++x)
            if (s[x] > threshold && isPeak(x, y, s[x]))
                candidates.push_back({x, y, s[x]});
    };
    for (int y = margin; y < input.height - margin; ++y) {
        const float *s = smooth.ptr<float>(y);
        const float *maxima = smoothed.runMaxima.data() + static_cast<std::size_t>(y) * runs;
        for (int r = 0; r < runs; ++r)
            if (maxima[r] > threshold)
                search(y, s, margin + r * run, margin + (r + 1) * run);
        search(y, s, margin + runs * run, input.width - margin);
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
            const double dx = other.position.x - star.position.x, dy = other.position.y - star.position.y;
            // Within 2 pixels; hypot itself only where the squares' rounding could tell otherwise.
            const double squared = dx * dx + dy * dy;
            return squared < 3.99 || (squared < 4.01 && std::hypot(dx, dy) < 2.0);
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
