/*
 * Checks imageStatistics against a naive reference written out here, over whole images, rectangles
 * clipped at every edge and degenerate images. It then checks clippedToImage, pixelHistogram and
 * the star shape measures. The reference counts NaN pixels as blank and values of 65535 or more as
 * saturated. It derives the mean, a two-pass standard deviation, a sorted median and a noise from
 * the median absolute deviation. expectSame compares field by field with tolerances scaled to the
 * data. Star frames carry Gaussian stars at known centres and sigmas, so their FWHM and roundness
 * can be predicted.
 */
#include "engine/core/Image.h"
#include "engine/display/ImageStatistics.h"
#include "engine/registration/StarShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Even counts take the mean of the two middle values: {1, 2, 10, 20} gives (2 + 10) / 2 = 6.
double sortedMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

/// The naive reference: every pixel of the clipped rectangle visited by index, sorted
/// medians, two-pass standard deviation.
engine::ImageStatistics reference(const engine::Image &image, engine::PixelRect area) {
    engine::ImageStatistics s;
    std::vector<double> values;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Pixels outside the rectangle are skipped one by one, so negative offsets and
            // rectangles hanging past the image need no clipping arithmetic.
            if (x < area.x || x >= area.x + area.width || y < area.y || y >= area.y + area.height)
                continue;
            const float v = image.at(x, y);
            if (std::isnan(v)) {
                ++s.blank;
                continue;
            }
            // Saturated pixels are counted and still kept in the figures.
            if (v >= 65535.0f)
                ++s.saturated;
            values.push_back(v);
        }
    // An all-blank or empty area returns the default figures with only the blank count set.
    if (values.empty())
        return s;
    s.pixels = values.size();
    s.minimum = *std::min_element(values.begin(), values.end());
    s.maximum = *std::max_element(values.begin(), values.end());
    double sum = 0;
    for (double v : values)
        sum += v;
    s.mean = sum / values.size();
    double squares = 0;
    for (double v : values)
        squares += (v - s.mean) * (v - s.mean);
    // Divides by n, the population standard deviation.
    s.standardDeviation = std::sqrt(squares / values.size());
    s.median = sortedMedian(values);
    std::vector<double> deviations;
    for (double v : values)
        deviations.push_back(std::abs(v - s.median));
    // 1.4826 times the median absolute deviation equals sigma for normally distributed values, so
    // stars barely move it.
    s.noise = 1.4826 * sortedMedian(deviations);
    return s;
}

engine::Image noisySky(int width, int height, float level, float sigma, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(level, sigma);
    engine::Image image(width, height);
    for (float &v : image.pixels)
        v = noise(random);
    return image;
}

void expectSame(const engine::ImageStatistics &got, const engine::ImageStatistics &want) {
    EXPECT_EQ(got.pixels, want.pixels);
    EXPECT_EQ(got.blank, want.blank);
    EXPECT_EQ(got.saturated, want.saturated);
    // Scaled to the data's size: for the bright sky near 60000 to 65000 this allows about 0.13.
    const double tolerance = 1e-6 * std::max(1.0, std::abs(want.maximum) + std::abs(want.minimum));
    EXPECT_NEAR(got.minimum, want.minimum, tolerance);
    EXPECT_NEAR(got.maximum, want.maximum, tolerance);
    EXPECT_NEAR(got.mean, want.mean, tolerance);
    EXPECT_NEAR(got.median, want.median, tolerance);
    EXPECT_NEAR(got.standardDeviation, want.standardDeviation, 1e-4 * std::max(1.0, want.standardDeviation));
    EXPECT_NEAR(got.noise, want.noise, 1e-4 * std::max(1.0, want.noise));
}

} // namespace

TEST(ImageStatistics, MatchTheNaiveReferenceOverImagesAndRectangles) {
    // Two NaN pixels go in as blanks. 65535 and 70000 are both saturated, since the threshold is
    // inclusive.
    engine::Image withBlanks = noisySky(40, 30, 1000, 12, 1);
    withBlanks.at(3, 4) = kNaN;
    withBlanks.at(39, 29) = kNaN;
    withBlanks.at(20, 10) = 65535;
    withBlanks.at(21, 10) = 70000;
    withBlanks.at(0, 0) = -300; // a dead column's foot below the bias

    engine::Image star = noisySky(64, 64, 60000, 4, 2); // a bright sky: the sums must keep its digits
    for (int y = 28; y < 36; ++y)
        for (int x = 28; x < 36; ++x)
            star.at(x, y) += 5000.0f * std::exp(-((x - 31.5f) * (x - 31.5f) + (y - 31.5f) * (y - 31.5f)) / 8.0f);

    engine::Image allBlank(5, 4, kNaN);
    engine::Image even(4, 1);
    even.pixels = {1, 2, 10, 20}; // even count: the median is the mean of 2 and 10

    struct Case {
        std::string name;
        const engine::Image &image;
        engine::PixelRect area;
    };
    // The rectangle at (-5, -3) of 9 x 8 clips to 4 x 5 and still holds the NaN at (3, 4). The one
    // at (35, 25) holds the NaN at (39, 29). "one blank pixel" must give 0 pixels and 1 blank.
    const Case cases[] = {
        {"whole, with blanks and saturation", withBlanks, {0, 0, 40, 30}},
        {"rectangle inside", withBlanks, {15, 5, 10, 8}},
        {"rectangle over the right and bottom edge", withBlanks, {35, 25, 20, 20}},
        {"rectangle over the left and top edge", withBlanks, {-5, -3, 9, 8}},
        {"one pixel", withBlanks, {20, 10, 1, 1}},
        {"one blank pixel", withBlanks, {3, 4, 1, 1}},
        {"bright sky with a star", star, {0, 0, 64, 64}},
        {"constant", engine::Image(7, 3, 42.5f), {0, 0, 7, 3}},
        {"all blank", allBlank, {0, 0, 5, 4}},
        {"even count", even, {0, 0, 4, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(engine::imageStatistics(c.image, c.area), reference(c.image, c.area));
    }
    // Without a rectangle the figures must match those of the whole image.
    expectSame(engine::imageStatistics(withBlanks), reference(withBlanks, {0, 0, 40, 30}));
}

TEST(ImageStatistics, ConstantImageHasNoSpreadAndBlankImageNoFigures) {
    const auto constant = engine::imageStatistics(engine::Image(9, 9, 1234.0f));
    EXPECT_EQ(constant.median, 1234.0);
    EXPECT_EQ(constant.standardDeviation, 0.0);
    EXPECT_EQ(constant.noise, 0.0);

    const auto blank = engine::imageStatistics(engine::Image(3, 3, kNaN));
    EXPECT_EQ(blank.blank, 9u);
    EXPECT_EQ(blank.pixels, 0u);
    EXPECT_EQ(blank.mean, 0.0);
}

TEST(ImageStatistics, RobustNoiseIgnoresStarsThatInflateTheStandardDeviation) {
    engine::Image sky = noisySky(256, 256, 500, 10, 3);
    // Index 299 * 211 = 63089 stays inside the 65536 pixels. 300 of them is about 0.46 % of the
    // frame, enough to push the standard deviation past 100 while the noise stays near the sky's
    // sigma of 10.
    for (int i = 0; i < 300; ++i) // bright specks over about half a percent of the frame
        sky.pixels[static_cast<std::size_t>(i) * 211] = 30000;
    const auto s = engine::imageStatistics(sky);
    EXPECT_NEAR(s.noise, 10.0, 0.5);
    EXPECT_GT(s.standardDeviation, 100.0);
}

TEST(ImageStatistics, RectanglesAreClippedToTheImage) {
    const engine::Image image(10, 8);
    struct Case {
        engine::PixelRect in, out;
    };
    // (-2, -3, 5, 5) clips to 3 x 2 at the origin, and (8, 6, 10, 10) to the 2 x 2 corner. A
    // rectangle entirely to the right, or one of zero width, becomes empty in both directions. For
    // x = 2147483000, x + 2000 is above the int maximum of 2147483647; the expected result is x
    // clamped to 10 with nothing inside.
    for (const Case &c : {Case{{-2, -3, 5, 5}, {0, 0, 3, 2}}, Case{{8, 6, 10, 10}, {8, 6, 2, 2}},
                          Case{{20, 2, 4, 4}, {10, 2, 0, 0}}, Case{{2, 2, 0, 3}, {2, 2, 0, 0}},
                          Case{{2147483000, 0, 2000, 4}, {10, 0, 0, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << " " << c.in.width << "x" << c.in.height);
        const auto got = engine::clippedToImage(image, c.in);
        EXPECT_EQ(got.x, c.out.x);
        EXPECT_EQ(got.y, c.out.y);
        EXPECT_EQ(got.width, c.out.width);
        EXPECT_EQ(got.height, c.out.height);
    }
    // Statistics over a rectangle wholly outside the image count no pixels.
    EXPECT_EQ(engine::imageStatistics(image, {20, 2, 4, 4}).pixels, 0u);
}

TEST(PixelHistogram, CountsFinitePixelsInRangeWithTheTopInTheLastBin) {
    engine::Image image(8, 1);
    image.pixels = {0, 0.99f, 1, 3.5f, 4, 5, -1, kNaN};
    // Four bins of width 1 over 0 to 4: 0 and 0.99 go to bin 0, 1 to bin 1, and 3.5 and the top
    // value 4 to bin 3. 5 and -1 are out of range and NaN is not counted.
    const auto counts = engine::pixelHistogram(image, 0, 4, 4);
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 1, 0, 2}));
    // A collapsed range or zero bins gives no histogram.
    EXPECT_TRUE(engine::pixelHistogram(image, 4, 4, 4).empty());
    EXPECT_TRUE(engine::pixelHistogram(image, 0, 4, 0).empty());
}

namespace {

/// Gaussian stars of the given sigmas (x and y axes) on a noisy sky, with their centres.
engine::Image starFrame(double sigmaX, double sigmaY, std::vector<engine::StarCentre> &centres) {
    engine::Image image = noisySky(256, 256, 800, 5, 7);
    for (int i = 0; i < 16; ++i) {
        // A 4 x 4 grid spaced 60 pixels apart with sub-pixel centres. Each star is summed over the
        // whole frame, so the faint wings of neighbours overlap slightly.
        const double cx = 30.3 + 60.0 * (i % 4), cy = 30.7 + 60.0 * (i / 4);
        centres.push_back({cx, cy});
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const double dx = (x - cx) / sigmaX, dy = (y - cy) / sigmaY;
                image.at(x, y) += static_cast<float>(3000.0 * std::exp(-(dx * dx + dy * dy) / 2));
            }
    }
    return image;
}

} // namespace

TEST(StarShapes, MedianFwhmAndRoundnessOfGaussianStars) {
    struct Case {
        double sigmaX, sigmaY;
    };
    for (const Case &c : {Case{1.5, 1.5}, Case{2.0, 2.0}, Case{2.0, 3.0}, Case{2.5, 1.5}}) {
        SCOPED_TRACE(testing::Message() << c.sigmaX << " x " << c.sigmaY);
        std::vector<engine::StarCentre> centres;
        const engine::Image image = starFrame(c.sigmaX, c.sigmaY, centres);
        const engine::StarFigures figures = engine::measureStarShapes(image, centres);
        EXPECT_EQ(figures.count, 16u);
        // FWHM is 2.35482 sigma, with the mean of the two squared sigmas for elongated stars: 2 x
        // 3 gives sqrt(6.5) ≈ 2.55, so about 6.0. Roundness is then 2 / 3 ≈ 0.67.
        const double fwhm = 2.35482 * std::sqrt((c.sigmaX * c.sigmaX + c.sigmaY * c.sigmaY) / 2);
        EXPECT_NEAR(figures.medianFwhm, fwhm, 0.04 * fwhm);
        EXPECT_NEAR(figures.roundness, std::min(c.sigmaX, c.sigmaY) / std::max(c.sigmaX, c.sigmaY), 0.04);
    }
}

TEST(StarShapes, CentresAtTheEdgeOrOnEmptySkyAreNotCounted) {
    std::vector<engine::StarCentre> centres;
    engine::Image image = starFrame(2.0, 2.0, centres);
    const std::size_t stars = centres.size();
    centres.push_back({3, 128});    // too near the edge for the sky ring
    centres.push_back({250, 250});  // likewise
    engine::Image flat(256, 256, 800.0f);
    EXPECT_EQ(engine::measureStarShapes(image, centres).count, stars);
    // The flat frame has no star at any centre, so none is counted.
    EXPECT_EQ(engine::measureStarShapes(flat, centres).count, 0u);
    // With no centres at all the median FWHM is 0.
    EXPECT_EQ(engine::measureStarShapes(flat, {}).medianFwhm, 0.0);
}

TEST(StarShapes, AFrameIsMeasuredAtTheStarsItsDetectionFinds) {
    std::vector<engine::StarCentre> centres;
    const engine::Image image = starFrame(2.0, 2.0, centres);
    // measureStars finds the stars itself; it must find all 16 and measure an FWHM near 2.35482 *
    // 2 ≈ 4.71.
    const engine::StarFigures found = engine::measureStars(image);
    EXPECT_EQ(found.count, centres.size());
    EXPECT_NEAR(found.medianFwhm, 2.35482 * 2.0, 0.04 * 2.35482 * 2.0);
    EXPECT_EQ(engine::measureStars(engine::Image(64, 64, 800.0f)).count, 0u) << "a starless frame has none";
}
