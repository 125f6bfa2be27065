/*
 * Checks the engine's geometry operations on `Image`. Flip and mirror are checked pixel by pixel,
 * and a second call must undo each. Doubling and then resizing back must nearly restore a smooth
 * scene. Resize must round its sides, or reject bad ones with error 5 and leave the image
 * untouched. NaN blank pixels must stay blank after resampling without smearing into their
 * neighbours.
 */
#include "ProcessingFixtures.h"

#include "engine/processing/ImageGeometry.h"

#include <gtest/gtest.h>

using engine::Image;

namespace {

// Every pixel holds its own flat index, so no two values are equal and any pixel moved to the
// wrong place is caught.
Image numbered(int width, int height) {
    Image image(width, height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<float>(i);
    return image;
}

/// Smooth structure: broad blobs and a slow wave, the kind resampling keeps.
Image smoothScene(int width, int height) {
    Image image(width, height, 100.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) += static_cast<float>(50.0 * std::sin(x / 9.0) * std::cos(y / 7.0));
    proc::addStar(image, 20.0, 15.0, 400.0, 3.0);
    proc::addStar(image, 45.0, 30.0, 250.0, 4.0);
    return image;
}

} // namespace

TEST(ImageGeometry, FlipIsTopBottomAndMirrorLeftRightEachItsOwnInverse) {
    struct Case {
        const char *label;
        void (*apply)(Image &);
        bool vertical;
    };
    // `vertical` chooses where the expected value comes from: flip reads row height-1-y, mirror
    // reads column width-1-x. The 5x4 and 4x5 shapes try non-square images with an odd side in
    // each direction.
    const Case cases[] = {{"flip", engine::flipImage, true}, {"mirror", engine::mirrorImage, false}};
    for (const Case &c : cases)
        for (const auto &[width, height] : {std::pair{5, 4}, {4, 5}}) {
            SCOPED_TRACE(std::string(c.label) + " " + std::to_string(width) + "x" + std::to_string(height));
            const Image original = numbered(width, height);
            Image image = original;
            c.apply(image);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(image.at(x, y), c.vertical ? original.at(x, height - 1 - y) : original.at(width - 1 - x, y))
                        << x << "," << y;
            c.apply(image);
            // Flip and mirror only move values, so the second call must restore the pixels
            // exactly, not just nearly.
            EXPECT_EQ(image.pixels, original.pixels);
        }
}

TEST(ImageGeometry, DoubleSizeThenHalvingReturnsTheImage) {
    const Image original = smoothScene(64, 48);
    Image image = original;
    engine::doubleImageSize(image);
    ASSERT_EQ(image.width, 128);
    ASSERT_EQ(image.height, 96);
    engine::resizeImage(image, 64, 48);
    // Range about 100 to 500: interpolation error within 1 %.
    EXPECT_LE(proc::maxDifference(image, original), 4.0);
}

TEST(ImageGeometry, ResizeRoundsToWholePixelsAndRejectsSidesOutOfRange) {
    struct Case {
        double width, height;
        int expectedError, expectedWidth, expectedHeight;
    };
    const double nan = std::nan("");
    // 10.4 x 7.6 rounds to 10 x 8. The rest expect error 5: sides below 1, negative, NaN, huge,
    // and 32767.6, which must still fail although it lies just under 32768.
    const Case cases[] = {
        {10.4, 7.6, 0, 10, 8},  {1.0, 1.0, 0, 1, 1},       {0.4, 10.0, 5, 0, 0}, {10.0, 32767.6, 5, 0, 0},
        {-3.0, 10.0, 5, 0, 0},  {nan, 10.0, 5, 0, 0},      {10.0, 1e12, 5, 0, 0},
    };
    const Image original = smoothScene(20, 12);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Image image = original;
        std::string description;
        EXPECT_EQ(proc::errorNumber([&] { engine::resizeImage(image, c.width, c.height); }, &description),
                  c.expectedError);
        if (c.expectedError) {
            // The message must name the side at fault. When the width is finite and at least 1,
            // the height is to blame, e.g. {10, 1e12} expects "height" and {0.4, 10} expects
            // "width".
            EXPECT_NE(description.find(std::isfinite(c.width) && c.width >= 1 ? "height" : "width"), std::string::npos)
                << description;
            EXPECT_EQ(proc::maxDifference(image, original), 0.0) << "left as it was";
        } else {
            EXPECT_EQ(image.width, c.expectedWidth);
            EXPECT_EQ(image.height, c.expectedHeight);
            EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(c.expectedWidth) * c.expectedHeight);
        }
    }
    // Doubling 20000 would give 40000, which must be refused with width left at 20000.
    Image wide(20000, 1, 5.0f);
    EXPECT_EQ(proc::errorNumber([&] { engine::doubleImageSize(wide); }), 5);
    EXPECT_EQ(wide.width, 20000);
}

TEST(ImageGeometry, BlankPixelsStayBlankWithoutBleedingWhenResized) {
    Image image = smoothScene(64, 48);
    for (int y = 16; y < 24; ++y)
        for (int x = 16; x < 24; ++x)
            image.at(x, y) = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        double width, height;
        double scale;
    };
    // Scales 2 and 0.5 are uniform, while 100 x 40 stretches x by 100/64 and squeezes y by 40/48.
    for (const Case &c : {Case{128, 96, 2.0}, Case{32, 24, 0.5}, Case{100, 40, 100.0 / 64}}) {
        SCOPED_TRACE(c.width);
        Image resized = image;
        engine::resizeImage(resized, c.width, c.height);
        const double scaleY = c.height / 48.0;
        for (int y = 0; y < resized.height; ++y)
            for (int x = 0; x < resized.width; ++x) {
                // Where the output pixel's centre falls in the input.
                const double u = (x + 0.5) / c.scale, v = (y + 0.5) / scaleY;
                // The blank square spans 16..24 in the input. Centres over 17..23 must stay NaN,
                // and centres beyond 15..25 must be finite within the scene's range. The band
                // between is not checked, since interpolation may reach into it.
                const bool inside = u > 17 && u < 23 && v > 17 && v < 23;
                const bool outside = u < 15 || u > 25 || v < 15 || v > 25;
                if (inside) {
                    ASSERT_TRUE(std::isnan(resized.at(x, y))) << x << "," << y;
                }
                if (outside) {
                    ASSERT_TRUE(std::isfinite(resized.at(x, y)) && resized.at(x, y) > 40.0f && resized.at(x, y) < 600.0f)
                        << x << "," << y << " = " << resized.at(x, y);
                }
            }
    }
}
