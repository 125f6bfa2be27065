#include "ColourStarField.h"

#include "engine/processing/Debayer.h"
#include "engine/processing/DebayerMethods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using engine::DebayerMethod;
using engine::Image;

namespace {

const std::vector<DebayerMethod> kMethods{DebayerMethod::Bilinear, DebayerMethod::RCD};

constexpr int kWidth = 200, kHeight = 168;
constexpr int kBorder = 4; // left out of the accuracy figures

/// PSNR (dB) of the three planes against the truth, over the frame less its border, with
/// the truth's brightest pixel as the peak.
double psnr(const colour::Planes &result, const colour::Planes &truth) {
    double squares = 0.0, peak = 0.0;
    long count = 0;
    for (std::size_t c = 0; c < 3; ++c)
        for (int y = kBorder; y < truth[c].height - kBorder; ++y)
            for (int x = kBorder; x < truth[c].width - kBorder; ++x) {
                const double error = result[c].at(x, y) - truth[c].at(x, y);
                squares += error * error;
                peak = std::max(peak, static_cast<double>(truth[c].at(x, y)));
                ++count;
            }
    return 10.0 * std::log10(peak * peak / (squares / static_cast<double>(count)));
}

/// The strongest colour fringe at any star's edge: over the ring from 1 to 2 FWHM from its
/// centre, the mean error of the colour differences (red - green, blue - green) against the
/// truth's, relative to the star's peak; the worst star's. (Inside 1 FWHM the red and blue
/// samples, 2 px apart, cannot follow a 2.5 px star's core: that is the core's colour, not a
/// fringe.)
double largestFringe(const colour::Planes &result, const colour::Planes &truth, const std::vector<colour::Star> &stars) {
    double largest = 0.0;
    for (const colour::Star &s : stars) {
        const double inner = s.fwhm, outer = 2.0 * s.fwhm;
        double errors = 0.0;
        int count = 0;
        for (int y = static_cast<int>(s.y - outer); y <= static_cast<int>(s.y + outer) + 1; ++y)
            for (int x = static_cast<int>(s.x - outer); x <= static_cast<int>(s.x + outer) + 1; ++x) {
                const double r2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
                if (r2 < inner * inner || r2 > outer * outer)
                    continue;
                for (const std::size_t c : {std::size_t{0}, std::size_t{2}}) {
                    const double difference = result[c].at(x, y) - result[1].at(x, y);
                    const double trueDifference = truth[c].at(x, y) - truth[1].at(x, y);
                    errors += std::fabs(difference - trueDifference);
                    ++count;
                }
            }
        largest = std::max(largest, errors / count / s.peak);
    }
    return largest;
}

/// The largest error of any star's red / green and blue / green flux ratio against the
/// truth's, each flux summed within 3 FWHM above the noise-free sky and nebula: the colour a
/// photometry of the star would give.
double largestStarColourError(const colour::Planes &result, const colour::Planes &truth,
                              const std::vector<colour::Star> &stars) {
    const auto background = colour::truthOf(kWidth, kHeight, {});
    double largest = 0.0;
    for (const colour::Star &s : stars) {
        if (s.fwhm < 3.0)
            continue; // see EveryStarKeepsItsColourWithinOnePercent
        std::array<double, 3> flux{}, trueFlux{};
        const double radius = 3.0 * s.fwhm;
        for (int y = static_cast<int>(s.y - radius); y <= static_cast<int>(s.y + radius) + 1; ++y)
            for (int x = static_cast<int>(s.x - radius); x <= static_cast<int>(s.x + radius) + 1; ++x)
                if ((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y) <= radius * radius)
                    for (std::size_t c = 0; c < 3; ++c) {
                        flux[c] += result[c].at(x, y) - background[c].at(x, y);
                        trueFlux[c] += truth[c].at(x, y) - background[c].at(x, y);
                    }
        for (const std::size_t c : {std::size_t{0}, std::size_t{2}})
            largest = std::max(largest, std::fabs((flux[c] / flux[1]) / (trueFlux[c] / trueFlux[1]) - 1.0));
    }
    return largest;
}

struct Accuracy {
    double psnr, fringe, starColour;
};

Accuracy accuracyOf(const std::string &patternName, DebayerMethod method, double noise = 4.0) {
    const auto stars = colour::starsFor(kWidth, kHeight);
    const auto truth = colour::truthOf(kWidth, kHeight, stars);
    const Image mosaic = colour::mosaicOf(truth, colour::pattern(patternName), noise);
    const auto result = engine::debayer(mosaic, colour::pattern(patternName), method);
    return {psnr(result, truth), largestFringe(result, truth, stars), largestStarColourError(result, truth, stars)};
}

} // namespace

TEST(Debayer, MethodsAreNamedBothWays) {
    for (const DebayerMethod method : kMethods) {
        const std::string name = engine::debayerMethodName(method);
        EXPECT_EQ(engine::debayerMethodFromName(name), method) << name;
    }
    EXPECT_EQ(engine::debayerMethodFromName("rcd"), DebayerMethod::RCD);
    EXPECT_EQ(std::string(engine::debayerMethodName(DebayerMethod::RCD)), "RCD");
    EXPECT_FALSE(engine::debayerMethodFromName("VNG"));
}

TEST(Debayer, EveryPixelKeepsItsOwnColourExactly) {
    const auto truth = colour::truthOf(kWidth, kHeight, colour::starsFor(kWidth, kHeight));
    for (const auto &name : colour::everyPattern())
        for (const DebayerMethod method : kMethods) {
            SCOPED_TRACE(name + " " + engine::debayerMethodName(method));
            const auto pattern = colour::pattern(name);
            const Image mosaic = colour::mosaicOf(truth, pattern, 4.0);
            const auto planes = engine::debayer(mosaic, pattern, method);
            long changed = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    changed += planes[static_cast<std::size_t>(pattern.colourAt(x, y))].at(x, y) != mosaic.at(x, y);
            EXPECT_EQ(changed, 0);
        }
}

TEST(Debayer, RcdComesAtLeast3dBCloserToTheTruthThanBilinear) {
    for (const auto &name : colour::everyPattern()) {
        const double bilinear = accuracyOf(name, DebayerMethod::Bilinear).psnr;
        const double rcd = accuracyOf(name, DebayerMethod::RCD).psnr;
        EXPECT_GE(rcd, bilinear + 3.0) << name;
    }
}

TEST(Debayer, RcdLeavesNoColourFringeAboveTwoPercentAroundStars) {
    for (const auto &name : colour::everyPattern()) {
        const double bilinear = accuracyOf(name, DebayerMethod::Bilinear).fringe;
        const double rcd = accuracyOf(name, DebayerMethod::RCD).fringe;
        EXPECT_LT(rcd, 0.02) << name;
        EXPECT_LT(rcd, bilinear) << name;
    }
}

// Without noise, which in one frame moves a faint star's blue flux by about 1 %: the
// method's own error. Stars of 3 px FWHM and more: narrower ones are undersampled by the red
// and blue sites, 2 px apart, so their flux in one frame depends on where they fall, for
// any method; a stack of dithered frames evens that out.
TEST(Debayer, EveryStarKeepsItsColourWithinOnePercent) {
    for (const auto &name : colour::everyPattern())
        for (const DebayerMethod method : kMethods)
            EXPECT_LT(accuracyOf(name, method, 0.0).starColour, 0.01) << name << " " << engine::debayerMethodName(method);
}

TEST(Debayer, UniformFieldsComeBackExactly) {
    struct Case {
        const char *label;
        int width, height;
        std::array<float, 3> levels;
    };
    const std::vector<Case> cases{
        {"grey", 64, 48, {1234.5f, 1234.5f, 1234.5f}},
        {"colour", 64, 48, {3000.0f, 6000.0f, 1500.0f}},
        {"colour, odd size", 63, 47, {0.25f, 0.75f, 0.125f}},
        {"colour, smaller than the edge band", 7, 5, {3000.0f, 6000.0f, 1500.0f}},
    };
    for (const Case &c : cases)
        for (const auto &name : colour::everyPattern())
            for (const DebayerMethod method : kMethods) {
                SCOPED_TRACE(std::string(c.label) + " " + name + " " + engine::debayerMethodName(method));
                const auto truth = colour::uniform(c.width, c.height, c.levels);
                const auto planes = engine::debayer(colour::mosaicOf(truth, colour::pattern(name), 0.0),
                                                    colour::pattern(name), method);
                for (std::size_t p = 0; p < 3; ++p)
                    EXPECT_EQ(planes[p].pixels, truth[p].pixels) << "plane " << p;
            }
}

// The frame's inside is interpolated row by row, each site's neighbours in their fixed
// places; it must give the very floats of the general 3 x 3 rule, blanks and edges included.
TEST(Debayer, BilinearRowsMatchTheGeneralRuleBitForBit) {
    const std::vector<std::pair<int, int>> sizes{{2, 2}, {3, 3}, {4, 5}, {9, 7}, {10, 6}, {33, 21}};
    for (const auto &[width, height] : sizes)
        for (const auto &name : colour::everyPattern()) {
            SCOPED_TRACE(name + " " + std::to_string(width) + " x " + std::to_string(height));
            const auto pattern = colour::pattern(name);
            // Levels that round differently in each order of summing, a few blanks (one at
            // a corner, two side by side), an infinite pixel and a negative zero.
            Image mosaic(width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    mosaic.at(x, y) = 1000.0f + 0.1f * static_cast<float>((x * 7919 + y * 104729) % 997) / 3.0f;
            const std::vector<std::pair<int, int>> specials{{0, 0}, {2, 1}, {3, 1}, {width / 2, height / 2}, {1, height - 1}};
            for (std::size_t i = 0; i < specials.size(); ++i) {
                const auto [x, y] = specials[i];
                if (x < width && y < height)
                    mosaic.at(x, y) = i == 3 ? std::numeric_limits<float>::infinity()
                                      : i == 4 ? -0.0f
                                               : std::numeric_limits<float>::quiet_NaN();
            }
            const auto planes = engine::debayer(mosaic, pattern, DebayerMethod::Bilinear);
            std::array<Image, 3> expected{Image(width, height), Image(width, height), Image(width, height)};
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    engine::debayerBilinearPixel(mosaic, pattern, x, y, expected);
            for (std::size_t p = 0; p < 3; ++p)
                EXPECT_EQ(std::memcmp(planes[p].pixels.data(), expected[p].pixels.data(),
                                      planes[p].pixels.size() * sizeof(float)),
                          0)
                    << "plane " << p;
        }
}

TEST(Debayer, BlankPixelsStayWithinTwoPixels) {
    const std::vector<std::pair<int, int>> blanks{{40, 40}, {41, 40}, {40, 41}, {41, 41}, {80, 23}, {2, 60}, {99, 99}};
    const auto truth = colour::truthOf(kWidth, kHeight, colour::starsFor(kWidth, kHeight));
    for (const auto &name : colour::everyPattern())
        for (const DebayerMethod method : kMethods) {
            SCOPED_TRACE(name + " " + engine::debayerMethodName(method));
            const auto pattern = colour::pattern(name);
            Image mosaic = colour::mosaicOf(truth, pattern, 4.0);
            for (const auto &[x, y] : blanks)
                mosaic.at(x, y) = std::numeric_limits<float>::quiet_NaN();
            const auto planes = engine::debayer(mosaic, pattern, method);
            long spread = 0, filled = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const bool near = std::any_of(blanks.begin(), blanks.end(), [&](const auto &b) {
                        return std::abs(b.first - x) <= 2 && std::abs(b.second - y) <= 2;
                    });
                    for (std::size_t p = 0; p < 3; ++p)
                        spread += !near && !std::isfinite(planes[p].at(x, y));
                }
            for (const auto &[x, y] : blanks)
                filled += !std::isnan(planes[static_cast<std::size_t>(pattern.colourAt(x, y))].at(x, y));
            EXPECT_EQ(spread, 0);
            EXPECT_EQ(filled, 0) << "a blank pixel's own colour stays blank";
        }
}
