/*
 * Tests the Scrubber plugin on isolated bright pixels. It must set single hits, a short track, a
 * hot pixel and a corner pixel to their neighbours' level. It must leave pure noise, a bright
 * column and a bright patch untouched. Its margin must follow the row or image level as chosen,
 * and it must throw AutomationError for an empty document or an unknown RowsOrColumns. noiseFrame
 * builds seeded Gaussian frames whose level may vary by row. scrubbed runs a copy of the settings
 * on a fresh document. changedPixels lists the differences in row order so that failures are
 * readable.
 */
#include "engine/automation/Document.h"
#include "engine/core/AutomationError.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/plugins/ScrubberPlugin.h"

#include <gtest/gtest.h>

#include <random>

using engine::Image;

namespace {

/// A frame of Gaussian noise of the given sigma over a level that may differ per row.
template <class Level>
Image noiseFrame(int width, int height, double sigma, Level level, unsigned seed = 11) {
    // A fixed seed (11 by default) makes every frame the same on every run, so an exact list of
    // changed pixels can be expected.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = static_cast<float>(level(y) + noise(random));
    return image;
}

Image scrubbed(const Image &image, const engine::ScrubberPlugin &settings = {}) {
    engine::Document document;
    document.image() = image;
    // scrub runs on a copy because settings is a const reference.
    engine::ScrubberPlugin plugin = settings;
    plugin.scrub(document);
    return document.image();
}

/// Pixels that differ, as "x,y" texts, for readable failures.
std::vector<std::string> changedPixels(const Image &before, const Image &after) {
    std::vector<std::string> changed;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            if (before.at(x, y) != after.at(x, y))
                changed.push_back(std::to_string(x) + "," + std::to_string(y));
    return changed;
}

} // namespace

TEST(Scrubber, RemovesCosmicRayHitsAndHotPixelsOnly) {
    const Image clean = noiseFrame(64, 64, 10.0, [](int) { return 1000.0; });
    Image hit = clean;
    hit.at(20, 20) += 3000.0f;             // single-pixel hit
    hit.at(40, 10) += 800.0f;              // a short diagonal track
    hit.at(41, 11) += 900.0f;
    hit.at(5, 50) += 300.0f;               // hot pixel
    hit.at(63, 0) += 2000.0f;              // in a corner

    const Image result = scrubbed(hit);
    // Both pixels of the diagonal track must go, along with every single hit, and nothing else may
    // change.
    const std::vector<std::string> expected{"63,0", "40,10", "41,11", "20,20", "5,50"};
    EXPECT_EQ(changedPixels(hit, result), expected);
    // Each repaired value must be within 40, four noise sigmas, of the level of 1000.
    for (const auto &[x, y] : {std::pair{20, 20}, {40, 10}, {41, 11}, {5, 50}, {63, 0}})
        EXPECT_NEAR(result.at(x, y), 1000.0, 40.0) << x << "," << y << " takes the level of its neighbours";
}

TEST(Scrubber, LeavesNoiseFramesUnchanged) {
    struct Case {
        const char *label;
        double sigma;
        double (*level)(int);
        bool rowAverage, imageAverage;
    };
    const Case cases[] = {
        {"bias level, image margin", 10.0, [](int) { return 1000.0; }, false, true},
        {"near zero, sigma test alone", 5.0, [](int) { return 0.0; }, false, false},
        {"row pattern, row margin", 8.0, [](int y) { return 500.0 + 40.0 * (y % 3); }, true, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        // 256 x 256 frames with seed 3. An empty change list means no false detection among 65536
        // noise pixels.
        const Image frame = noiseFrame(256, 256, test.sigma, test.level, 3);
        engine::ScrubberPlugin settings;
        settings.DoRowAverage = test.rowAverage;
        settings.DoImageAverage = test.imageAverage;
        EXPECT_EQ(changedPixels(frame, scrubbed(frame, settings)), std::vector<std::string>{});
    }
}

TEST(Scrubber, LeavesLargeStructuresAlone) {
    Image frame = noiseFrame(64, 64, 10.0, [](int) { return 1000.0; });
    for (int y = 0; y < 64; ++y)
        frame.at(30, y) += 500.0f; // a hot column
    for (int y = 50; y < 56; ++y)
        for (int x = 50; x < 56; ++x)
            frame.at(x, y) += 400.0f; // a bright patch
    // Neither the column nor the 6 x 6 patch may count as a hit.
    EXPECT_EQ(changedPixels(frame, scrubbed(frame)), std::vector<std::string>{});
}

TEST(Scrubber, MarginFollowsTheChosenLevel) {
    // Top 40 rows at 1000, the rest at 100; a hit of 50 in a dim row is 5% of the image's
    // level but 50% of its row's.
    struct Case {
        bool rowAverage, imageAverage, removed;
    };
    // Judged against its row's level the hit is removed, and against the image level it is kept.
    // With both averages off, the sigma test alone removes it.
    for (const Case &test : {Case{true, false, true}, Case{false, true, false}, Case{false, false, true}}) {
        SCOPED_TRACE(std::string(test.rowAverage ? "row" : "") + (test.imageAverage ? "image" : "") + " level");
        Image frame = noiseFrame(64, 64, 2.0, [](int y) { return y < 40 ? 1000.0 : 100.0; });
        frame.at(10, 50) += 50.0f;
        engine::ScrubberPlugin settings;
        settings.DoRowAverage = test.rowAverage;
        settings.DoImageAverage = test.imageAverage;
        const auto changed = changedPixels(frame, scrubbed(frame, settings));
        EXPECT_EQ(changed, test.removed ? std::vector<std::string>{"10,50"} : std::vector<std::string>{});
    }
}

TEST(Scrubber, RejectsBadSettingsAndEmptyDocuments) {
    engine::ScrubberPlugin plugin;
    engine::Document empty;
    try {
        // A document without an image is refused with ObjectNotSet.
        plugin.scrub(empty);
        FAIL() << "scrubbed an empty document";
    } catch (const engine::AutomationError &error) {
        EXPECT_EQ(error.number(), engine::err::ObjectNotSet);
    }
    engine::Document document;
    document.image() = Image(8, 8, 100.0f);
    plugin.DoRowAverage = true;
    // With DoRowAverage on, the unknown value "X" for RowsOrColumns must be refused with
    // InvalidCall.
    plugin.RowsOrColumns = "X";
    try {
        plugin.scrub(document);
        FAIL() << "accepted RowsOrColumns \"X\"";
    } catch (const engine::AutomationError &error) {
        EXPECT_EQ(error.number(), engine::err::InvalidCall);
    }
}
