/*
 * Checks the engine's pixel statistics helpers against plain references. rankedValues and
 * medianInPlace are compared bit for bit with values from a full sort, over a set of samples drawn
 * again from a seeded generator on each call to samples(). anyNaN and copyNoticingNaN must find a
 * NaN at the start, middle or end of a buffer and must not take an infinity for one.
 * finitePixelSample must flag any non-finite pixel, even one its sample skips. The median test
 * takes each sample by value, so medianInPlace works on a copy of its own.
 */
#include "engine/core/PixelStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

/// The value sorting would place at `rank`, found the plain way.
float sortedAt(std::vector<float> values, std::size_t rank) {
    // The vector comes in by value, so sorting it leaves the caller's sample in its first order;
    // rank must be below the size.
    std::sort(values.begin(), values.end());
    return values[rank];
}

/// The same float, bit for bit (so that -0 and +0 differ).
bool sameBits(float a, float b) {
    // With == a -0 would equal +0 and a NaN would never equal itself; comparing the bit patterns
    // tells the zeros apart and lets a NaN match the same NaN.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Sample {
    const char *label;
    std::vector<float> values;
};

/// Samples small and large (both ways of selecting), of few distinct values and many, of
/// both signs, with infinities, crowded into one narrow range or spread over decades.
std::vector<Sample> samples() {
    // A fixed seed gives the same values on every run. One engine feeds every draw in turn, so
    // adding or reordering a sample changes the values of those after it.
    std::mt19937 random(7);
    // Fills count values by calling draw once each; draw is a lambda holding a distribution and
    // this engine.
    const auto make = [&](std::size_t count, auto draw) {
        std::vector<float> values(count);
        for (float &v : values)
            v = draw();
        return values;
    };
    std::normal_distribution<float> sky(1000.0f, 20.0f);
    std::uniform_int_distribution<int> few(-3, 3);
    std::uniform_real_distribution<float> exponent(-30.0f, 30.0f);
    std::bernoulli_distribution negative(0.5);
    std::vector<float> withInfinities = make(50001, [&] { return sky(random); });
    // Every 97th value becomes an infinity, alternating in sign: index 0 gives -inf, 97 gives
    // +inf, 194 gives -inf again.
    for (std::size_t i = 0; i < withInfinities.size(); i += 97)
        withInfinities[i] = (i / 97) % 2 ? std::numeric_limits<float>::infinity()
                                         : -std::numeric_limits<float>::infinity();
    return {
        {"a few values", {5.0f, -2.0f, 9.5f, 0.0f, 3.0f, 3.0f, -7.25f}},
        {"sky noise, odd count", make(65537, [&] { return sky(random); })},
        {"sky noise, even count", make(40000, [&] { return sky(random); })},
        {"seven distinct values", make(30000, [&] { return static_cast<float>(few(random)); })},
        {"both signs over sixty decades",
         make(70000, [&] { return (negative(random) ? -1.0f : 1.0f) * std::pow(10.0f, exponent(random)); })},
        {"every value alike", std::vector<float>(20000, 42.5f)},
        {"infinities among sky noise", withInfinities},
    };
}

} // namespace

TEST(PixelStatistics, RankedValuesAreThoseSortingPlacesAtTheRanks) {
    for (const Sample &sample : samples()) {
        SCOPED_TRACE(sample.label);
        const std::size_t n = sample.values.size();
        // Rank pairs for n = 40000: {0, 39999}, {200, 39799}, {19999, 20000}, {13333, 13333},
        // {39999, 39999}. For the 7-value sample n / 200 is 0, so the second pair is the first
        // again.
        const std::vector<std::pair<std::size_t, std::size_t>> ranks = {
            {0, n - 1}, {n / 200, n - 1 - n / 200}, {(n - 1) / 2, n / 2}, {n / 3, n / 3}, {n - 1, n - 1}};
        for (const auto &[low, high] : ranks) {
            const auto [lowValue, highValue] = engine::rankedValues(sample.values.data(), n, low, high);
            // Bit for bit, so with infinities in the sample rank 0 must give exactly -inf.
            EXPECT_TRUE(sameBits(lowValue, sortedAt(sample.values, low))) << "rank " << low << " gave " << lowValue;
            EXPECT_TRUE(sameBits(highValue, sortedAt(sample.values, high))) << "rank " << high << " gave " << highValue;
        }
    }
}

TEST(PixelStatistics, MedianIsTheMiddleValueOrTheMeanOfTheTwo) {
    for (Sample sample : samples()) {
        SCOPED_TRACE(sample.label);
        const std::size_t n = sample.values.size();
        const float upper = sortedAt(sample.values, n / 2);
        const float lower = sortedAt(sample.values, (n - 1) / 2);
        // Odd n takes index n / 2; for the seven values sorted (-7.25, -2, 0, 3, 3, 5, 9.5) that
        // is 3. Even n takes the lower middle plus half the gap. The check is bit for bit and
        // (lower + upper) / 2 can round differently, so this form is what is required.
        const float expected = n % 2 == 1 ? upper : lower + (upper - lower) * 0.5f;
        const float median = engine::medianInPlace(sample.values.data(), n);
        EXPECT_TRUE(sameBits(median, expected)) << median << " instead of " << expected;
    }
}

TEST(PixelStatistics, AnyNaNFindsABlankWhereverItIs) {
    // Told alone, and while copying (the copy whole, NaN and all).
    const auto copying = [](const std::vector<float> &values) {
        std::vector<float> copy(values.size());
        const bool nan = engine::copyNoticingNaN(values.data(), values.size(), copy.data());
        EXPECT_EQ(0, std::memcmp(copy.data(), values.data(), values.size() * sizeof(float)));
        return nan;
    };
    const auto alone = [](const std::vector<float> &values) { return engine::anyNaN(values.data(), values.size()); };
    std::vector<float> values(1001, 1.0f);
    values[500] = std::numeric_limits<float>::infinity();
    // The same cases run through both detectors, each wrapped in a std::function.
    for (const auto &findsNaN : {std::function<bool(const std::vector<float> &)>(alone), {copying}}) {
        EXPECT_FALSE(findsNaN(values)) << "infinity is not NaN";
        for (const std::size_t at : {std::size_t{0}, std::size_t{17}, std::size_t{1000}}) {
            std::vector<float> blank = values;
            // Index 17 gets a NaN with the sign bit set and indices 0 and 1000 a positive one, so
            // detection must not depend on the sign. 0 and 1000 are the first and last of the 1001
            // values.
            blank[at] = at % 2 ? -std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::quiet_NaN();
            EXPECT_TRUE(findsNaN(blank)) << "NaN at " << at;
        }
    }
}

TEST(MedianInPlace, ExactlyHalfOnEachSideOfAGapTakesTheMeanOfItsEdges) {
    // 65536 values, half of them even-indexed at -2 - i (all at most -2), half odd-indexed at 4 +
    // i (all at least 5). The median falls in the gap: -2 + (5 - (-2)) * 0.5 = 1.5.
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
    // The expected value is built the same way on a copy: the element nth_element puts at the
    // middle, and the largest element before it as the lower middle.
    std::nth_element(copy.data(), middle, copy.data() + copy.size());
    const float lower = *std::max_element(copy.data(), middle);
    const float expected = lower + (*middle - lower) * 0.5f;
    const float median = engine::medianInPlace(values.data(), values.size());
    // NaN never equals NaN, so a NaN result passes only when the reference is NaN as well.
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
    // Non-finite values at the first, second, an interior and the last of 100000 pixels. The
    // sample of 1000 cannot hold every one of these positions, so the flag has to come from a full
    // count.
    const std::vector<Case> cases = {
        {0, 5.0f, true}, {1, nan, false}, {1000, -inf, false}, {99999, inf, false}, {0, nan, false}, {50000, nan, false},
    };
    for (const Case &c : cases) {
        std::vector<float> pixels(100000, 3.0f);
        pixels[c.where] = c.value;
        // The flag starts at the opposite of the answer, so the test passes only if the function
        // writes it.
        bool allFinite = !c.finite;
        const std::vector<float> sample = engine::finitePixelSample(pixels.data(), pixels.size(), 1000, &allFinite);
        EXPECT_EQ(allFinite, c.finite) << c.where;
        EXPECT_TRUE(std::all_of(sample.begin(), sample.end(), [](float v) { return std::isfinite(v); })) << c.where;
        // Called without the flag, the function must give the same sample.
        EXPECT_EQ(sample, engine::finitePixelSample(pixels.data(), pixels.size(), 1000)) << c.where;
    }
}
