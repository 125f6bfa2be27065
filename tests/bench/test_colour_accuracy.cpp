// The bench runner's colour accuracy figures: a stack that is the truth measures as true, a
// colour cast shows in every figure by its size, and a stack turned over is not taken for one
// whose stars are in place.

#include "bench/ColourAccuracy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using engine::Image;

constexpr int width = 480, height = 360;

bench::ColourTruth fieldTruth() {
    bench::ColourTruth truth;
    for (int i = 0; i < 12; ++i) // a grid of stars of every colour, well apart
        truth.stars.push_back(bench::colouredStar(100.0 + 70.0 * (i % 4) + 0.3 * i, 100.0 + 70.0 * (i / 4) + 0.17 * i,
                                                  12000.0 + 3000.0 * i, i / 11.0, (i % 3) / 2.0));
    truth.stars.push_back({20.0, 20.0, 50000.0, 3.0, 3.0}); // too near the edge to count
    truth.nebula = {135.0, 135.0, 10.0, 400.0, 1.9, 0.7}; // between four stars
    return truth;
}

/// The sky of the truth without noise, in red, green and blue; each plane times gains[c].
std::vector<Image> render(const bench::ColourTruth &truth, const double (&gains)[3]) {
    std::vector<Image> planes;
    for (int c = 0; c < 3; ++c) {
        const auto colour = static_cast<engine::CfaColour>(c);
        Image plane(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double value = bench::skyLevels[static_cast<std::size_t>(c)] +
                               bench::nebulaAt(truth.nebula, x, y) *
                                   bench::colourRatio(truth.nebula.red, truth.nebula.blue, colour);
                for (const bench::ColourStar &star : truth.stars) {
                    const double r2 = (x - star.x) * (x - star.x) + (y - star.y) * (y - star.y);
                    value += star.flux * bench::colourRatio(star.red, star.blue, colour) *
                             std::exp(-r2 / (2.0 * 1.6 * 1.6)) / (2.0 * M_PI * 1.6 * 1.6);
                }
                plane.at(x, y) = static_cast<float>(gains[c] * value);
            }
        planes.push_back(std::move(plane));
    }
    return planes;
}

TEST(ColourAccuracy, TheTruthMeasuresTrueAtAnyScale) {
    const bench::ColourTruth truth = fieldTruth();
    const bench::ColourFigures f = bench::measureColour(render(truth, {1.0 / 65535, 1.0 / 65535, 1.0 / 65535}), truth);
    EXPECT_EQ(f.stars, 12);
    EXPECT_EQ(f.starsInPlace, 12);
    for (const double error : {f.redMedian, f.redScatter, f.blueMedian, f.blueScatter, f.balanceRed, f.balanceBlue,
                               f.nebulaRed, f.nebulaBlue})
        EXPECT_NEAR(error, 0.0, 0.05);
}

TEST(ColourAccuracy, ACastShowsInEveryFigure) {
    const bench::ColourTruth truth = fieldTruth();
    const bench::ColourFigures f = bench::measureColour(render(truth, {1.03, 1.0, 0.98}), truth);
    EXPECT_NEAR(f.redMedian, 3.0, 0.05);
    EXPECT_NEAR(f.blueMedian, -2.0, 0.05);
    EXPECT_NEAR(f.redScatter, 0.0, 0.05);
    EXPECT_NEAR(f.balanceRed, 3.0, 0.05);
    EXPECT_NEAR(f.balanceBlue, -2.0, 0.05);
    EXPECT_NEAR(f.nebulaRed, 3.0, 0.05);
    EXPECT_NEAR(f.nebulaBlue, -2.0, 0.05);
}

TEST(ColourAccuracy, PlanesOfAnotherOrientationOrCountAreCaught) {
    const bench::ColourTruth truth = fieldTruth();
    std::vector<Image> planes = render(truth, {1.0, 1.0, 1.0});
    for (Image &plane : planes) // stored bottom-up: rows reversed
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(plane.row(y), plane.row(y) + width, plane.row(height - 1 - y));
    EXPECT_LT(bench::measureColour(planes, truth).starsInPlace, 3);
    planes.pop_back();
    EXPECT_THROW(bench::measureColour(planes, truth), std::runtime_error);
}

} // namespace
