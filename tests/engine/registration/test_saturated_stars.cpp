/*
 * Checks how detection and matching handle stars whose cores are cut off by a full well, a
 * non-linear knee or the 16-bit ceiling, using cluster fields rendered at each saturation case.
 * Detection must flag flat-topped cores, and the uncertainty it states must match the centre's
 * actual frame-to-frame scatter. Matching must register such fields to a few thousandths of a
 * pixel. Matching must also drop pairs lying far off for their stated errors, and report the
 * residual of the pairs it keeps. A single-star test checks that flagging does not depend on where
 * the star falls on the pixel grid.
 */
#include "ClusterField.h"
#include "StarField.h"

#include "engine/registration/FrameAligner.h"
#include "engine/registration/StarDetection.h"
#include "engine/registration/StarMatching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using engine::AffineTransform;

namespace {

// Square frame size used by every cluster render here.
constexpr int side = 512;

/// The index of the sky star within 1.5 px of p that no other star of more than 2 % of its
/// flux comes within 10 px of (a blend has no single centre to check), or -1.
long isolatedTruth(const std::vector<cluster::ClusterStar> &stars, engine::Point2 p) {
    // The loop keeps the last star within 1.5 px, not the nearest one.
    long found = -1;
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (std::hypot(stars[i].x - p.x, stars[i].y - p.y) < 1.5)
            found = static_cast<long>(i);
    if (found < 0)
        return -1;
    const cluster::ClusterStar &star = stars[static_cast<std::size_t>(found)];
    // Neighbours at or below 2 % of the star's flux are ignored. For a star of flux 1e6, a
    // neighbour of 15000 does not count, but one of 30000 within 10 px makes it a blend.
    for (const cluster::ClusterStar &other : stars)
        if (&other != &star && other.flux > 0.02 * star.flux && std::hypot(other.x - star.x, other.y - star.y) < 10.0)
            return -1;
    return found;
}

} // namespace

TEST(StarDetection, FlatToppedCoresAreFlaggedAndStateTheirTrueCentringError) {
    // The same sky in two frames a fraction of a pixel apart: what a centre errs by from one
    // frame to the next is what registration sees (a neighbour's light biases both alike).
    const engine::Point2 shift{23.37, -11.61};
    for (const cluster::Saturation &saturation : cluster::saturationCases()) {
        SCOPED_TRACE(saturation.label);
        // 700 stars within 30 px beyond the edges. The 180th brightest just reaches this case's
        // full well at its centre.
        const auto stars = cluster::clusterStars(700, side, side, 30, saturation.fullWell, 5);
        // Same sky, different noise seeds (11 and 12); the second frame is translated by the
        // fractional shift.
        const auto first = engine::detectStars(cluster::renderCluster(side, side, stars, {}, saturation, 11), 300);
        const auto second = engine::detectStars(
            cluster::renderCluster(side, side, stars, AffineTransform::translation(shift.x, shift.y), saturation, 12), 300);
        // Where the core actually flattens: the lower of the full well and the 16-bit ceiling. For
        // example, the 70000 case flattens at 65535.
        const double flatLevel = std::min(saturation.fullWell, 65535.0);
        struct Class { int count = 0, flagged = 0; std::vector<double> errors; };
        Class saturated, unsaturated;
        for (const engine::Star &star : first) {
            const long i = isolatedTruth(stars, star.position);
            // The star's partner is the second-frame detection within 1 px of where the shift
            // should put it.
            const auto moved = std::find_if(second.begin(), second.end(), [&](const engine::Star &s) {
                return std::hypot(s.position.x - star.position.x - shift.x, s.position.y - star.position.y - shift.y) < 1.0;
            });
            if (i < 0 || moved == second.end())
                continue;
            // Noise-free central level from the star's true flux, sky included.
            const double peak = cluster::sky + stars[static_cast<std::size_t>(i)].flux * cluster::peakPerFlux();
            // Stars near the bend are neither: their tops are only slightly rounded.
            Class *group = peak > 1.5 * flatLevel ? &saturated : peak < 0.7 * flatLevel ? &unsaturated : nullptr;
            if (!group)
                continue;
            ++group->count;
            // flatTopped is a bool, so this adds 0 or 1.
            group->flagged += star.flatTopped;
            // Two independent centring errors add in quadrature, so this is the stated error of
            // the difference between the two positions.
            const double expected = std::hypot(star.uncertainty, moved->uncertainty);
            const double ex = (moved->position.x - star.position.x - shift.x) / expected,
                         ey = (moved->position.y - star.position.y - shift.y) / expected;
            // Two-dimensional error in units of the stated error; if the stated error is right,
            // these follow a Rayleigh distribution.
            group->errors.push_back(std::hypot(ex, ey));
        }
        ASSERT_GE(saturated.count, 15);
        ASSERT_GE(unsaturated.count, 20);
        // Integer arithmetic: with 15 saturated stars, at least 13 must be flagged.
        EXPECT_GE(saturated.flagged, saturated.count * 9 / 10);
        EXPECT_EQ(unsaturated.flagged, 0);
        // The error in units of the stated one, whose median is 1.18 for true errors (Rayleigh);
        // a blend or a cosmic-ray hit now and then may stray further.
        const auto median = [](std::vector<double> v) {
            // nth_element on the copy puts the upper-middle value at size/2, which is taken as the
            // median.
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            // 1.1774 is the Rayleigh median for unit sigma, so a ratio near 1 means the stated
            // uncertainty is right.
            return v[v.size() / 2] / 1.1774;
        };
        const double saturatedRatio = median(saturated.errors), unsaturatedRatio = median(unsaturated.errors);
        EXPECT_GT(saturatedRatio, 0.5);
        EXPECT_LT(saturatedRatio, 2.0);
        EXPECT_GT(unsaturatedRatio, 0.5);
        EXPECT_LT(unsaturatedRatio, 2.0);
    }
}

// Each saturation case gets its own 700-star field with an 80 px margin, so rotated frames still
// have stars at their edges.
TEST(StarMatching, RegistersClusterFieldsWithSaturatedCoresToAThousandthOfAPixel) {
    struct Case { double degrees, scale; bool mirrored; double dx, dy; };
    const Case cases[] = {
        {0.1, 1.0, false, 0.37, -0.81}, {2, 1.004, false, 64, -31.5}, {37, 0.993, false, -20.2, 45.1},
        {90, 1.0, false, -3.3, 7.7},    {180, 1.008, false, 52, 60},  {143, 0.99, true, -64, 16},
    };
    double sum = 0;
    int frames = 0;
    for (const cluster::Saturation &saturation : cluster::saturationCases()) {
        const auto stars = cluster::clusterStars(700, side, side, 80, saturation.fullWell, 21);
        const engine::FrameAligner aligner(engine::AlignMethod::StarMatching,
                                           cluster::renderCluster(side, side, stars, {}, saturation, 1));
        // Reset for each case, so every saturation case uses seeds 51 to 56 for its six frames.
        unsigned seed = 50;
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << saturation.label << ": " << c.degrees << " deg, scale " << c.scale
                                            << (c.mirrored ? ", mirrored" : "") << ", shift " << c.dx << ", " << c.dy);
            const AffineTransform skyToFrame = starfield::similarity(side, side, c.degrees, c.scale, c.mirrored, c.dx, c.dy);
            const engine::FrameAlignment alignment =
                aligner.align(cluster::renderCluster(side, side, stars, skyToFrame, saturation, ++seed));
            // On failure, the aligner's own explanation goes into the message.
            ASSERT_TRUE(alignment.aligned) << alignment.failure;
            const double error = starfield::gridResidual(alignment.transform, skyToFrame.inverse(), side, side);
            EXPECT_LT(error, 0.005);
            EXPECT_EQ(alignment.transform.mirrored(), c.mirrored);
            sum += error * error;
            ++frames;
        }
    }
    // Over all 24 frames (four cases times six), the RMS error must stay below 0.002, tighter than
    // the per-frame 0.005.
    EXPECT_LT(std::sqrt(sum / frames), 0.002);
}

TEST(StarMatching, LeavesOutPairsFarOffForTheirErrorsAndReportsTheResidualOfThoseKept) {
    // Stars with stated errors that hold, and a quarter of them pulled off by blends by 10 to
    // 100 times their error (still within a pixel, so they pair up).
    const AffineTransform skyToFrame = starfield::similarity(side, side, 23, 1.003, false, 17.2, -9.4);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<engine::Star> reference, frame;
    double keptSquares = 0;
    int clean = 0;
    // Star lists are built directly with no rendering, so each star's stated error is exact by
    // construction.
    for (int i = 0; i < 200; ++i) {
        const engine::Point2 sky{40 + unit(random) * (side - 80), 40 + unit(random) * (side - 80)};
        // Stated errors run from 0.002 to 0.022 px. Flux falls as 1/(i+1), so index order is
        // brightness order.
        const double error = 0.002 + 0.02 * unit(random), flux = 1e6 / (i + 1);
        // Every fourth star (i = 3, 7, ...) is pulled off, giving 50 pulled and 150 clean.
        const bool blended = i % 4 == 3;
        const double pull = blended ? error * (10 + 90 * unit(random)) : 0.0, angle = 6.283 * unit(random);
        // The reference position carries its own noise of the stated size.
        reference.push_back({{sky.x + error * normal(random), sky.y + error * normal(random)}, flux, error});
        const engine::Point2 seen = skyToFrame.apply(sky);
        const double ex = error * normal(random) + pull * std::cos(angle), ey = error * normal(random) + pull * std::sin(angle);
        frame.push_back({{seen.x + ex, seen.y + ey}, flux, error});
        if (!blended) {
            // Clean frame positions are mapped back through the true transform, so keptSquares is
            // the residual a perfect fit would leave on the clean pairs.
            const engine::Point2 back = skyToFrame.inverse().apply({seen.x + ex, seen.y + ey});
            keptSquares += std::pow(back.x - reference.back().position.x, 2) + std::pow(back.y - reference.back().position.y, 2);
            ++clean;
        }
    }
    const auto match = engine::matchStars(frame, reference);
    ASSERT_TRUE(match);
    EXPECT_LT(starfield::gridResidual(match->transform, skyToFrame.inverse(), side, side), 0.003);
    // At least 142 of the 150 clean pairs must be kept and at most 160 pairs in all, so most
    // pulled pairs are left out.
    EXPECT_GE(match->matchedStars, clean * 95 / 100);
    EXPECT_LE(match->matchedStars, clean + 10);
    // The reported RMS must be within 25 % of the clean pairs' true residual.
    EXPECT_NEAR(match->rmsPixels, std::sqrt(keptSquares / clean), 0.25 * std::sqrt(keptSquares / clean));
}

TEST(StarDetection, TellsCutOffCoresFromRoundTopsWhereverTheStarFallsOnThePixels) {
    // One star at a known position, FWHM 3.8 to 5.9 px, centred on a pixel, an edge, a corner or
    // anywhere; bright but whole, or twenty times brighter and cut off at a full well (each
    // pixel's within 1 %) or at the 16-bit ceiling.
    struct Cut { const char *label; double fullWell; bool ceiling; };
    // A 1e9 full well never clips, so the ceiling case cuts only at 65535.
    const Cut cuts[] = {{"whole", 1e9, false}, {"full well 30000", 30000, false}, {"full well 45000", 45000, false},
                        {"16-bit ceiling", 1e9, true}};
    const double peak = 40000.0;
    unsigned seed = 1;
    for (const double sigma : {1.6, 2.5})
        for (const engine::Point2 phase : {engine::Point2{0, 0}, {0.5, 0}, {0.5, 0.5}, {0.23, 0.71}})
            for (const Cut &cut : cuts) {
                SCOPED_TRACE(testing::Message() << cut.label << ", sigma " << sigma << ", at +" << phase.x << ", +" << phase.y);
                // Only the first cut leaves the star unclipped.
                const bool whole = cut.fullWell > 1e8 && !cut.ceiling;
                // Total flux of peak times 2 pi sigma squared, so a Gaussian of this sigma peaks
                // at 40000, or twenty times that when it is to be cut.
                const starfield::SkyStar star{64 + phase.x, 64 + phase.y,
                                              (whole ? 1.0 : 20.0) * peak * 2 * 3.14159265 * sigma * sigma};
                // Rendered without noise, so the cut can be applied before the noise, as a sensor
                // would.
                engine::Image image = starfield::render(128, 128, {star}, {}, {.psfSigma = sigma, .noise = false});
                std::mt19937 random(++seed);
                std::normal_distribution<double> normal(0.0, 1.0);
                for (float &v : image.pixels) {
                    // Each pixel's full well is drawn within about 1 % of the nominal value.
                    const double level = std::min<double>(v, cut.fullWell * (1.0 + 0.01 * normal(random)));
                    // Read noise of 8 ADU, plus shot noise from the clipped level.
                    const double noisy = level + std::sqrt(64.0 + level) * normal(random);
                    // The 16-bit ceiling clips after the noise, leaving an exactly flat top.
                    v = static_cast<float>(cut.ceiling ? std::min(noisy, 65535.0) : noisy);
                }
                const auto found = engine::detectStars(image, 5);
                ASSERT_EQ(found.size(), 1u);
                EXPECT_EQ(found[0].flatTopped, !whole);
                EXPECT_LT(found[0].uncertainty, 0.05);
                // The found centre must lie within five of its own stated uncertainties of the
                // true position.
                EXPECT_LT(std::hypot(found[0].position.x - star.x, found[0].position.y - star.y),
                          5 * found[0].uncertainty);
            }
}
