/*
 * Checks automaticStretch, which turns an image's statistics into a black point, a white point and
 * a midtone. Each check maps chosen levels through mapToGrey and displayLut, as the viewer does,
 * and reads back the grey. A synthetic frame with known sky and noise lets the expected black
 * point be worked by hand. Flat and noiseless frames test the ranges that would otherwise
 * collapse, and midtonesTransfer and midtoneBringing are checked at their ends and midpoint.
 */
#include "engine/core/Image.h"
#include "engine/display/AutoStretch.h"
#include "engine/display/DisplayMapping.h"
#include "engine/display/ImageStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Each stretch test runs over all four curves.
const engine::StretchCurve kCurves[] = {engine::StretchCurve::Linear, engine::StretchCurve::SquareRoot,
                                        engine::StretchCurve::Logarithmic, engine::StretchCurve::Asinh};

/// A raw-looking frame: a sky of 1000 with noise of sigma 20, and bright stars up to 40000.
engine::Image skyWithStars() {
    engine::Image image(200, 150);
    // Fixed seed; pixels are rounded to whole numbers like raw counts.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 20.0f);
    for (float &pixel : image.pixels)
        pixel = std::round(1000.0f + noise(random));
    // Twelve stars along a diagonal: the last, k = 11, sits at (180, 119), so the 9 x 9 box around
    // each stays inside the 200 x 150 frame. Peaks of 39000 on the 1000 sky reach about 40000.
    for (int star = 0; star < 12; ++star) {
        const int cx = 15 + 15 * star, cy = 20 + 9 * star;
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x)
                image.at(x, y) += 39000.0f * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 3.0f);
    }
    return image;
}

/// The grey a level shows at under the stretch and curve, as the viewer maps it.
int greyOf(float level, const engine::DisplayStretch &stretch, engine::StretchCurve curve) {
    // A one-pixel image with a row stride of 1 gives exactly one grey byte.
    engine::Image pixel(1, 1, level);
    std::uint8_t grey = 0;
    engine::mapToGrey(pixel, stretch.black, stretch.white, engine::displayLut(curve, stretch.midtone), &grey, 1);
    return grey;
}

} // namespace

TEST(AutoStretch, BlackBelowTheSkyWhiteAtTheTopSkyAtAQuarterForEveryCurve) {
    const engine::Image image = skyWithStars();
    const engine::ImageStatistics statistics = engine::imageStatistics(image);
    for (const auto curve : kCurves) {
        SCOPED_TRACE(static_cast<int>(curve));
        const engine::DisplayStretch stretch = engine::automaticStretch(statistics, curve);
        // Median 1000, robust sigma 20: black 2.8 sigmas below, the same for every curve.
        EXPECT_NEAR(stretch.black, 1000.0 - 2.8 * 20.0, 3.0);
        EXPECT_DOUBLE_EQ(stretch.black, statistics.median - 2.8 * statistics.noise);
        EXPECT_DOUBLE_EQ(stretch.white, statistics.maximum);
        // The sky median must show at a quarter of 255, about 64 grey, within 2.
        EXPECT_NEAR(greyOf(static_cast<float>(statistics.median), stretch, curve), 0.25 * 255, 2);
        // A pixel at the black point is black; the stars' cores white; the noise shows.
        EXPECT_EQ(greyOf(static_cast<float>(stretch.black), stretch, curve), 0);
        EXPECT_EQ(greyOf(static_cast<float>(statistics.maximum), stretch, curve), 255);
        // One sigma above the sky must be more than 5 greys brighter than the sky, so the noise
        // stays visible.
        EXPECT_GT(greyOf(static_cast<float>(statistics.median + statistics.noise), stretch, curve),
                  greyOf(static_cast<float>(statistics.median), stretch, curve) + 5);
    }
}

TEST(AutoStretch, FlatOrNoiselessImagesStayInRange) {
    struct Case {
        const char *label;
        engine::Image image;
        double black, white, midtone;
    };
    engine::Image noiseless(10, 10, 500.0f);
    noiseless.at(3, 3) = 900.0f; // one star on a perfectly flat sky
    // For a flat 42 image the expected range is 41.5 to 42.5, half a unit on each side, so white
    // stays above black. The noiseless sky has a median of 500 and noise 0, so black is 500 - 2.8
    // * 0 = 500 and white is the star's 900.
    for (const Case &c : {Case{"flat", engine::Image(10, 10, 42.0f), 41.5, 42.5, 0.5},
                          Case{"sky at the black point", noiseless, 500.0, 900.0, 0.5}}) {
        SCOPED_TRACE(c.label);
        const engine::DisplayStretch stretch =
            engine::automaticStretch(engine::imageStatistics(c.image), engine::StretchCurve::Linear);
        EXPECT_DOUBLE_EQ(stretch.black, c.black);
        EXPECT_DOUBLE_EQ(stretch.white, c.white);
        EXPECT_DOUBLE_EQ(stretch.midtone, c.midtone);
    }
}

TEST(AutoStretch, MidtonesTransferKeepsTheEndsAndBringsTheMidtoneToHalf) {
    for (const double midtone : {0.001, 0.1, 0.5, 0.9}) {
        SCOPED_TRACE(midtone);
        EXPECT_DOUBLE_EQ(engine::midtonesTransfer(midtone, 0.0), 0.0);
        EXPECT_DOUBLE_EQ(engine::midtonesTransfer(midtone, 1.0), 1.0);
        EXPECT_NEAR(engine::midtonesTransfer(midtone, midtone), 0.5, 1e-12);
        // midtoneBringing(m, 0.25) must give a midtone under which level m maps to 0.25.
        EXPECT_NEAR(engine::midtonesTransfer(engine::midtoneBringing(midtone, 0.25), midtone), 0.25, 1e-12);
    }
    EXPECT_DOUBLE_EQ(engine::midtonesTransfer(0.5, 0.3), 0.3) << "midtone 0.5 changes nothing";
}
