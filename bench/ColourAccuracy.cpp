/*
 * Scores a three-plane colour stack against the truth of the synthetic colour sky it was made
 * from. measureColour first picks bright, isolated stars well inside the frame and away from the
 * nebula. It measures each in all three planes with measureStar's ring-subtracted aperture
 * photometry and turns the red/green and blue/green ratios into percentage errors against the
 * truth. It then masks the surroundings of every star and compares the nebula's glow the same way
 * through nebulaGlow. describeColour formats the resulting figures on one line.
 */
#include "ColourAccuracy.h"

#include "engine/core/PixelStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace bench {
namespace {

using engine::Image;

// The first three are radii in pixels of the star aperture and its sky ring. isolation and margin
// are also distances in pixels, and faintest is the least true green flux in ADU.
constexpr double aperture = 6.0, ringInner = 9.0, ringOuter = 13.0;
constexpr double isolation = 12.0, margin = 80.0, faintest = 10000.0;

// Takes a copy because medianInPlace reorders the values. An empty list gives NaN, which carries
// through to any figure built on it.
double median(std::vector<float> values) {
    return values.empty() ? NAN : engine::medianInPlace(values.data(), values.size());
}

/// A star's flux in one plane (the aperture's sum above the ring's median), and whether its
/// light peaks where the truth has it: the brightest pixel within two pixels of the star lies
/// within one of it and stands out of the ring's noise.
struct StarLight {
    double flux;
    bool inPlace;
};

StarLight measureStar(const Image &plane, double cx, double cy) {
    std::vector<float> ring;
    double sum = 0.0;
    int count = 0;
    // The square reaches 14 pixels either side of the star, enough to cover the 13-pixel ring. No
    // bounds are tested here, so callers must keep the star well inside the frame, as
    // measureColour's 80-pixel margin does.
    const int reach = static_cast<int>(ringOuter) + 1;
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y)
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (r2 < aperture * aperture) {
                sum += plane.at(x, y);
                ++count;
            } else if (r2 >= ringInner * ringInner && r2 < ringOuter * ringOuter) {
                ring.push_back(plane.at(x, y));
            }
        }
    const double sky = median(ring);
    for (float &value : ring)
        value = static_cast<float>(std::fabs(value - sky));
    // 1.4826 times the median absolute deviation estimates a Gaussian sigma, and ring pixels
    // touched by a neighbour barely move it.
    const double noise = 1.4826 * median(std::move(ring));

    // The peak is sought in a 5 x 5 box around the rounded position. It is in place only if it
    // lies within one pixel of the true centre in both x and y and stands more than 5 noise sigmas
    // above the ring's sky. Example: a true centre at x 100.4 with the peak found at 102 is 1.6
    // away and fails.
    const int x0 = static_cast<int>(std::lround(cx)), y0 = static_cast<int>(std::lround(cy));
    int bestX = x0, bestY = y0;
    for (int y = y0 - 2; y <= y0 + 2; ++y)
        for (int x = x0 - 2; x <= x0 + 2; ++x)
            if (plane.at(x, y) > plane.at(bestX, bestY)) {
                bestX = x;
                bestY = y;
            }
    const bool inPlace = std::abs(bestX - cx) <= 1.0 && std::abs(bestY - cy) <= 1.0 &&
                         plane.at(bestX, bestY) - sky > 5.0 * noise;
    // Subtracting count times the ring median removes the sky under the aperture, so a flat offset
    // in a plane cancels out.
    return {sum - count * sky, inPlace};
}

bool isolated(const ColourTruth &truth, const ColourStar &star) {
    return std::none_of(truth.stars.begin(), truth.stars.end(), [&](const ColourStar &other) {
        // The star itself is left out by address, not by position.
        return &other != &star && std::hypot(other.x - star.x, other.y - star.y) < isolation;
    });
}

// Example: a measured ratio of 1.02 against a true 1.00 gives +2 %.
double percentOff(double measured, double truth) {
    return 100.0 * (measured / truth - 1.0);
}

// With no errors, middle and scatter stay as they were, so with no stars measured the figures keep
// their zero defaults. Scatter is the sample standard deviation (n - 1), and 0 for a single star.
void medianAndScatter(std::vector<float> errors, double &middle, double &scatter) {
    if (errors.empty())
        return;
    const double mean = std::accumulate(errors.begin(), errors.end(), 0.0) / errors.size();
    double sum = 0.0;
    for (const float e : errors)
        sum += (e - mean) * (e - mean);
    scatter = errors.size() > 1 ? std::sqrt(sum / (errors.size() - 1)) : 0.0;
    middle = median(std::move(errors));
}

/// The nebula's glow in one plane: the mean near its centre above a far ring's median, the
/// pixels near stars left out of both.
double nebulaGlow(const Image &plane, const ColourTruth &truth, const std::vector<char> &nearStar) {
    const Nebula &n = truth.nebula;
    // Example: with a sigma of 100, the mean is taken within 50 pixels of the centre and the sky
    // from a ring of 350 to 450 pixels.
    const double inner = 0.5 * n.sigma, ringIn = 3.5 * n.sigma, ringOut = 4.5 * n.sigma;
    std::vector<float> ring;
    double sum = 0.0;
    std::size_t count = 0;
    // The box around the outer ring is clipped to the frame, so a nebula near an edge keeps only
    // the in-frame part of its ring.
    const int x0 = std::max(0, static_cast<int>(n.x - ringOut)), x1 = std::min(plane.width, static_cast<int>(n.x + ringOut) + 1);
    const int y0 = std::max(0, static_cast<int>(n.y - ringOut)), y1 = std::min(plane.height, static_cast<int>(n.y + ringOut) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (nearStar[static_cast<std::size_t>(y) * plane.width + x])
                continue;
            const double r = std::hypot(x - n.x, y - n.y);
            if (r < inner) {
                sum += plane.at(x, y);
                ++count;
            } else if (r >= ringIn && r < ringOut) {
                ring.push_back(plane.at(x, y));
            }
        }
    // Gives NaN when every inner pixel is masked. An empty ring also gives NaN, through median.
    return count ? sum / count - median(std::move(ring)) : NAN;
}

} // namespace

ColourFigures measureColour(const std::vector<Image> &planes, const ColourTruth &truth) {
    if (planes.size() != 3)
        throw std::runtime_error("a colour stack has 3 planes, this one " + std::to_string(planes.size()));
    // Size comes from the green plane, so the red and blue planes must have the same size.
    const int w = planes[1].width, h = planes[1].height;
    ColourFigures figures;
    std::vector<float> redErrors, blueErrors;
    double sums[3] = {0, 0, 0}, truthRed = 0.0, truthGreen = 0.0, truthBlue = 0.0;
    for (const ColourStar &star : truth.stars) {
        // Skips stars that are faint, within margin of an edge, crowded, or within 4 nebula sigmas
        // of its centre.
        if (star.flux < faintest || star.x < margin || star.y < margin || star.x > w - 1 - margin ||
            star.y > h - 1 - margin || !isolated(truth, star) ||
            std::hypot(star.x - truth.nebula.x, star.y - truth.nebula.y) < 4.0 * truth.nebula.sigma)
            continue;
        const StarLight light = measureStar(planes[1], star.x, star.y);
        const double red = measureStar(planes[0], star.x, star.y).flux, green = light.flux,
                     blue = measureStar(planes[2], star.x, star.y).flux;
        ++figures.stars;
        // Placement is judged on the green plane alone.
        figures.starsInPlace += light.inPlace;
        redErrors.push_back(static_cast<float>(percentOff(red / green, star.red)));
        blueErrors.push_back(static_cast<float>(percentOff(blue / green, star.blue)));
        sums[0] += red;
        sums[1] += green;
        sums[2] += blue;
        // star.flux is the green flux, and star.red and star.blue are its true red/green and
        // blue/green ratios. These sums therefore give the true colour balance of the selected
        // stars.
        truthRed += star.flux * star.red;
        truthGreen += star.flux;
        truthBlue += star.flux * star.blue;
    }
    medianAndScatter(redErrors, figures.redMedian, figures.redScatter);
    medianAndScatter(blueErrors, figures.blueMedian, figures.blueScatter);
    if (figures.stars > 0) {
        // The balance compares ratios of summed fluxes, so bright stars weigh most here, unlike in
        // the per-star medians.
        figures.balanceRed = percentOff(sums[0] / sums[1], truthRed / truthGreen);
        figures.balanceBlue = percentOff(sums[2] / sums[1], truthBlue / truthGreen);
    }

    // Masks a 17 x 17 box around every true star, measured or not, so no starlight enters the
    // nebula's centre or ring.
    std::vector<char> nearStar(static_cast<std::size_t>(w) * h, 0);
    for (const ColourStar &star : truth.stars) {
        const int sx = static_cast<int>(star.x), sy = static_cast<int>(star.y);
        for (int y = std::max(0, sy - 8); y <= std::min(h - 1, sy + 8); ++y)
            for (int x = std::max(0, sx - 8); x <= std::min(w - 1, sx + 8); ++x)
                nearStar[static_cast<std::size_t>(y) * w + x] = 1;
    }
    const double green = nebulaGlow(planes[1], truth, nearStar);
    // Uses the same error form as the stars: the red glow over the green glow, against the
    // nebula's true red ratio.
    figures.nebulaRed = percentOff(nebulaGlow(planes[0], truth, nearStar) / green, truth.nebula.red);
    figures.nebulaBlue = percentOff(nebulaGlow(planes[2], truth, nearStar) / green, truth.nebula.blue);
    return figures;
}

std::string describeColour(const ColourFigures &f) {
    // snprintf cuts a longer line short at the buffer's end instead of writing past it.
    char text[400];
    std::snprintf(text, sizeof text,
                  "colour: %d stars (%d peak in place); per star R/G %+.2f %% +- %.2f %%, B/G %+.2f %% +- %.2f %%; "
                  "balance of the stars' sums R/G %+.2f %%, B/G %+.2f %%; nebula R/G %+.2f %%, B/G %+.2f %%",
                  f.stars, f.starsInPlace, f.redMedian, f.redScatter, f.blueMedian, f.blueScatter, f.balanceRed,
                  f.balanceBlue, f.nebulaRed, f.nebulaBlue);
    return text;
}

} // namespace bench
