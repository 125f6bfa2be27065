/*
 * Tests the two bloom repairs, Remove_Blooming through starizona and Quillon through quillon, on a
 * synthetic BloomedFrame with one saturated star and its vertical trail. Each test runs a Repair
 * through repaired and measures the result against the frame's input image or its truth. It checks
 * how closely the trail is brought down to the sky, and that pixels beyond each case's reach, the
 * saturated core and other stars stay untouched. It also covers NaN pixels, what RemoveBlooms
 * reports, run length, and the error numbers for bad arguments or a missing image. pluginCases
 * supplies the shared repair settings and their tolerances.
 */
#include "BloomRepairs.h"
#include "BloomedFrame.h"

#include "engine/automation/Document.h"
#include "engine/core/AutomationError.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/plugins/QuillonPlugin.h"
#include "engine/plugins/RemoveBloomingPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using engine::Image;

namespace {

/// Pixels that differ (NaN equals NaN) within distance r of (cx, cy), or anywhere with r < 0.
int changedPixels(const Image &before, const Image &after, double cx = 0, double cy = 0, double r = -1) {
    // Reads `after` over `before`'s dimensions, so both images must be the same size.
    int changed = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            // With r = 4.8 around (cx, cy), the pixel (cx + 3, cy + 4) lies at distance 5 and is
            // skipped; (cx + 3, cy + 3) lies at about 4.24 and is counted.
            if (r >= 0 && std::hypot(x - cx, y - cy) > r)
                continue;
            const float a = before.at(x, y), b = after.at(x, y);
            // NaN never compares equal to itself, so two NaNs are tested apart and count as
            // unchanged.
            changed += (a == b || (std::isnan(a) && std::isnan(b))) ? 0 : 1;
        }
    return changed;
}

/// Pixels changed more than `columns` columns away from the bloom's centre column.
int changedAwayFromTrail(const BloomedFrame &frame, const Image &after, int columns) {
    // Only columns farther than `columns` from the centre count: with reach 4, columns centre - 4
    // through centre + 4 may change freely.
    int changed = 0;
    for (int y = 0; y < frame.size; ++y)
        for (int x = 0; x < frame.size; ++x)
            if (std::abs(x - frame.centre) > columns && frame.image.at(x, y) != after.at(x, y))
                ++changed;
    return changed;
}

// One repair configuration run by several tests.
struct PluginCase {
    const char *label;
    Repair repair;
    // Upper bound for TrailResidual::largest, the worst single residual in the repaired trail.
    double largestResidual;  // in sigmas
    int reach;               // columns either side of the trail's centre column a repair may change
};

// Each reach is written as the saturated half-width plus the extra columns that repair may touch.
// For example, 1 + 3 means any change five or more columns from the centre fails.
std::vector<PluginCase> pluginCases() {
    return {
        // The saturated columns are the centre one and one either side.
        {"Remove_Blooming", starizona(), 3.0, 1 + 3},
        {"Remove_Blooming, narrower", starizona(55000, 10, 2), 3.0, 1 + 2},
        {"Quillon, automatic limits", quillon(), 4.5, 2 + 6},
        {"Quillon, own limits, no fuzzy fill", quillon([](engine::QuillonPlugin &p) {
             // With autoLimits 0, bloomLimit and starLimit are set by hand, as in the rejection
             // cases below. Fuzzy fill is off too, and this case is held to a reach of 2 and a
             // residual of 3 sigma.
             p.autoLimits = 0;
             p.bloomLimit = 58000;
             p.starLimit = 2500;
             p.fuzzyActive = 0;
         }),
         3.0, 2},
    };
}

// Passes only if the repair throws an AutomationError with `number` whose description contains
// `named`. A missing throw records a failure but lets the caller go on; an exception of another
// type leaves the test.
void expectError(const Repair &repair, const Image &image, int number, const std::string &named) {
    engine::Document document;
    document.image() = image;
    try {
        repair(document);
        ADD_FAILURE() << "no error; expected " << number << " naming " << named;
    } catch (const engine::AutomationError &error) {
        EXPECT_EQ(error.number(), number);
        EXPECT_NE(error.description().find(named), std::string::npos) << error.description();
    }
}

} // namespace

TEST(BloomRemoval, RepairsTheTrailDownToTheSky) {
    const BloomedFrame frame;
    for (const PluginCase &test : pluginCases()) {
        SCOPED_TRACE(test.label);
        const Image result = repaired(frame.image, test.repair);
        const TrailResidual residual = trailResidual(frame, result);
        // ASSERT stops the test here, so the quality limits below are never judged on too few
        // trail pixels.
        ASSERT_GT(residual.pixels, 500);
        EXPECT_LT(residual.rms, 1.5);
        EXPECT_LT(residual.shareBeyond3Sigma, 0.01);
        EXPECT_LT(residual.largest, test.largestResidual);
        EXPECT_EQ(changedAwayFromTrail(frame, result, test.reach), 0);
    }
}

TEST(BloomRemoval, AStarBesideTheTrailDoesNotLiftTheFill) {
    // A faint star nine columns right of the trail, where the repairs find their sky.
    const BloomedFrame frame(7, true, {{128 + 9, 128 + 40, 5000, 1.5}});
    for (const PluginCase &test : pluginCases()) {
        SCOPED_TRACE(test.label);
        const Image result = repaired(frame.image, test.repair);
        double lift = 0.0;
        int count = 0;
        // 13 rows centred on the star's row times the 3 centre columns gives 39 pixels. Their mean
        // excess over the truth must stay below one sigma.
        for (int y = frame.centre + 34; y <= frame.centre + 46; ++y)
            for (int x = frame.centre - 1; x <= frame.centre + 1; ++x) {
                lift += result.at(x, y) - frame.truth.at(x, y);
                ++count;
            }
        EXPECT_LT(lift / count, BloomedFrame::sigma);
    }
}

TEST(BloomRemoval, KeepsTheSaturatedCoreAndOtherStars) {
    const BloomedFrame frame;
    for (const PluginCase &test : pluginCases()) {
        SCOPED_TRACE(test.label);
        const Image result = repaired(frame.image, test.repair);
        // The disc where the star alone saturates: 400000 exp(-r^2 / 12.5) >= 60000.
        EXPECT_EQ(changedPixels(frame.image, result, frame.bloomed.x, frame.bloomed.y, 4.8), 0);
        // Every other star must be untouched within 8 pixels of its position.
        for (const BloomedFrame::Star &star : frame.others)
            EXPECT_EQ(changedPixels(frame.image, result, star.x, star.y, 8), 0) << star.x << "," << star.y;
    }
}

TEST(BloomRemoval, LeavesFramesWithoutBloomsBitIdentical) {
    const BloomedFrame unsaturated(3, false);
    // A lone NaN must not start a repair or change anything, neither by itself nor through the sky
    // estimate.
    Image withNaN = unsaturated.image;
    withNaN.at(10, 10) = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *label;
        Repair repair;
    };
    const Case cases[] = {
        {"Remove_Blooming", starizona(55000, 5, 3)},
        {"Quillon, automatic limits", quillon()},
        {"Quillon, own limits", quillon([](engine::QuillonPlugin &p) { p.autoLimits = 0; })},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        // Only the small saturated star reaches the limits: it does not bloom.
        EXPECT_EQ(changedPixels(unsaturated.image, repaired(unsaturated.image, test.repair)), 0);
        EXPECT_EQ(changedPixels(withNaN, repaired(withNaN, test.repair)), 0);
    }
}

// The column of 40 NaNs mimics a run the length checks could take for a bloom.
TEST(BloomRemoval, NaNPixelsAreNeverSaturatedAndStayNaN) {
    const BloomedFrame frame;
    Image image = frame.image;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    image.at(frame.centre, 90) = nan;      // in a saturated column of the trail
    image.at(frame.centre + 2, 170) = nan; // in the fringe
    for (int y = 20; y < 60; ++y)
        image.at(100, y) = nan;             // a long blank column: no run
    for (const PluginCase &test : pluginCases()) {
        SCOPED_TRACE(test.label);
        const Image result = repaired(image, test.repair);
        EXPECT_TRUE(std::isnan(result.at(frame.centre, 90)));
        EXPECT_TRUE(std::isnan(result.at(frame.centre + 2, 170)));
        for (int y = 20; y < 60; ++y)
            EXPECT_TRUE(std::isnan(result.at(100, y))) << y;
        // Radius 25 around (100, 40) covers the whole blank column, e.g. (100, 20) at distance 20,
        // and its neighbours.
        EXPECT_EQ(changedPixels(image, result, 100, 40, 25), 0) << "the blank column is no bloom";
        // The trail is still repaired around the blank pixel.
        EXPECT_NEAR(result.at(frame.centre, 91), BloomedFrame::sky, 5 * BloomedFrame::sigma);
        EXPECT_NEAR(result.at(frame.centre, 89), BloomedFrame::sky, 5 * BloomedFrame::sigma);
    }
}

TEST(BloomRemoval, RemoveBloomsReportsWhatItRepaired) {
    const BloomedFrame frame;
    engine::Document document;
    document.image() = frame.image;
    engine::RemoveBloomingPlugin plugin;
    int flag = 0;
    // A call that repairs returns true and sets the flag to 1.
    EXPECT_TRUE(plugin.RemoveBlooms(55000, 25, 3, flag, document));
    EXPECT_EQ(flag, 1);
    // Nothing saturated is left to repair.
    EXPECT_FALSE(plugin.RemoveBlooms(55000, 25, 3, flag, document));
    // The flag is reset to 0, not just left as it was, when nothing is repaired.
    EXPECT_EQ(flag, 0);
}

TEST(BloomRemoval, RunsShorterThanTheLengthStay) {
    // The trail is 123 rows long: a length of 130 finds no bloom.
    const BloomedFrame frame;
    EXPECT_EQ(changedPixels(frame.image, repaired(frame.image, starizona(55000, 130, 3))), 0);
    // 120 is below the trail's 123 rows, so the same frame is repaired.
    EXPECT_GT(changedPixels(frame.image, repaired(frame.image, starizona(55000, 120, 3))), 0);
}

TEST(BloomRemoval, RejectsOutOfRangeArguments) {
    const BloomedFrame frame;
    struct Case {
        const char *label;
        Repair repair;
        const char *named;
    };
    // The lambdas below capture nothing, so each converts to the function pointer that quillon
    // takes here.
    const auto set = [](void (*configure)(engine::QuillonPlugin &)) { return quillon(configure); };
    const Case cases[] = {
        {"length 0", starizona(55000, 0, 3), "length"},
        {"width 0", starizona(55000, 25, 0), "width"},
        {"saturation below the sky", starizona(900, 25, 3), "saturation"},
        {"saturation NaN", starizona(std::nan(""), 25, 3), "saturation"},
        {"iterations 0", set([](engine::QuillonPlugin &p) { p.iterations = 0; }), "iterations"},
        {"iterations 101", set([](engine::QuillonPlugin &p) { p.iterations = 101; }), "iterations"},
        {"negative fuzzy distance", set([](engine::QuillonPlugin &p) { p.fuzzyDistance = -1; }), "fuzzyDistance"},
        {"negative noise factor", set([](engine::QuillonPlugin &p) { p.noiseFactor = -0.5; }), "noiseFactor"},
        {"scan length 0", set([](engine::QuillonPlugin &p) { p.starSize = 0; }), "starSize"},
        {"negative increment", set([](engine::QuillonPlugin &p) { p.AutoIncrement = -10; }), "AutoIncrement"},
        {"negative star factor", set([](engine::QuillonPlugin &p) { p.starFactor = -1; }), "starFactor"},
        {"negative min star size", set([](engine::QuillonPlugin &p) { p.minStarSize = -3; }), "minStarSize"},
        {"star adjustment 0", set([](engine::QuillonPlugin &p) { p.starAdjustment = 0; }), "starAdjustment"},
        {"bloom limit below the sky", set([](engine::QuillonPlugin &p) {
             p.autoLimits = 0;
             p.bloomLimit = 800;
         }),
         "bloomLimit"},
        {"star limit below the sky", set([](engine::QuillonPlugin &p) {
             p.autoLimits = 0;
             p.starLimit = 500;
         }),
         "starLimit"},
        {"star limit above the bloom limit", set([](engine::QuillonPlugin &p) {
             // Only starLimit is set, so it is checked against the plugin's own bloomLimit.
             p.autoLimits = 0;
             p.starLimit = 55000;
         }),
         "starLimit"},
    };
    // Each case puts one argument out of range; the error must be InvalidCall and name that
    // argument.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        expectError(test.repair, frame.image, engine::err::InvalidCall, test.named);
    }
    // An empty Image counts as no image: ObjectNotSet, naming the entry point that was called.
    expectError(starizona(), Image(), engine::err::ObjectNotSet, "RemoveBlooms");
    expectError(quillon(), Image(), engine::err::ObjectNotSet, "quillonize");
}
