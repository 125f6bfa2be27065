/*
 * Checks each stage of registration against synthetic star fields whose sky-to-frame transform is
 * known: the similarity fit from point pairs, star centring, phase-correlation translations, and
 * star matching under rotation, scale, shift and mirroring. Frames are rendered from one star list
 * through a chosen transform with their own noise seeds. Each result is compared with the truth by
 * gridResidual. A matcher maps frame coordinates back to the reference, so its transform is
 * checked against the inverse of skyToFrame. The last cases require failure to be reported rather
 * than a wrong alignment.
 */
#include "StarField.h"

#include "engine/registration/FrameAligner.h"
#include "engine/registration/PhaseCorrelation.h"
#include "engine/registration/SimilarityTransform.h"
#include "engine/registration/StarDetection.h"
#include "engine/registration/StarMatching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using engine::AffineTransform;
using engine::Point2;
using starfield::gridResidual;
using starfield::similarity;

namespace {
// One square frame size shared by every test here.
constexpr int side = 512;
} // namespace

TEST(SimilarityFit, RecoversExactTransformsWithAndWithoutMirroring) {
    struct Case { double degrees, scale; bool mirrored; };
    // Plain, rotated and scaled, mirrored, and a half-turn that is mirrored, so the fit must keep
    // the mirroring flag apart from a 180-degree rotation.
    for (const Case &c : {Case{0, 1, false}, Case{123.4, 0.98, false}, Case{-75, 1.02, true}, Case{180, 1, true}}) {
        SCOPED_TRACE(testing::Message() << c.degrees << " deg, scale " << c.scale << (c.mirrored ? ", mirrored" : ""));
        const AffineTransform truth = similarity(side, side, c.degrees, c.scale, c.mirrored, 12.5, -40.25);
        std::vector<Point2> from, to;
        // Four points, no three in a line, mapped exactly through the truth, so a correct fit
        // leaves only rounding (the 1e-9 bound).
        for (const Point2 p : {Point2{3, 4}, Point2{400, 17}, Point2{250, 480}, Point2{90, 300}}) {
            from.push_back(p);
            to.push_back(truth.apply(p));
        }
        const auto fit = engine::fitSimilarity(from, to, c.mirrored);
        ASSERT_TRUE(fit);
        EXPECT_LT(gridResidual(*fit, truth, side, side), 1e-9);
        EXPECT_EQ(fit->mirrored(), c.mirrored);
    }
    // Both source points are the same, so no direction or scale can be derived and the fit must
    // return nothing.
    EXPECT_FALSE(engine::fitSimilarity({{1, 1}, {1, 1}}, {{2, 2}, {3, 3}}, false)) << "coincident points fix nothing";
}

TEST(StarDetection, CentresStarsToHundredthsOfAPixelAndIgnoresHotPixels) {
    const auto stars = starfield::randomStars(60, side, side, -20, 3, 20000, 100000);
    engine::Image image = starfield::render(side, side, stars, {}, {});
    // A single bright pixel has no spread profile; the check after the centring loop demands that
    // no detection lies within 3 px of it.
    image.at(100, 100) += 30000.0f; // a hot pixel is no star
    // A NaN pixel must neither stop detection nor turn up as a star.
    image.at(400, 33) = std::nanf("");
    const auto found = engine::detectStars(image, 200);
    EXPECT_GE(found.size(), stars.size() - 4); // blends may count as one
    double sum = 0;
    int isolated = 0;
    for (const auto &star : stars) {
        // Stars closer than 8 px to another are skipped, since a blend has no single centre to
        // compare with.
        const bool blended = std::any_of(stars.begin(), stars.end(), [&](const auto &other) {
            return &other != &star && std::hypot(other.x - star.x, other.y - star.y) < 8.0;
        });
        if (blended)
            continue; // two stars in one blob have no single centre to check
        double best = 1e9;
        for (const auto &f : found)
            best = std::min(best, std::hypot(f.position.x - star.x, f.position.y - star.y));
        // Nearest detection distance, squared, to give an RMS centring error over isolated stars.
        sum += best * best;
        ++isolated;
    }
    // At least 41 of the 60 stars must be isolated so that the RMS rests on enough samples.
    ASSERT_GT(isolated, 40);
    EXPECT_LT(std::sqrt(sum / isolated), 0.02);
    for (const auto &f : found)
        EXPECT_GT(std::hypot(f.position.x - 100, f.position.y - 100), 3.0);
}

TEST(PhaseCorrelation, FindsSubPixelTranslationsWithinTwoHundredthsOfAPixel) {
    const auto stars = starfield::randomStars(200, side, side, 40, 11);
    const engine::Image reference = starfield::render(side, side, stars, {}, {.seed = 100});
    // Built once from the reference and reused for every shifted frame.
    const engine::PhaseCorrelator correlator(reference);
    const Point2 shifts[] = {{0.3, -0.7}, {10.5, 3.25}, {-25.8, 17.1}, {0.0, 0.0}, {-3.49, -12.61}, {33.33, -31.9}};
    double sum = 0;
    unsigned seed = 200;
    for (const Point2 shift : shifts) {
        SCOPED_TRACE(testing::Message() << shift.x << ", " << shift.y);
        // The frame sees the sky shifted by shift: a reference point p lies at p + shift.
        const engine::Image frame =
            starfield::render(side, side, stars, AffineTransform::translation(shift.x, shift.y), {.seed = ++seed});
        const auto match = correlator.match(frame);
        ASSERT_TRUE(match);
        // The reported shift has the opposite sign to the shift applied when rendering. For
        // example, rendering at (10.5, 3.25) should give (-10.5, -3.25), so the sum is the error.
        const double ex = match->shift.x + shift.x, ey = match->shift.y + shift.y;
        EXPECT_LT(std::hypot(ex, ey), 0.04);
        sum += ex * ex + ey * ey;
    }
    // The RMS over all six shifts, the zero shift included, is held tighter than the per-frame
    // bound of 0.04.
    EXPECT_LT(std::sqrt(sum / std::size(shifts)), 0.02);
}

TEST(PhaseCorrelation, IsNotHeldAtZeroByHotPixelsFixedToTheSensor) {
    const auto stars = starfield::randomStars(200, side, side, 40, 13);
    engine::Image reference = starfield::render(side, side, stars, {}, {.seed = 1});
    engine::Image frame = starfield::render(side, side, stars, AffineTransform::translation(-17.3, 9.6), {.seed = 2});
    std::mt19937 random(4);
    std::uniform_int_distribution<int> position(0, side - 1);
    // The same 400 bright pixels in both images correlate perfectly at zero shift. The stars' true
    // offset must still win.
    for (int i = 0; i < 400; ++i) {
        const int x = position(random), y = position(random);
        reference.at(x, y) += 20000.0f;
        frame.at(x, y) += 20000.0f;
    }
    const auto match = engine::PhaseCorrelator(reference).match(frame);
    ASSERT_TRUE(match);
    // Matches the sign rule above: rendering at (-17.3, 9.6) must give (17.3, -9.6).
    EXPECT_NEAR(match->shift.x, 17.3, 0.05);
    EXPECT_NEAR(match->shift.y, -9.6, 0.05);
}

TEST(PhaseCorrelation, RefusesAFrameOfPureNoise) {
    const auto stars = starfield::randomStars(200, side, side, 40, 11);
    const engine::PhaseCorrelator correlator(starfield::render(side, side, stars, {}, {}));
    EXPECT_FALSE(correlator.match(starfield::noiseFrame(side, side, 500, 23, 5)));
}

TEST(StarMatching, RecoversAnyRotationScaleShiftAndMirroringWithinFiveThousandthsOfAPixel) {
    struct Case { double degrees, scale; bool mirrored; double dx, dy; };
    const Case cases[] = {
        {0, 1, false, 0.37, -0.81},     {0, 1, false, 128, -127.5},  {37.5, 1, false, 20.2, 5.1},
        {180, 1.0, false, -3.3, 7.7},   {271.3, 1.02, false, 60, 40}, {-90, 0.98, false, -100, 12},
        {0, 1, true, 4.4, -2.2},        {143, 1.015, true, -64, 96},
    };
    // Stars beyond the frame, so a moved frame still has stars to its edges.
    const auto stars = starfield::randomStars(450, side, side, 150, 21, 5000, 200000);
    // Reference stars are detected once and matched against every frame.
    const engine::Image reference = starfield::render(side, side, stars, {}, {.seed = 1});
    const auto referenceStars = engine::detectStars(reference, 300);
    unsigned seed = 50;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " deg, scale " << c.scale << (c.mirrored ? ", mirrored" : "")
                                        << ", shift " << c.dx << ", " << c.dy);
        const AffineTransform skyToFrame = similarity(side, side, c.degrees, c.scale, c.mirrored, c.dx, c.dy);
        const engine::Image frame = starfield::render(side, side, stars, skyToFrame, {.seed = ++seed});
        // The transform maps frame positions onto reference positions. The reference is rendered
        // without a transform, so the truth is the inverse of skyToFrame.
        const auto match = engine::matchStars(engine::detectStars(frame, 300), referenceStars);
        ASSERT_TRUE(match);
        EXPECT_LT(gridResidual(match->transform, skyToFrame.inverse(), side, side), 0.005);
        EXPECT_EQ(match->transform.mirrored(), c.mirrored);
        // A good fit must also rest on at least 30 matched pairs, not on a handful.
        EXPECT_GE(match->matchedStars, 30);
    }
}

TEST(StarMatching, SucceedsWithTwelveStarsAndWithAThirdMissingOrSpurious) {
    const AffineTransform skyToFrame = similarity(side, side, 61, 1.01, false, 14.3, -22.6);
    struct Case { const char *label; int stars, dropped, spurious; double tolerance; };
    // Twelve stars get the looser tolerance of 0.02; sixty stars with a third missing and a third
    // spurious must reach 0.01.
    for (const Case &c : {Case{"twelve stars", 12, 0, 0, 0.02}, Case{"30 % missing and 30 % spurious", 60, 18, 18, 0.01}}) {
        SCOPED_TRACE(c.label);
        // Bright stars well inside the frame, so every one is seen in both frames.
        auto stars = starfield::randomStars(c.stars, side, side, -90, 31, 20000, 150000);
        auto frameStars = stars;
        // The first c.dropped stars are left out of the frame only, so the reference holds stars
        // the frame lacks.
        frameStars.erase(frameStars.begin(), frameStars.begin() + c.dropped);
        // A second seed gives stars that exist only in the frame (18 of 60 in the second case),
        // and the matcher must ignore them.
        const auto extra = starfield::randomStars(c.spurious, side, side, -20, 32, 20000, 150000);
        frameStars.insert(frameStars.end(), extra.begin(), extra.end());
        const auto reference = engine::detectStars(starfield::render(side, side, stars, {}, {.seed = 3}), 300);
        const auto frame = engine::detectStars(starfield::render(side, side, frameStars, skyToFrame, {.seed = 4}), 300);
        const auto match = engine::matchStars(frame, reference);
        ASSERT_TRUE(match);
        EXPECT_LT(gridResidual(match->transform, skyToFrame.inverse(), side, side), c.tolerance);
    }
}

TEST(StarMatching, RefusesPureNoiseAndAnotherField) {
    const auto stars = starfield::randomStars(150, side, side, 0, 41);
    const engine::FrameAligner aligner(engine::AlignMethod::StarMatching, starfield::render(side, side, stars, {}, {}));
    struct Case { const char *label; engine::Image frame; };
    const Case cases[] = {
        {"pure noise", starfield::noiseFrame(side, side, 500, 23, 7)},
        {"another field", starfield::render(side, side, starfield::randomStars(150, side, side, 0, 42), {}, {.seed = 9})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Failure is reported through aligned being false, together with a non-empty explanation
        // in failure.
        const engine::FrameAlignment alignment = aligner.align(c.frame);
        EXPECT_FALSE(alignment.aligned);
        EXPECT_FALSE(alignment.failure.empty());
    }
}
