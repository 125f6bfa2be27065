#include "SeeingNight.h"

#include "engine/registration/FrameMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kSide = 400;

} // namespace

TEST(FrameMeasures, FwhmWithinThreePercentAndRoundnessWithinThreeHundredthsFromSharpToSoft) {
    const auto stars = seeing::field(40, kSide, kSide, 30, 30000, 11);
    struct Case {
        double fwhm, roundness;
    };
    // Round stars across the range; trailed ones where their minor axis still spans a pixel.
    const Case cases[] = {{1.5, 1.0}, {2.0, 1.0}, {3.0, 1.0}, {5.0, 1.0}, {8.0, 1.0}, {2.0, 0.7},
                          {3.0, 0.7}, {3.0, 0.4}, {5.0, 0.4}, {8.0, 0.7}, {8.0, 0.4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "FWHM " << c.fwhm << " px, roundness " << c.roundness);
        seeing::Conditions conditions;
        conditions.fwhm = c.fwhm;
        conditions.roundness = c.roundness;
        const engine::MeasuredFrame measured = engine::measureFrame(seeing::frame(kSide, kSide, stars, conditions), 300);
        EXPECT_NEAR(measured.measures.fwhm, c.fwhm, 0.03 * c.fwhm);
        EXPECT_NEAR(measured.measures.roundness, c.roundness, 0.03);
        // The sky's level and noise, which wide stars' wings raise a little.
        EXPECT_NEAR(measured.measures.background, conditions.sky, 0.15 * conditions.noise);
        EXPECT_NEAR(measured.measures.noise, conditions.noise, 0.15 * conditions.noise);
    }
}

TEST(FrameMeasures, SaturatedStarsDoNotWidenTheFwhm) {
    const auto stars = seeing::field(40, kSide, kSide, 30, 30000, 12);
    engine::Image image = seeing::frame(kSide, kSide, stars, {});
    // A camera that fills at 6000 ADU: the brighter half of the stars become plateaus.
    for (float &value : image.pixels)
        value = std::min(value, 6000.0f);
    const engine::FrameMeasures measures = engine::measureFrame(image, 300).measures;
    EXPECT_NEAR(measures.fwhm, 3.0, 0.09);
    EXPECT_NEAR(measures.roundness, 1.0, 0.03);
}

TEST(FrameMeasures, CountsEveryStarNotOnlyThoseKeptForMatching) {
    const auto stars = seeing::field(700, 1024, 1024, 30, 20000, 13);
    seeing::Conditions conditions;
    conditions.fwhm = 2.5;
    const engine::MeasuredFrame measured = engine::measureFrame(seeing::frame(1024, 1024, stars, conditions), 300);
    EXPECT_EQ(measured.stars.size(), 300u) << "matching works with the brightest 300";
    EXPECT_GE(measured.measures.stars, 650) << "a few close pairs may merge";
    EXPECT_LE(measured.measures.stars, 700);
}

TEST(FrameMeasures, AStarlessFrameHasNoFwhmOrRoundness) {
    const engine::FrameMeasures measures =
        engine::measureFrame(seeing::frame(200, 200, {}, {}), 300).measures;
    EXPECT_EQ(measures.stars, 0);
    EXPECT_TRUE(std::isnan(measures.fwhm));
    EXPECT_TRUE(std::isnan(measures.roundness));
    EXPECT_NEAR(measures.background, 1000.0, 0.5);
}

TEST(FrameMeasures, StarsOnPixelCornersAndNearTheEdgeAreMeasuredNotTakenForSaturated) {
    // Four equal pixels at the core of each star, and a row of stars 20 px from the edges.
    std::vector<seeing::FieldStar> stars;
    for (int i = 0; i < 9; ++i)
        stars.push_back({20.5 + 40.0 * (i % 3), 20.5 + 40.0 * (i / 3), 40000});
    const engine::FrameMeasures measures = engine::measureFrame(seeing::frame(128, 128, stars, {}), 300).measures;
    EXPECT_EQ(measures.stars, 9);
    EXPECT_NEAR(measures.fwhm, 3.0, 0.09);
}
