/*
 * Checks how engine::stackFrames uses per-frame weights. Given weights are rescaled to sum to the
 * frame count and weigh the combine, and noise weighting derives each weight from the frame's
 * noise. Combine options out of range throw AutomationError. Each test feeds in-memory frames with
 * alignment off, then reads back both the stacked image and the per-frame report.
 */
#include "InMemoryFrames.h"
#include "StarField.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/stacking/ImageStack.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

#include <numeric>

using engine::AlignMethod;
using engine::CombineOptions;
using engine::Image;
using engine::Normalisation;
using engine::StackMethod;

namespace {

// Builds options for one combine method with an explicit weight list; the empty list in the last
// case leaves the plain mean 70 / 3.
CombineOptions weighted(StackMethod method, std::vector<double> weights) {
    CombineOptions options(method);
    options.weights = std::move(weights);
    return options;
}

} // namespace

TEST(WeightedStack, GivenWeightsAreNormalisedToTheFrameCountAndWeighTheMean) {
    const std::vector<Image> frames = {Image(3, 2, 10.0f), Image(3, 2, 20.0f), Image(3, 2, 40.0f)};
    struct Case { StackMethod method; std::vector<double> weights; float expected; };
    // Weights {1, 2, 1} rescale to 0.75, 1.5 and 0.75, which sum to 3. The mean is then (0.75·10 +
    // 1.5·20 + 0.75·40) / 3 = 22.5, and the sum is three times that, 67.5. The Winsorized case
    // expects the weighted mean (3·10 + 1·20 + 0.5·40) / 4.5.
    const Case cases[] = {
        {StackMethod::Average, {1, 2, 1}, (10 + 40 + 40) / 4.0f},
        {StackMethod::Average, {0.5, 1, 0.5}, (10 + 40 + 40) / 4.0f}, // only the ratios count
        {StackMethod::Sum, {1, 2, 1}, 3 * (10 + 40 + 40) / 4.0f},
        {StackMethod::Median, {1, 100, 1}, 20.0f},               // a median ignores weights
        {StackMethod::Winsorized, {3, 1, 0.5}, (30 + 20 + 20) / 4.5f},
        {StackMethod::Average, {}, 70.0f / 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.method) << ", " << c.weights.size() << " weights");
        const auto result =
            engine::stackFrames(inMemory(frames), AlignMethod::None, Normalisation::None, weighted(c.method, c.weights));
        for (float v : result.image.pixels)
            ASSERT_FLOAT_EQ(v, c.expected);
        double total = 0.0;
        for (const auto &frame : result.report.frames)
            total += frame.weight;
        // Whatever scale the weights were given in, the reported weights add up to the frame
        // count, 3.
        EXPECT_NEAR(total, 3.0, 1e-6);
        if (!c.weights.empty()) {
            // Rescaling keeps ratios, so frame 1 against frame 0 must match the given ratio; with
            // no weights there is nothing to compare.
            EXPECT_NEAR(result.report.frames[1].weight / result.report.frames[0].weight, c.weights[1] / c.weights[0], 1e-6);
        }
    }
}

TEST(WeightedStack, NoiseWeightingCountsEachFrameByOneOverItsNoiseSquared) {
    // Three frames of one sky with noise 5, 10 and 5: the noisy frame counts a quarter.
    const std::vector<Image> frames = {starfield::noiseFrame(128, 128, 1000, 5, 1),
                                       starfield::noiseFrame(128, 128, 1000, 10, 2),
                                       starfield::noiseFrame(128, 128, 1000, 5, 3)};
    CombineOptions options(StackMethod::Average);
    options.weighting = engine::FrameWeighting::Noise;
    const auto result = engine::stackFrames(inMemory(frames), AlignMethod::None, Normalisation::Additive, options);
    const auto &report = result.report.frames;
    // Weight goes as one over noise squared: 1/25, 1/100 and 1/25 rescale to about 1.33, 0.33 and
    // 1.33, a ratio of 4. The 0.2 tolerance leaves room for the frames' actual noise differing
    // from its nominal value.
    EXPECT_NEAR(report[0].weight / report[1].weight, 4.0, 0.2);
    EXPECT_NEAR(report[0].weight + report[1].weight + report[2].weight, 3.0, 1e-6);
    for (std::size_t p = 0; p < result.image.pixels.size(); ++p) {
        double sum = 0.0;
        for (std::size_t i = 0; i < frames.size(); ++i)
            sum += report[i].weight * (frames[i].pixels[p] + report[i].skyOffset);
        ASSERT_NEAR(result.image.pixels[p], sum / 3.0, 0.01) << p;
    }
}

TEST(WeightedStack, OptionsOutOfRangeAreRefusedWithError5NamingThem) {
    const std::vector<Image> frames = {Image(4, 4, 1.0f), Image(4, 4, 2.0f)};
    struct Case { CombineOptions options; const char *named; };
    // low and high mean different things per method, as the expected messages show: kappa bounds
    // for sigma clipping, and outlier fraction and significance for GESD.
    CombineOptions negativeKappa(StackMethod::SigmaClip), wideGesd(StackMethod::Gesd), boldGesd(StackMethod::Gesd);
    negativeKappa.low = -1.0;
    wideGesd.low = 0.6;
    wideGesd.high = 0.05;
    boldGesd.low = 0.3;
    boldGesd.high = 0.0;
    const Case cases[] = {
        {weighted(StackMethod::Average, {1.0}), "1 weights for 2 frames"},
        {weighted(StackMethod::Average, {1.0, -2.0}), "frame weight -2"},
        {negativeKappa, "kappa -1 / 3"},
        {wideGesd, "largest outlier fraction 0.6"},
        {boldGesd, "significance 0"},
    };
    // Each case must throw AutomationError with InvalidCall and a description containing the named
    // text. A call that returns records a failure, and an exception of any other type escapes and
    // fails the test.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named);
        try {
            engine::stackFrames(inMemory(frames), AlignMethod::None, Normalisation::None, c.options);
            ADD_FAILURE() << "no error";
        } catch (const engine::AutomationError &error) {
            EXPECT_EQ(error.number(), engine::err::InvalidCall);
            EXPECT_NE(error.description().find(c.named), std::string::npos) << error.description();
        }
    }
}
