#include "engine/core/PixelStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

/// The median by a full sort: the middle value, or the two middle ones' mean as medianInPlace takes it.
float sortedMedian(std::vector<float> values) {
    std::sort(values.begin(), values.end());
    const std::size_t k = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[k];
    return values[k - 1] + (values[k] - values[k - 1]) * 0.5f;
}

} // namespace

// Large counts are selected through bins of the values' leading bits: the bins must give the
// very same order statistics whatever the values' spread, sign or repetition.
TEST(MedianInPlace, LargeCountsGiveTheSortedMiddleToTheBit) {
    std::mt19937 random(7);
    std::normal_distribution<float> sky(266.0f, 19.0f);
    std::uniform_int_distribution<int> coarse(-3, 3);
    std::exponential_distribution<float> deviation(0.05f);
    struct Case {
        const char *what;
        std::size_t count;
        std::function<float()> value;
    };
    const std::vector<Case> cases = {
        {"sky, odd count", 262145, [&] { return sky(random); }},
        {"sky, even count", 262144, [&] { return sky(random); }},
        {"about zero, both signs", 100000, [&] { return sky(random) - 266.0f; }},
        {"few repeated values", 70001, [&] { return static_cast<float>(coarse(random)); }},
        {"few repeated values, even", 70000, [&] { return static_cast<float>(coarse(random)) * 0.5f; }},
        {"deviations with an infinity", 50000, [&] { return deviation(random); }},
        {"the two middle values in different bins", 40000, [&] { return coarse(random) < 0 ? -1e6f : 1e6f; }},
    };
    for (const Case &c : cases) {
        std::vector<float> values(c.count);
        std::generate(values.begin(), values.end(), c.value);
        if (std::string(c.what).find("infinity") != std::string::npos)
            values[10] = std::numeric_limits<float>::infinity();
        const float expected = sortedMedian(values);
        EXPECT_EQ(engine::medianInPlace(values.data(), values.size()), expected) << c.what;
    }
}

TEST(MedianInPlace, ExactlyHalfOnEachSideOfAGapTakesTheMeanOfItsEdges) {
    std::vector<float> values(1 << 16);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = i % 2 == 0 ? -2.0f - static_cast<float>(i) : 4.0f + static_cast<float>(i);
    // The lower half's largest is -2 (i = 0), the upper half's smallest 5 (i = 1).
    EXPECT_EQ(engine::medianInPlace(values.data(), values.size()), 1.5f);
}

TEST(MedianInPlace, LargeCountsWithANaNAreSelectedAsBefore) {
    std::vector<float> values(1 << 16);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>((i * 7919) % 1000);
    values[123] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> copy = values;
    float *middle = copy.data() + copy.size() / 2;
    std::nth_element(copy.data(), middle, copy.data() + copy.size());
    const float lower = *std::max_element(copy.data(), middle);
    const float expected = lower + (*middle - lower) * 0.5f;
    const float median = engine::medianInPlace(values.data(), values.size());
    EXPECT_TRUE(median == expected || (std::isnan(median) && std::isnan(expected)));
}

// The sample skips most pixels; whether all of them are finite must still count every one.
TEST(FinitePixelSample, TellsWhetherEveryPixelIsFiniteNotOnlyTheSampledOnes) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::size_t where;
        float value;
        bool finite;
    };
    const std::vector<Case> cases = {
        {0, 5.0f, true}, {1, nan, false}, {1000, -inf, false}, {99999, inf, false}, {0, nan, false}, {50000, nan, false},
    };
    for (const Case &c : cases) {
        std::vector<float> pixels(100000, 3.0f);
        pixels[c.where] = c.value;
        bool allFinite = !c.finite;
        const std::vector<float> sample = engine::finitePixelSample(pixels.data(), pixels.size(), 1000, &allFinite);
        EXPECT_EQ(allFinite, c.finite) << c.where;
        EXPECT_TRUE(std::all_of(sample.begin(), sample.end(), [](float v) { return std::isfinite(v); })) << c.where;
        EXPECT_EQ(sample, engine::finitePixelSample(pixels.data(), pixels.size(), 1000)) << c.where;
    }
}
