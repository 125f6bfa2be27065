/*
 * Checks the display lookup tables and mapToGrey, which turns float pixels between a black and a
 * white level into grey bytes through a table. Each curve's table must run from 0 to 255 without
 * falling and lift the faint end by its formula. Values at or beyond the limits and blank pixels
 * must map to the ends, and a collapsed range must become a step at the black point.
 */
#include "engine/core/Image.h"
#include "engine/display/DisplayMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const engine::StretchCurve kCurves[] = {engine::StretchCurve::Linear, engine::StretchCurve::SquareRoot,
                                        engine::StretchCurve::Logarithmic, engine::StretchCurve::Asinh};

std::vector<std::uint8_t> mapped(const engine::Image &image, double black, double white, engine::StretchCurve curve) {
    // The buffer is prefilled with 77 and each row is 3 bytes wider than the image, so any write
    // past a row shows.
    const std::size_t stride = static_cast<std::size_t>(image.width) + 3; // wider than the row
    std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(image.height), 77);
    engine::mapToGrey(image, black, white, engine::displayLut(curve), out.data(), stride);
    return out;
}

} // namespace

TEST(DisplayMapping, EveryCurveRunsFromBlackToWhiteWithoutFalling) {
    for (const auto curve : kCurves) {
        SCOPED_TRACE(static_cast<int>(curve));
        const engine::DisplayLut lut = engine::displayLut(curve);
        EXPECT_EQ(lut.front(), 0);
        EXPECT_EQ(lut.back(), 255);
        for (std::size_t i = 1; i < lut.size(); ++i)
            ASSERT_LE(lut[i - 1], lut[i]) << "at entry " << i;
    }
}

TEST(DisplayMapping, CurvesLiftTheFaintEndAsTheirNamesSay) {
    const std::size_t quarter = engine::kDisplayLutSize / 4;
    // At a quarter of the table, linear gives 0.25 * 255 ≈ 64 and square root gives 0.5 * 255 ≈
    // 128.
    EXPECT_NEAR(engine::displayLut(engine::StretchCurve::Linear)[quarter], 64, 1);
    EXPECT_NEAR(engine::displayLut(engine::StretchCurve::SquareRoot)[quarter], 128, 1);
    const int log = engine::displayLut(engine::StretchCurve::Logarithmic)[quarter];
    const int asinh = engine::displayLut(engine::StretchCurve::Asinh)[quarter];
    // The expected values use log1p(1000 x) / log1p(1000) and asinh(10 x) / asinh(10), taken at x
    // = 0.25.
    EXPECT_NEAR(log, 255 * std::log1p(250.0) / std::log1p(1000.0), 1);
    EXPECT_NEAR(asinh, 255 * std::asinh(2.5) / std::asinh(10.0), 1);
}

TEST(DisplayMapping, LimitsAndBeyondMapToTheEndsAndBlanksShowBlack) {
    engine::Image image(7, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Row 0: -50, black, midway, white, 300, NaN, inf. Row 1: -inf, just above black, just below
    // white, 1e30, -1e30, 125, 175.
    image.pixels = {-50, 100, 150, 200, 300, nan, inf, -inf, 100.001f, 199.999f, 1e30f, -1e30f, 125, 175};
    for (const auto curve : kCurves) {
        SCOPED_TRACE(static_cast<int>(curve));
        const auto grey = mapped(image, 100, 200, curve);
        // The stride is the width of 7 plus the 3 bytes of padding from mapped.
        const std::size_t stride = 10;
        // -1 marks the midway pixel, checked on its own after the loop; the others are below
        // black, black, white, above white, NaN (black) and +inf (white).
        const int expectedRow0[] = {0, 0, -1, 255, 255, 0, 255};
        for (int x = 0; x < 7; ++x)
            if (expectedRow0[x] >= 0) {
                EXPECT_EQ(grey[static_cast<std::size_t>(x)], expectedRow0[x]) << "x " << x;
            }
        EXPECT_EQ(grey[stride + 0], 0);   // -inf
        EXPECT_EQ(grey[stride + 1], 0);   // a hair above black: entry 0
        EXPECT_EQ(grey[stride + 2], 255); // 199.999: the top entry but one rounds to white
        EXPECT_EQ(grey[stride + 3], 255);
        EXPECT_EQ(grey[stride + 4], 0);
        EXPECT_EQ(grey[7], 77); // the padding past the row is left alone
        // For every curve, 125 shows darker than the midway 150, and 150 darker than 175.
        EXPECT_LT(grey[stride + 5], grey[2]);
        EXPECT_LT(grey[2], grey[stride + 6]);
    }
    // 150 is halfway from 100 to 200, so the linear curve gives about 127.5.
    EXPECT_NEAR(mapped(image, 100, 200, engine::StretchCurve::Linear)[2], 127.5, 1);
}

// With black and white both 100, 99 and 100 map to 0 and 101 maps to 255.
TEST(DisplayMapping, CollapsedRangeIsAStepAtTheBlackPoint) {
    engine::Image image(3, 1);
    image.pixels = {99, 100, 101};
    const auto grey = mapped(image, 100, 100, engine::StretchCurve::Linear);
    EXPECT_EQ(grey[0], 0);
    EXPECT_EQ(grey[1], 0);
    EXPECT_EQ(grey[2], 255);
}
