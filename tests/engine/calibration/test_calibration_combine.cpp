/*
 * Tests for the per-pixel frame combiner. The free functions medianInPlace and combineBlock are
 * checked against a plain sort over many frame counts, ties, blank (NaN) pixels, and per-frame
 * gains taken above an offset. The last test writes FITS files and runs combineFrames over them.
 * Its output must match, bit for bit, a single combineBlock call over the same frames held whole
 * in memory.
 */
#include "TemporaryFolder.h"

#include "engine/core/PixelStatistics.h"
#include "engine/fits/FitsFile.h"
#include "engine/stacking/FrameCombiner.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using engine::CombineMethod;
using engine::Image;

namespace {

/// The textbook median: sort a copy, take the middle (or the mean of the middle two).
double sortedMedian(std::vector<float> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For odd n the middle element is taken; for even n the two middle elements are averaged in
    // double. For example, sorted {1, 2, 3, 4} gives (2 + 3) / 2 = 2.5.
    return n % 2 ? values[n / 2] : (double(values[n / 2 - 1]) + values[n / 2]) / 2.0;
}

} // namespace

// The counts include 1 and 2 and mix odd with even, so both branches of the median and the
// smallest inputs are covered.
TEST(FrameCombiner, MedianMatchesSortedMedianForOddAndEvenCounts) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    for (std::size_t count : {1u, 2u, 3u, 4u, 19u, 20u, 50u}) {
        SCOPED_TRACE(count);
        for (int round = 0; round < 20; ++round) {
            std::vector<float> values(count);
            for (float &v : values)
                v = std::round(value(random)); // repeated values must not confuse the selection
            // The reference is taken before the call and from a copy, so whatever medianInPlace
            // does to the buffer cannot alter the expected value.
            const double expected = sortedMedian(values);
            EXPECT_FLOAT_EQ(engine::medianInPlace(values.data(), values.size()), expected);
        }
    }
}

TEST(FrameCombiner, BlockMedianMatchesSortedMedianForAnyFrameCount) {
    // Enough pixels for several chunks and a ragged tail; whole values make ties common.
    std::mt19937 random(3);
    // Only 41 distinct values are spread over up to 64 frames, so many pixels hold equal values.
    std::uniform_int_distribution<int> value(0, 40);
    const std::size_t pixels = 1000;
    for (std::size_t count : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 16u, 17u, 20u, 31u, 33u, 50u, 64u}) {
        SCOPED_TRACE(count);
        std::vector<std::vector<float>> frames(count, std::vector<float>(pixels));
        for (auto &frame : frames)
            for (float &v : frame)
                v = static_cast<float>(value(random));
        std::vector<const float *> starts;
        for (const auto &frame : frames)
            starts.push_back(frame.data());
        std::vector<float> out(pixels);
        // With no gains and no offset, each output pixel is expected to be the plain median of
        // that pixel's column across the frames.
        engine::combineBlock(starts, pixels, CombineMethod::Median, {}, nullptr, out.data());
        for (std::size_t p = 0; p < pixels; ++p) {
            std::vector<float> column;
            for (const auto &frame : frames)
                column.push_back(frame[p]);
            ASSERT_FLOAT_EQ(out[p], sortedMedian(column)) << "pixel " << p;
        }
    }
}

// Pixel 1 shows why the median is used: {20, 22, 5000} gives a median of 22, while the mean is
// 5042 / 3, about 1680.7, so the hit survives averaging.
TEST(FrameCombiner, CombinesEachPixelAcrossFrames) {
    // Three frames of four pixels; the third holds a cosmic-ray hit at pixel 1.
    const std::vector<float> a{10, 20, 30, 40}, b{12, 22, 28, 44}, c{11, 5000, 29, 42};
    struct Case {
        CombineMethod method;
        std::vector<float> expected;
    };
    for (const Case &test : {Case{CombineMethod::Median, {11, 22, 29, 42}},
                           Case{CombineMethod::Average, {11, 5042.0f / 3, 29, 42}}}) {
        SCOPED_TRACE(test.method == CombineMethod::Median ? "median" : "average");
        std::vector<float> out(4);
        engine::combineBlock({a.data(), b.data(), c.data()}, 4, test.method, {}, nullptr, out.data());
        for (std::size_t p = 0; p < 4; ++p)
            EXPECT_FLOAT_EQ(out[p], test.expected[p]) << "pixel " << p;
    }
}

// Worked at pixel 0: low is 1100 and high is 3100. Scaling above the bias gives 100 + 2 × 1000 =
// 2100 and 100 + (2/3) × 3000 = 2100. Both frames agree, so their median is 2100.
TEST(FrameCombiner, GainsScaleAboveTheOffsetOnly) {
    // Flats at levels 1000 and 3000 over a bias of 100: with gains 2 and 2/3 both become
    // bias + 2000 * pattern, so the median is exactly that.
    const std::vector<float> bias{100, 110, 120};
    const std::vector<float> pattern{1.0f, 0.8f, 0.5f};
    std::vector<float> low(3), high(3), expected(3);
    for (std::size_t p = 0; p < 3; ++p) {
        low[p] = bias[p] + 1000 * pattern[p];
        high[p] = bias[p] + 3000 * pattern[p];
        expected[p] = bias[p] + 2000 * pattern[p];
    }
    std::vector<float> out(3);
    // The tolerance is needed because 2/3 is not exact in float, so the scaled values can differ
    // from the expected ones in the last bits.
    engine::combineBlock({low.data(), high.data()}, 3, CombineMethod::Median, {2.0f, 2.0f / 3.0f}, bias.data(),
                         out.data());
    for (std::size_t p = 0; p < 3; ++p)
        EXPECT_NEAR(out[p], expected[p], 1e-3) << "pixel " << p;
}

// Blank pixels are left out of the count. Pixel 0 uses {1, 3, 8}, giving median 3 and mean 4.
// Pixel 1 uses {4, 6}, giving 5 either way. Pixel 2 is blank in every frame, so the result must
// itself be NaN.
TEST(FrameCombiner, BlankPixelsTakeNoPart) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> a{1, nan, nan}, b{3, 4, nan}, c{8, 6, nan};
    for (CombineMethod method : {CombineMethod::Median, CombineMethod::Average}) {
        std::vector<float> out(3);
        engine::combineBlock({a.data(), b.data(), c.data()}, 3, method, {}, nullptr, out.data());
        EXPECT_FLOAT_EQ(out[0], method == CombineMethod::Median ? 3.0f : 4.0f);
        EXPECT_FLOAT_EQ(out[1], 5.0f);
        EXPECT_TRUE(std::isnan(out[2]));
    }
}

TEST(FrameCombiner, MediansAndMeansWithScatteredBlanksMatchAPlainSortForAnyFrameCount) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(0.0f, 1000.0f), chance(0.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::size_t pixels = 600; // more than two chunks, the last one partial
    // With 2 frames, about 9 % of pixels are blank in both, so the all-blank branch below is
    // exercised. With 21 frames that branch is almost never reached.
    for (std::size_t frames : {2u, 5u, 20u, 21u}) {
        SCOPED_TRACE(frames);
        std::vector<std::vector<float>> data(frames, std::vector<float>(pixels));
        for (auto &frame : data)
            for (float &v : frame)
                v = chance(random) < 0.3f ? nan : value(random);
        std::vector<const float *> starts;
        for (const auto &frame : data)
            starts.push_back(frame.data());
        std::vector<float> median(pixels), mean(pixels);
        engine::combineBlock(starts, pixels, CombineMethod::Median, {}, nullptr, median.data());
        engine::combineBlock(starts, pixels, CombineMethod::Average, {}, nullptr, mean.data());
        for (std::size_t p = 0; p < pixels; ++p) {
            std::vector<float> present;
            for (const auto &frame : data)
                if (!std::isnan(frame[p]))
                    present.push_back(frame[p]);
            if (present.empty()) {
                EXPECT_TRUE(std::isnan(median[p]) && std::isnan(mean[p])) << "pixel " << p;
                continue;
            }
            std::sort(present.begin(), present.end());
            const std::size_t n = present.size();
            // For odd n, (n - 1) / 2 equals n / 2, so the added term is zero. For even n, this is
            // the lower middle value plus half the gap to the upper one; for example, {2, 6} gives
            // 2 + 4 × 0.5 = 4.
            const float middle = present[(n - 1) / 2] + (present[n / 2] - present[(n - 1) / 2]) * 0.5f;
            const double sum = std::accumulate(present.begin(), present.end(), 0.0);
            EXPECT_FLOAT_EQ(median[p], middle) << "pixel " << p;
            // The mean is checked only to 1e-3, because the reference sums in double.
            EXPECT_NEAR(mean[p], sum / n, 1e-3) << "pixel " << p;
        }
    }
}

TEST(FrameCombiner, FramesCombineBandByBandExactlyAsWholeBlocks) {
    // Frames tall enough for several bands of rows (the last one short), read from 16-bit
    // files and from float files with blank pixels, with and without the flats' gains: each
    // pixel comes out to the bit as combining the whole frames at once gives it.
    const int width = 600, height = 130, count = 5;
    std::mt19937 random(11);
    // Each frame's levels are multiplied by i + 1, so the five frames sit at clearly different
    // levels and the gains really differ.
    std::uniform_int_distribution<int> level(900, 1100);
    std::uniform_real_distribution<float> chance(0.0f, 1.0f);
    const Image offset = testfits::makeImage(width, height, [](int x, int y) { return 100 + (x + y) % 7; });
    TemporaryFolder folder;
    for (const int bitpix : {16, -32}) {
        std::vector<Image> images;
        std::vector<std::string> paths;
        std::vector<engine::FitsImageReader> readers;
        for (int i = 0; i < count; ++i) {
            images.push_back(testfits::makeImage(width, height, [&](int, int) {
                // Blank pixels appear only in the float files (bitpix -32), since integer pixels
                // cannot hold NaN.
                return bitpix < 0 && chance(random) < 0.01f ? std::numeric_limits<float>::quiet_NaN()
                                                            : static_cast<float>(level(random) * (i + 1));
            }));
            paths.push_back(folder.file("frame" + std::to_string(i) + ".fit"));
            testfits::writeFits(paths.back(), images.back(), bitpix, {}, bitpix > 0 ? 32768 : 0);
            readers.emplace_back(paths.back());
        }
        std::vector<const float *> starts;
        for (const Image &image : images)
            starts.push_back(image.pixels.data());
        for (const bool gains : {false, true})
            for (const CombineMethod method : {CombineMethod::Median, CombineMethod::Average}) {
                SCOPED_TRACE(std::to_string(bitpix) + (gains ? " with gains " : " ") +
                             (method == CombineMethod::Median ? "median" : "average"));
                engine::CombineRequest request;
                request.method = method;
                request.scaleToCommonMedian = gains;
                request.levelOffset = &offset;
                std::vector<float> frameGains; // the median above the offset of every row, as for frames this short
                // Each gain is the mean of the frames' medians above the offset, divided by that
                // frame's own median. For example, medians of 1000 and 3000 give a common value of
                // 2000 and gains of 2 and 2/3. Pixels where the difference is NaN are skipped.
                if (gains) {
                    std::vector<double> medians;
                    for (const Image &image : images) {
                        std::vector<float> above;
                        for (std::size_t p = 0; p < image.pixels.size(); ++p)
                            if (!std::isnan(image.pixels[p] - offset.pixels[p]))
                                above.push_back(image.pixels[p] - offset.pixels[p]);
                        medians.push_back(engine::medianInPlace(above.data(), above.size()));
                    }
                    const double common = std::accumulate(medians.begin(), medians.end(), 0.0) / count;
                    for (const double median : medians)
                        frameGains.push_back(static_cast<float>(common / median));
                }
                std::vector<float> expected(static_cast<std::size_t>(width) * height);
                // The reference combines the in-memory images in one block. It passes the offset
                // only when gains are used, matching how scaleToCommonMedian is set in the
                // request.
                engine::combineBlock(starts, expected.size(), method, frameGains, gains ? offset.pixels.data() : nullptr,
                                     expected.data());
                const engine::CombinedFrame combined = engine::combineFrames(readers, paths, request);
                ASSERT_EQ(combined.image.pixels.size(), expected.size());
                // memcmp demands identical bits, including the NaN outputs, which a float
                // comparison would never report as equal.
                EXPECT_EQ(std::memcmp(combined.image.pixels.data(), expected.data(), expected.size() * sizeof(float)), 0);
            }
    }
}
