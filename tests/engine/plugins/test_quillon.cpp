/*
 * Checks the Quillon bloom repair from several sides: a fixed noise seed must repeat exactly, each
 * setting must move the repaired trail as expected, and the parameters must round-trip through a
 * parameter store. Most tests take a BloomedFrame, which gives an image, its truth and a bloom
 * mask. They repair it through the helpers quillon and repaired, with a lambda that sets the
 * plugin's fields, and measure the result against the truth. MemoryStore keeps the settings in a
 * plain map. A test can then see exactly what the plugin wrote, seed bad texts, and build a second
 * plugin from the same store.
 */
#include "BloomRepairs.h"
#include "BloomedFrame.h"

#include "engine/automation/Document.h"
#include "engine/core/AutomationError.h"
#include "engine/plugins/ParameterStore.h"
#include "engine/plugins/QuillonPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

using engine::Image;
using engine::QuillonPlugin;

namespace {

// A ParameterStore kept in memory. read returns the stored text, or nullopt for an unknown key.
// values is public so tests can fill it or compare it whole.
class MemoryStore : public engine::ParameterStore {
public:
    std::optional<std::string> read(const std::string &key) const override {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    // operator[] inserts on the first write of a key and overwrites on later writes, so each key
    // holds only its latest value.
    void write(const std::string &key, const std::string &value) override { values[key] = value; }

    std::map<std::string, std::string> values;
};

/// The spread, in noise sigmas, of the repaired trail around its mean, where the truth is sky.
double trailSpread(const BloomedFrame &frame, const Image &result) {
    // Sums the residual and its square, in sigma units, over the three central columns. A pixel
    // counts only where the bloom mask is positive and the star light is under a quarter sigma, so
    // only trail lying over plain sky is measured.
    double sum = 0.0, sumSquares = 0.0;
    int count = 0;
    for (int y = 0; y < frame.size; ++y)
        for (int x = frame.centre - 1; x <= frame.centre + 1; ++x)
            if (frame.bloom.at(x, y) > 0.0f && frame.bloomedStarLight(x, y) < BloomedFrame::sigma / 4) {
                const double r = (result.at(x, y) - frame.truth.at(x, y)) / BloomedFrame::sigma;
                sum += r;
                sumSquares += r * r;
                ++count;
            }
    const double mean = sum / count;
    // Population standard deviation, computed as the mean of the squares minus the square of the
    // mean. For example, residuals of 1 and -1 give a mean of 0 and a spread of 1. A constant
    // offset from the truth adds nothing to the spread.
    return std::sqrt(sumSquares / count - mean * mean);
}

/// The columns changed in row y: first and last, or (-1, -1).
std::pair<int, int> changedColumns(const Image &before, const Image &after, int y) {
    // The pair (-1, -1) stands for a row with no change. Any changed pixel replaces both values.
    std::pair<int, int> columns{-1, -1};
    for (int x = 0; x < before.width; ++x)
        if (before.at(x, y) != after.at(x, y)) {
            // The first column is set only on the first difference found.
            if (columns.first < 0)
                columns.first = x;
            // The second column is updated on every difference, so it ends at the last changed
            // column. Unchanged columns between the two are not reported.
            columns.second = x;
        }
    return columns;
}

} // namespace

TEST(Quillon, FixedSeedRepeats) {
    const BloomedFrame frame;
    // Builds a configuration that changes only noiseSeed, so any difference between two runs comes
    // from the seed alone.
    const auto seeded = [](std::uint32_t seed) { return quillon([seed](QuillonPlugin &p) { p.noiseSeed = seed; }); };
    const Image first = repaired(frame.image, seeded(5));
    EXPECT_EQ(first.pixels, repaired(frame.image, seeded(5)).pixels);
    // A different seed must change at least one pixel.
    EXPECT_NE(first.pixels, repaired(frame.image, seeded(6)).pixels) << "the fill's noise comes from the seed";
}

TEST(Quillon, NoiseFactorScalesTheSkysNoise) {
    const BloomedFrame frame;
    struct Case {
        double noiseFactor, low, high; // expected spread of the repaired trail, in sky sigmas
    };
    // The bands tie the spread to the factor: 20 gives about one sky sigma, 40 about two, and 0
    // less than half a sigma.
    for (const Case &test : {Case{20, 0.8, 1.25}, Case{40, 1.6, 2.5}, Case{0, 0.0, 0.5}}) {
        SCOPED_TRACE(test.noiseFactor);
        const Image result =
            repaired(frame.image, quillon([&](QuillonPlugin &p) { p.noiseFactor = test.noiseFactor; }));
        const double spread = trailSpread(frame, result);
        EXPECT_GE(spread, test.low);
        EXPECT_LE(spread, test.high);
    }
    // Without fuzzy fill the repair is the smooth sky line whatever the factor.
    const Image smooth = repaired(frame.image, quillon([](QuillonPlugin &p) {
                                      // With fuzzy fill off, even the largest factor of 40 must
                                      // leave the spread under half a sigma.
                                      p.fuzzyActive = 0;
                                      p.noiseFactor = 40;
                                  }));
    EXPECT_LT(trailSpread(frame, smooth), 0.5);
}

TEST(Quillon, StarRoundingRestoresTheStarsTopAndBottom) {
    const BloomedFrame frame;
    // Every run turns off fuzzy fill, so the residual reflects only the shape of the fill.
    // configure then adds each case's options on top.
    const auto edgeResidual = [&](const std::function<void(QuillonPlugin &)> &configure) {
        return starEdgeResidual(frame, repaired(frame.image, quillon([&](QuillonPlugin &p) {
                                                    p.fuzzyActive = 0;
                                                    configure(p);
                                                })));
    };
    // Baseline with rounding off. Each case below is judged against this residual.
    const double flat = edgeResidual([](QuillonPlugin &p) { p.starRounding = 0; });
    EXPECT_GT(flat, 100.0) << "a flat fill cuts the star's top and bottom off";
    struct Case {
        const char *label;
        int rotation;
        double minStarSize;
        int everyCore;
        bool rounded;
    };
    // The core is about 10 pixels across.
    const Case cases[] = {
        {"by rotation", 1, 3, 0, true},
        {"by profile", 0, 3, 0, true},
        {"core below the minimum star size", 1, 20, 0, false},
        {"every core rounded, whatever its size", 1, 20, 1, true},
    };
    // A rounded case must cut the flat residual at least fivefold, and an unrounded case must keep
    // more than half of it. A minStarSize of 20 is above the core's width of about 10, so that
    // core is not rounded. Setting displayRotatedStars to 1 rounds the same core anyway.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        const double residual = edgeResidual([&](QuillonPlugin &p) {
            p.fixByRotation = test.rotation;
            p.minStarSize = test.minStarSize;
            p.displayRotatedStars = test.everyCore;
        });
        if (test.rounded)
            EXPECT_LT(residual, flat / 5);
        else
            EXPECT_GT(residual, flat / 2);
    }
}

TEST(Quillon, FurtherPassesReachFartherFringes) {
    // A fringe reaching six columns either side of the centre (the saturated columns
    // reach one); the first pass scans one column, the second two more, the third four.
    BloomedFrame frame;
    Image image = frame.image;
    const int c = frame.centre;
    // Adds 20000 to the columns 3 to 6 away from the centre on both sides, over 121 rows, capped
    // at saturation. This gives a fringe wider than the saturated columns.
    for (int y = c - 60; y <= c + 60; ++y)
        for (int dx = 3; dx <= 6; ++dx)
            for (int x : {c - dx, c + dx})
                image.at(x, y) = std::min(BloomedFrame::saturation, image.at(x, y) + 20000.0f);
    struct Case {
        double iterations;
        bool repaired;
    };
    // Reach grows as 1, then 1+1=2, then 2+2=4, then 4+4=8 columns. Only three or more passes
    // reach column 6, so only those cases must count as repaired.
    for (const Case &test : {Case{1, false}, Case{2, false}, Case{3, true}, Case{4, true}}) {
        SCOPED_TRACE(test.iterations);
        const Image result = repaired(image, quillon([&](QuillonPlugin &p) {
                                          p.starSize = 1;
                                          p.AutoIncrement = 100;
                                          p.iterations = test.iterations;
                                          p.fuzzyActive = 0;
                                      }));
        double largest = 0.0;
        // Rows c+20 to c+50 lie on the trail away from the star. Repaired means the largest error
        // in columns c-6 to c+6 stays under 3 sigma.
        for (int y = c + 20; y <= c + 50; ++y)
            for (int x = c - 6; x <= c + 6; ++x)
                largest = std::max<double>(largest, std::abs(result.at(x, y) - frame.truth.at(x, y)));
        EXPECT_EQ(largest < 3 * BloomedFrame::sigma, test.repaired) << largest;
    }
}

TEST(Quillon, AdjustmentsWidenOrNarrowOneSide) {
    const BloomedFrame frame;
    // Row y lies 40 rows below the centre, on the trail but clear of the star.
    const int c = frame.centre, y = frame.centre + 40;
    struct Case {
        double left, right;
        std::pair<int, int> columns; // repaired in a row of the trail away from the star
    };
    // The trail: saturated columns c-1..c+1 and a fringe column either side.
    for (const Case &test : {Case{0, 0, {c - 2, c + 2}}, Case{3, 0, {c - 5, c + 2}}, Case{0, -5, {c - 2, c + 1}}}) {
        SCOPED_TRACE(std::to_string(test.left) + " " + std::to_string(test.right));
        const Image result = repaired(frame.image, quillon([&](QuillonPlugin &p) {
                                          p.leftAdjustment = test.left;
                                          p.rightAdjustment = test.right;
                                          p.fuzzyActive = 0;
                                      }));
        // With no adjustments the repair covers c-2 to c+2. A left adjustment of 3 moves the left
        // edge out to c-5. A right adjustment of -5 moves the right edge in by one only, to c+1,
        // the last saturated column.
        EXPECT_EQ(changedColumns(frame.image, result, y), test.columns);
    }
}

TEST(Quillon, AutomaticLimitsIgnoreALoneHotPixel) {
    const BloomedFrame frame;
    Image image = frame.image;
    // A lone bright pixel far from the trail, put there to test the automatic limits.
    image.at(30, 200) = 250000.0f;
    const Image result = repaired(image, quillon());
    // The trail must still be repaired, with under 1% of its pixels beyond 3 sigma.
    EXPECT_LT(trailResidual(frame, result).shareBeyond3Sigma, 0.01);
    // The hot pixel itself is left exactly as it was.
    EXPECT_EQ(result.at(30, 200), 250000.0f);
}

TEST(Quillon, KeepsItsParametersInTheStore) {
    const BloomedFrame frame;
    auto store = std::make_shared<MemoryStore>();
    {
        // The plugin lives in an inner scope, so it is destroyed before the store is checked and
        // reloaded.
        QuillonPlugin plugin(store);
        plugin.bloomLimit = 58000.5;
        plugin.starLimit = 2500;
        plugin.autoLimits = 0;
        plugin.fuzzyDistance = 4;
        plugin.iterations = 2;
        plugin.noiseFactor = 12.25;
        plugin.starRounding = 0;
        plugin.fuzzyActive = 1;
        plugin.starSize = 11;
        plugin.AutoIncrement = 30;
        plugin.starAdjustment = 2000;
        plugin.fixByRotation = 0;
        plugin.displayRotatedStars = 1;
        plugin.minStarSize = 4;
        plugin.starFactor = 20;
        plugin.leftAdjustment = 2;
        plugin.rightAdjustment = 1;
        engine::Document document;
        document.image() = frame.image;
        plugin.quillonize(document);
        // While saveSettings is false, quillonize leaves the store empty.
        EXPECT_TRUE(store->values.empty()) << "saveSettings is false";
        plugin.saveSettings = true;
        // The same call writes the settings once saveSettings is true.
        plugin.quillonize(document);
    }
    const std::map<std::string, std::string> expected{
        {"txtBloomLimit", "58000.5"}, {"txtStarLimit", "2500"},     {"txtFillDistance", "4"},
        {"txtBloomIterations", "2"},  {"txtNoiseFactor", "12.25"},  {"chkFixTopBottom", "0"},
        {"chkFuzzy", "1"},            {"chkAuto", "0"},             {"txtStarSize", "11"},
        {"txtBloomIncrement", "30"},  {"txtStarAdjust", "2000"},    {"chkRotate", "0"},
        {"chkNoStars", "1"},          {"txtMinStarSize", "4"},      {"txtStarFactor", "20"},
    };
    // The store holds exactly these 15 keys: leftAdjustment and rightAdjustment are absent.
    // Doubles are written in short form, so 58000.5 is stored as "58000.5".
    EXPECT_EQ(store->values, expected);

    // A new plugin on the same store loads every stored key in its constructor.
    const QuillonPlugin next(store);
    EXPECT_EQ(next.bloomLimit, 58000.5);
    EXPECT_EQ(next.starLimit, 2500);
    EXPECT_EQ(next.fuzzyDistance, 4);
    EXPECT_EQ(next.iterations, 2);
    EXPECT_EQ(next.noiseFactor, 12.25);
    EXPECT_EQ(next.starRounding, 0);
    EXPECT_EQ(next.fuzzyActive, 1);
    EXPECT_EQ(next.autoLimits, 0);
    EXPECT_EQ(next.starSize, 11);
    EXPECT_EQ(next.AutoIncrement, 30);
    EXPECT_EQ(next.starAdjustment, 2000);
    EXPECT_EQ(next.fixByRotation, 0);
    EXPECT_EQ(next.displayRotatedStars, 1);
    EXPECT_EQ(next.minStarSize, 4);
    EXPECT_EQ(next.starFactor, 20);
    // Since the adjustments are not stored, they come back as 0.
    EXPECT_EQ(next.leftAdjustment, 0) << "adjustments are never stored";
    EXPECT_EQ(next.rightAdjustment, 0);
    // saveSettings is not loaded from the store, so a new plugin starts with it false.
    EXPECT_FALSE(next.saveSettings);
}

TEST(Quillon, IgnoresStoredTextsThatDoNotRead) {
    auto store = std::make_shared<MemoryStore>();
    // "abc", "2,5" and "yes" do not parse, so those fields keep their defaults of 50000, 3000 and
    // 1. The readable "17" and "0" still apply.
    store->values = {{"txtBloomLimit", "abc"}, {"txtStarLimit", "2,5"}, {"chkAuto", "yes"},
                     {"txtNoiseFactor", "17"},  {"chkFuzzy", "0"}};
    const QuillonPlugin plugin(store);
    EXPECT_EQ(plugin.bloomLimit, 50000);
    EXPECT_EQ(plugin.starLimit, 3000);
    EXPECT_EQ(plugin.autoLimits, 1);
    EXPECT_EQ(plugin.noiseFactor, 17);
    EXPECT_EQ(plugin.fuzzyActive, 0);
}
