#include "ProcessingFixtures.h"

#include "engine/processing/BackgroundRemoval.h"

#include <gtest/gtest.h>

using engine::Image;

namespace {

struct BackgroundOperation {
    const char *label;
    void (*apply)(Image &);
    double tolerance; // against the noise sigma of 5
};

// The smooth model rests on 4 x 4 cells of 64 x 64 pixels in these small images, and the
// border is extrapolated from them, so a bright star in an edge cell moves the border by
// about a noise sigma; the plane fit uses pixels from everywhere and does far better.
const BackgroundOperation operations[] = {
    {"flatten background", engine::flattenBackground, 7.5},
    {"remove gradient", engine::removeGradient, 0.5},
};

/// Noise of sigma 5 over level 1000 with a few stars: the sky without any gradient.
Image starrySky(int width, int height) {
    Image sky = proc::noiseImage(width, height, 1000.0, 5.0, 21);
    proc::addStar(sky, 50.0, 60.0, 4000.0, 2.0);
    proc::addStar(sky, 200.0, 90.0, 9000.0, 3.0);
    proc::addStar(sky, 120.0, 220.0, 2000.0, 1.5);
    return sky;
}

/// Peak-to-peak of the medians of 32 x 32 blocks: how much the background still varies.
double backgroundSpread(const Image &image) {
    double low = 1e30, high = -1e30;
    for (int by = 0; by + 32 <= image.height; by += 32)
        for (int bx = 0; bx + 32 <= image.width; bx += 32) {
            std::vector<float> block;
            for (int y = by; y < by + 32; ++y)
                for (int x = bx; x < bx + 32; ++x)
                    block.push_back(image.at(x, y));
            std::nth_element(block.begin(), block.begin() + block.size() / 2, block.end());
            low = std::min<double>(low, block[block.size() / 2]);
            high = std::max<double>(high, block[block.size() / 2]);
        }
    return high - low;
}

} // namespace

TEST(BackgroundRemoval, ConstantImageStaysConstant) {
    for (const auto &operation : operations) {
        SCOPED_TRACE(operation.label);
        Image image(256, 192, 777.0f);
        operation.apply(image);
        EXPECT_LE(proc::maxDifference(image, Image(256, 192, 777.0f)), 1e-2);
    }
}

TEST(BackgroundRemoval, RemovesAPlaneGradientWithinTheNoiseKeepingTheMeanLevel) {
    const Image sky = starrySky(256, 256);
    const auto plane = [](int x, int y) { return 0.8 * (x - 127.5) - 0.5 * (y - 127.5); };
    Image image = sky;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.at(x, y) += static_cast<float>(plane(x, y)); // a plane of mean 0, 330 from corner to corner
    for (const auto &operation : operations) {
        SCOPED_TRACE(operation.label);
        Image result = image;
        operation.apply(result);
        // The result differs from the sky by the error of the fitted model only.
        EXPECT_LE(proc::maxDifference(result, sky), operation.tolerance);
        EXPECT_NEAR(proc::meanOf(result), proc::meanOf(image), 1e-2);
    }
}

TEST(BackgroundRemoval, FlattenRemovesCurvedBackgroundThatAPlaneCannot) {
    // Vignetting: a bowl 300 higher at the corners than in the middle.
    const Image sky = starrySky(256, 256);
    Image image = sky;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double r2 = ((x - 127.5) * (x - 127.5) + (y - 127.5) * (y - 127.5)) / (2 * 127.5 * 127.5);
            image.at(x, y) += static_cast<float>(300.0 * r2);
        }
    const double before = backgroundSpread(image);
    Image flattened = image;
    engine::flattenBackground(flattened);
    Image planeOnly = image;
    engine::removeGradient(planeOnly);
    EXPECT_LT(backgroundSpread(flattened), before / 10.0) << "was " << before;
    EXPECT_GT(backgroundSpread(planeOnly), before / 2.0) << "a plane cannot follow a bowl";
    EXPECT_NEAR(proc::meanOf(flattened), proc::meanOf(image), 1e-2);
}

TEST(BackgroundRemoval, BlankPixelsStayBlankAndAreLeftOutOfTheModel) {
    const Image sky = starrySky(256, 256);
    Image image = sky;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.at(x, y) += static_cast<float>(0.5 * (x - 127.5));
    Image expected = sky;
    for (int y = 0; y < 64; ++y) // a whole cell and more without data
        for (int x = 0; x < 96; ++x)
            image.at(x, y) = expected.at(x, y) = std::numeric_limits<float>::quiet_NaN();
    for (const auto &operation : operations) {
        SCOPED_TRACE(operation.label);
        Image result = image;
        operation.apply(result);
        EXPECT_LE(proc::maxDifference(result, expected), 3 * operation.tolerance);
    }
}
