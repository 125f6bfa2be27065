/*
 * Exercises engine::stackFrames with the rejection methods (sigma clipping, winsorized, linear fit
 * and GESD) on in-memory frames. SpoiledNight renders twenty star-field frames, plus a copy of
 * each with trails, hot pixels and cosmic-ray hits, and marks every spoiled pixel in a mask. The
 * tests compare stacks of the spoiled and clean sets at those pixels and check that rejection adds
 * no noise and keeps star fluxes on clean frames. They also check that scale normalisation comes
 * before rejection, and that the rejection maps, report percentages and HISTORY card agree. A last
 * test checks that a bright trail does not stop star-matching alignment.
 */
#include "InMemoryFrames.h"
#include "StarField.h"

#include "engine/core/PixelStatistics.h"
#include "engine/stacking/ImageStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using engine::AlignMethod;
using engine::CombineOptions;
using engine::Image;
using engine::Normalisation;
using engine::StackMethod;

namespace {

// GESD takes low and high as 0.3 and 0.05, the same values the automation tests set for combine
// type 6. Every other method keeps the defaults from CombineOptions(method), which the HISTORY
// check below shows as kappa 3 / 3 for winsorized.
CombineOptions optionsOf(StackMethod method) {
    CombineOptions options(method);
    if (method == StackMethod::Gesd) {
        options.low = 0.3;
        options.high = 0.05;
    }
    return options;
}

// Labels for SCOPED_TRACE; any method without a case, such as Average or Median, reads as plain.
const char *nameOf(StackMethod method) {
    switch (method) {
    case StackMethod::SigmaClip: return "sigma";
    case StackMethod::Winsorized: return "winsorized";
    case StackMethod::LinearFit: return "linear fit";
    case StackMethod::Gesd: return "GESD";
    default: return "plain";
    }
}

// Frames are taken as already aligned and, unless a call says otherwise, normalised with
// AdditiveScale; only the combined image is kept.
Image stack(const std::vector<Image> &frames, StackMethod method, Normalisation normalisation = Normalisation::AdditiveScale) {
    return engine::stackFrames(inMemory(frames), AlignMethod::None, normalisation, optionsOf(method)).image;
}

// Sample standard deviation over every pixel, dividing by n - 1, so the image needs at least two
// pixels.
double standardDeviation(const Image &image) {
    double sum = 0.0, squares = 0.0;
    for (float v : image.pixels)
        sum += v;
    const double mean = sum / static_cast<double>(image.pixels.size());
    for (float v : image.pixels)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(image.pixels.size() - 1));
}

/// Stars far enough from the edges and from each other to measure alone.
std::vector<starfield::SkyStar> measurable(const std::vector<starfield::SkyStar> &stars, int side, double minFlux) {
    // Isolation is checked against every star in the list, including stars too faint to be chosen.
    // The edge margin is a strict 12 pixels on each side.
    std::vector<starfield::SkyStar> chosen;
    for (const auto &star : stars) {
        const bool isolated = std::none_of(stars.begin(), stars.end(), [&](const auto &other) {
            return &other != &star && std::hypot(other.x - star.x, other.y - star.y) < 16.0;
        });
        if (isolated && star.flux >= minFlux && star.x > 12 && star.x < side - 12 && star.y > 12 && star.y < side - 12)
            chosen.push_back(star);
    }
    return chosen;
}

/// Twenty aligned star-field frames, and the same frames spoiled: three crossed by a bright
/// trail three pixels wide, every frame with hot pixels that move from frame to frame and
/// cosmic-ray hits on 0.1 % of its pixels. spoiled marks every pixel spoiled in any frame.
struct SpoiledNight {
    static constexpr int side = 192;
    static constexpr int count = 20;
    static constexpr double sky = 500.0;
    // One star list renders every frame, so the clean frames differ only in their noise seed, 300
    // + i.
    std::vector<starfield::SkyStar> stars = starfield::randomStars(60, side, side, 10, 21, 5000, 150000);
    std::vector<Image> clean, spoiled;
    // Indexed y * side + x so that it lines up with Image::pixels in the comparisons below.
    std::vector<bool> mask = std::vector<bool>(static_cast<std::size_t>(side) * side, false);
    double noise = 0.0; // one frame's sky noise

    SpoiledNight() {
        // The fixed seed 77 sets hot-pixel and hit positions and hit strengths, so every
        // SpoiledNight built is the same.
        std::mt19937 random(77);
        std::uniform_int_distribution<int> pixel(0, side - 1);
        std::uniform_real_distribution<double> hit(800.0, 30000.0);
        for (int i = 0; i < count; ++i) {
            clean.push_back(starfield::render(side, side, stars, {}, {.sky = sky, .seed = 300u + i}));
            Image frame = clean.back();
            // Positions off the frame are skipped, and the steeper trails do reach them, so the
            // mask marks only pixels that were changed.
            const auto spoil = [&](int x, int y, double add) {
                if (x < 0 || y < 0 || x >= side || y >= side)
                    return;
                frame.at(x, y) += static_cast<float>(add);
                mask[static_cast<std::size_t>(y) * side + x] = true;
            };
            // Frame 3's trail starts at y = 41 with slope 0.45. Frame 15's trail starts at y = 125
            // with slope 1.05 and leaves the frame near x = 64.
            if (i == 3 || i == 9 || i == 15) // a satellite: a line 3 pixels wide across the frame
                for (int x = 0; x < side; ++x) {
                    const int centre = static_cast<int>(std::lround(20 + i * 7 + x * (0.3 + 0.05 * i)));
                    for (int dy = -1; dy <= 1; ++dy)
                        spoil(x, centre + dy, 4000.0);
                }
            for (int h = 0; h < 40; ++h) // hot pixels, dithered: somewhere else in every frame
                spoil(pixel(random), pixel(random), 20000.0);
            // side * side / 1000 is 36864 / 1000, rounded down to 36 hits per frame, each adding
            // between 800 and 30000.
            for (int c = 0; c < side * side / 1000; ++c)
                spoil(pixel(random), pixel(random), hit(random));
            spoiled.push_back(std::move(frame));
        }
        std::vector<float> sample(clean.front().pixels.begin(), clean.front().pixels.end());
        // Measured robustly on clean frame 0, stars included, so the spoiling cannot inflate the
        // unit the tests compare against.
        noise = engine::robustLevel(sample).sigma;
    }
};

} // namespace

TEST(RejectionStack, TrailsHotPixelsAndCosmicRaysVanishWithinOneNoiseSigma) {
    const SpoiledNight night;
    // The plain average of the spoiled frames shows how far the outliers reach when nothing is
    // rejected.
    const Image spoiledAverage = stack(night.spoiled, StackMethod::Average);
    for (StackMethod method : {StackMethod::SigmaClip, StackMethod::Winsorized, StackMethod::LinearFit, StackMethod::Gesd}) {
        SCOPED_TRACE(nameOf(method));
        const Image withOutliers = stack(night.spoiled, method);
        // Each method is compared with itself on the clean frames, so only the effect of the
        // outliers counts, not how the method differs from an average.
        const Image without = stack(night.clean, method);
        double worst = 0.0, worstAverage = 0.0;
        int spoiledPixels = 0;
        for (std::size_t p = 0; p < night.mask.size(); ++p)
            if (night.mask[p]) {
                worst = std::max(worst, std::abs(static_cast<double>(withOutliers.pixels[p]) - without.pixels[p]));
                worstAverage = std::max(worstAverage, std::abs(static_cast<double>(spoiledAverage.pixels[p]) - without.pixels[p]));
                ++spoiledPixels;
            }
        // Three trails of up to 576 pixels plus 76 hot pixels and hits per frame should mark well
        // over 1500 pixels; fewer would mean the spoiling mostly overlapped or fell off the frame.
        EXPECT_GT(spoiledPixels, 1500);
        EXPECT_GT(worstAverage, 50 * night.noise) << "the outliers are there to be rejected";
        EXPECT_LT(worst, night.noise) << "noise " << night.noise;
    }
}

TEST(RejectionStack, WithoutOutliersTheClippedStackIsAsQuietAsTheAverage) {
    std::vector<Image> frames;
    for (unsigned i = 0; i < 20; ++i)
        frames.push_back(starfield::noiseFrame(256, 256, 1000.0, 10.0, 40 + i));
    const double average = standardDeviation(stack(frames, StackMethod::Average));
    for (StackMethod method : {StackMethod::SigmaClip, StackMethod::Winsorized}) {
        SCOPED_TRACE(nameOf(method));
        // Ratio of whole-image standard deviations; clipping genuine noise values may cost at most
        // 5 %.
        EXPECT_LE(standardDeviation(stack(frames, method)) / average, 1.05);
    }
    // The median must come out more than 15 % noisier than the average, which puts both rejection
    // methods ahead of a median on these frames.
    EXPECT_GT(standardDeviation(stack(frames, StackMethod::Median)) / average, 1.15) << "the median is the noisier";
}

TEST(RejectionStack, StarFluxesMatchTheAverageOnFramesWithoutOutliers) {
    const SpoiledNight night;
    // The average of the clean frames is the yardstick, and fluxes are compared as ratios, so
    // errors of the aperture itself cancel.
    const Image average = stack(night.clean, StackMethod::Average);
    const auto stars = measurable(night.stars, SpoiledNight::side, 20000);
    ASSERT_GE(stars.size(), 4u);
    for (StackMethod method : {StackMethod::SigmaClip, StackMethod::Winsorized, StackMethod::LinearFit, StackMethod::Gesd}) {
        SCOPED_TRACE(nameOf(method));
        const Image clipped = stack(night.clean, method);
        for (const auto &star : stars) {
            SCOPED_TRACE(testing::Message() << "star at " << star.x << ", " << star.y);
            EXPECT_NEAR(starfield::apertureFlux(clipped, star.x, star.y, 7.0, SpoiledNight::sky) /
                            starfield::apertureFlux(average, star.x, star.y, 7.0, SpoiledNight::sky),
                        1.0, 0.005);
        }
    }
}

TEST(RejectionStack, FramesOfOtherSkyLevelAndTransparencyAreNormalisedBeforeRejection) {
    const SpoiledNight night;
    // The reference taken in a clear sky, the others through haze (signal and noise scaled)
    // and under moonlight (offset), each differently.
    std::vector<Image> frames;
    for (int i = 0; i < SpoiledNight::count; ++i) {
        // Frame 0 stays as rendered. Frame i is scaled by 0.7 + 0.005 i (0.705 to 0.795) and gets
        // 37 (i mod 7) - 90 added (-90 to 132). For example, frame 8 gets 0.74 and -53.
        const double transparency = i == 0 ? 1.0 : 0.7 + 0.005 * i, offset = i == 0 ? 0.0 : 37.0 * (i % 7) - 90.0;
        Image frame = night.clean[static_cast<std::size_t>(i)];
        for (float &v : frame.pixels)
            v = static_cast<float>(transparency * v + offset);
        frames.push_back(std::move(frame));
    }
    const auto stars = measurable(night.stars, SpoiledNight::side, 20000);
    // The average of the unscaled clean frames with no normalisation gives the fluxes at frame 0's
    // scale.
    const Image reference = stack(night.clean, StackMethod::Average, Normalisation::None);
    CombineOptions options = optionsOf(StackMethod::Winsorized);
    // Maps are requested so the per-pixel rejection counts can be read at the star cores.
    options.rejectionMaps = true;
    struct Case { Normalisation normalisation; bool starsKept; };
    // AdditiveScale must recover both scale and offset; Additive recovers only the offset, which
    // leaves the nineteen scaled frames' stars fainter than frame 0's.
    for (const Case &c : {Case{Normalisation::AdditiveScale, true}, Case{Normalisation::Additive, false}}) {
        SCOPED_TRACE(static_cast<int>(c.normalisation));
        const auto result = engine::stackFrames(inMemory(frames), AlignMethod::None, c.normalisation, options);
        double worstFlux = 0.0, rejectedAtCores = 0.0;
        for (const auto &star : stars) {
            const double ratio = starfield::apertureFlux(result.image, star.x, star.y, 7.0, SpoiledNight::sky) /
                                 starfield::apertureFlux(reference, star.x, star.y, 7.0, SpoiledNight::sky);
            worstFlux = std::max(worstFlux, std::abs(ratio - 1.0));
            const int x = static_cast<int>(std::lround(star.x)), y = static_cast<int>(std::lround(star.y));
            // Counts from both maps at the star's nearest pixel; dividing by the star count below
            // gives frames rejected per core.
            rejectedAtCores += result.rejectedLow.at(x, y) + result.rejectedHigh.at(x, y);
        }
        rejectedAtCores /= static_cast<double>(stars.size());
        if (c.starsKept) {
            // Each frame's scale comes from its sky noise, measured to about 0.6 % on frames this small.
            EXPECT_LT(worstFlux, 0.015);
            EXPECT_LT(rejectedAtCores, 0.5) << "frames rejected at a star's core, on average";
        } else {
            EXPECT_GE(rejectedAtCores, 0.9) << "an offset alone leaves the clear frame's stars to be rejected";
        }
    }
}

TEST(RejectionStack, MapsCountTheFramesRejectedAndTheReportGivesThePercentages) {
    const SpoiledNight night;
    CombineOptions options = optionsOf(StackMethod::Winsorized);
    options.rejectionMaps = true;
    const auto result = engine::stackFrames(inMemory(night.spoiled), AlignMethod::None, Normalisation::AdditiveScale, options);
    double low = 0.0, high = 0.0;
    // Each map pixel counts frames, so the sums are the total numbers of rejected values.
    for (std::size_t p = 0; p < result.rejectedLow.pixels.size(); ++p) {
        low += result.rejectedLow.pixels[p];
        high += result.rejectedHigh.pixels[p];
    }
    // 192 x 192 x 20 = 737280 values in all.
    const double values = static_cast<double>(SpoiledNight::side) * SpoiledNight::side * SpoiledNight::count;
    EXPECT_NEAR(result.report.rejectedLowPercent, 100.0 * low / values, 1e-9);
    EXPECT_NEAR(result.report.rejectedHighPercent, 100.0 * high / values, 1e-9);
    // Three trails of 192 x 3 pixels, hot pixels and hits: about 0.2 % of all values, and
    // about as many ordinary values at either end beyond 3 sigma.
    EXPECT_GT(result.report.rejectedHighPercent, 0.2);
    EXPECT_LT(result.report.rejectedHighPercent, 1.0);
    EXPECT_LT(result.report.rejectedLowPercent, 0.5);
    // Centre of frame 3's trail at x = 100: 20 + 21 + 100 x 0.45 = 86.
    const int trailY = static_cast<int>(std::lround(20 + 3 * 7 + 100 * (0.3 + 0.05 * 3)));
    EXPECT_GE(result.rejectedHigh.at(100, trailY), 1.0f);
    bool historyTold = false;
    for (const std::string &card : result.header.cards())
        historyTold |= card.find("HISTORY Rejected ") == 0 && card.find(" % high (kappa 3 / 3)") != std::string::npos;
    EXPECT_TRUE(historyTold);

    options.rejectionMaps = false;
    const auto withoutMaps =
        engine::stackFrames(inMemory(night.spoiled), AlignMethod::None, Normalisation::AdditiveScale, options);
    // Without maps the map images stay empty, yet the shares are still counted and equal those
    // reported with maps.
    EXPECT_TRUE(withoutMaps.rejectedLow.empty());
    EXPECT_EQ(withoutMaps.report.rejectedHighPercent, result.report.rejectedHighPercent);
}

TEST(RejectionStack, FramesCrossedByATrailStillAlign) {
    struct Case { int side, stars; double brightest; };
    for (const Case &c : {Case{256, 80, 120000}, Case{256, 25, 30000}, Case{128, 20, 120000}}) {
        SCOPED_TRACE(testing::Message() << c.side << " px, " << c.stars << " stars");
        const auto stars = starfield::randomStars(c.stars, c.side, c.side, 0, 5, 3000, c.brightest);
        // The second frame is rendered through translation(3.4, -2.2) from sky to frame, so
        // aligning it back needs the inverse, translation(-3.4, 2.2), checked below.
        const auto shift = engine::AffineTransform::translation(3.4, -2.2);
        const Image reference = starfield::render(c.side, c.side, stars, {}, {.seed = 1});
        Image crossed = starfield::render(c.side, c.side, stars, shift, {.seed = 2});
        for (int x = 0; x < c.side; ++x) // a trail, brighter than most stars' cores, across the frame
            for (int dy = -1; dy <= 1; ++dy) {
                const int y = static_cast<int>(c.side / 3 + x * 0.7) + dy;
                if (y >= 0 && y < c.side)
                    crossed.at(x, y) += 6000.0f;
            }
        const auto result = engine::stackFrames(inMemory({reference, crossed}), AlignMethod::StarMatching,
                                                Normalisation::AdditiveScale, optionsOf(StackMethod::Winsorized));
        // Both frames must be combined; if the crossed frame is left out, the report's reason for
        // it is printed.
        ASSERT_EQ(result.report.combined, 2) << result.report.frames[1].reason;
        // gridResidual compares the found transform with the inverse shift over a side x side grid
        // and must give less than 0.1.
        EXPECT_LT(starfield::gridResidual(result.report.frames[1].alignment.transform,
                                          engine::AffineTransform::translation(-3.4, 2.2), c.side, c.side),
                  0.1);
    }
}
