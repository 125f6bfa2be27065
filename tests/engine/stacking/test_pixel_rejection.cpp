/*
 * Checks per-pixel outlier rejection and the combiner built on it. PixelRejector::reject takes one
 * pixel's sorted values and returns the kept half-open range [first, last). rejectChunk does the
 * same for many pixels whose i-th values lie one stride apart, and must agree with reject for each
 * pixel. combineRejectingBlock averages each pixel's kept values across frame buffers, skipping
 * NaN blanks and tallying rejections. plainWinsorized is a direct rewrite of the winsorized pass,
 * used as the reference for the chunked code.
 */
#include "engine/stacking/PixelRejection.h"
#include "engine/stacking/RejectionCombiner.h"
#include "engine/stacking/StudentT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using engine::KeptRange;
using engine::PixelRejector;
using engine::RejectionMethod;

namespace {

// Method names, used only in failure traces.
const char *nameOf(RejectionMethod method) {
    switch (method) {
    case RejectionMethod::Sigma: return "sigma";
    case RejectionMethod::Winsorized: return "winsorized";
    case RejectionMethod::LinearFit: return "linear fit";
    case RejectionMethod::Gesd: return "GESD";
    }
    return "";
}

engine::RejectionParameters defaultsOf(RejectionMethod method) {
    // GESD gets its own pair in the two slots the other methods use for low and high kappa, which
    // here are 3.
    return method == RejectionMethod::Gesd ? engine::RejectionParameters{method, 0.3, 0.05}
                                           : engine::RejectionParameters{method, 3.0, 3.0};
}

/// Twenty values of a normal sample about 1000 (sigma 10), sorted, with the given outliers
/// in place of the first ones drawn.
std::vector<float> sortedSample(const std::vector<float> &outliers, unsigned seed) {
    // The seed fixes the sample, so each case is repeatable.
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(1000.0f, 10.0f);
    std::vector<float> values(20);
    for (float &v : values)
        v = normal(random);
    // The outliers overwrite the first draws. Sorting then puts them at whichever end they belong.
    std::copy(outliers.begin(), outliers.end(), values.begin());
    std::sort(values.begin(), values.end());
    return values;
}

/// Winsorized rejection of one pixel written out plainly, pass by pass and round by round
/// (the clamped sums adjusted from the ends, in the engine's order): what the engine's
/// rejection must give, whatever shortcuts it takes.
KeptRange plainWinsorized(const float *v, int count, double lowKappa, double highKappa) {
    // Each pass works on the kept range [first, last) and stops once fewer than three values
    // remain. The centre is the median of the range: for n = 4 it averages indices 1 and 2, for n
    // = 5 both indices are 2. Sums are taken about the centre, which keeps the squares small.
    int first = 0, last = count;
    while (last - first >= 3) {
        const int n = last - first;
        const double centre = 0.5 * (static_cast<double>(v[first + (n - 1) / 2]) + v[first + n / 2]);
        double sum = 0.0, squares = 0.0;
        for (int i = first; i < last; ++i) {
            sum += v[i] - centre;
            squares += (v[i] - centre) * (v[i] - centre);
        }
        // Sample standard deviation from the sums, divided by n - 1 and floored at zero against
        // rounding.
        const auto deviation = [n](double s, double q) { return std::sqrt(std::max(0.0, (q - s * s / n) / (n - 1))); };
        double s = deviation(sum, squares);
        // Winsorizing: values beyond 1.5 s are clamped to +-1.5 s and s is recomputed, at most 50
        // rounds, and none when s is zero.
        for (int round = 0; s > 0.0 && round < 50; ++round) {
            const double bound = 1.5 * s;
            double clampedSum = sum, clampedSquares = squares;
            // Because the values are sorted, only a run at each end can lie past the bound, so the
            // loops stop at the first value inside it.
            for (int i = first; i < last && v[i] - centre < -bound; ++i) {
                clampedSum += -bound - (v[i] - centre);
                clampedSquares += bound * bound - (v[i] - centre) * (v[i] - centre);
            }
            for (int i = last - 1; i >= first && v[i] - centre > bound; --i) {
                clampedSum += bound - (v[i] - centre);
                clampedSquares += bound * bound - (v[i] - centre) * (v[i] - centre);
            }
            // 1.134 rescales the deviation of the clamped sample up toward the unclamped scale.
            const double next = 1.134 * deviation(clampedSum, clampedSquares);
            // Converged once s changes by no more than 0.05 % of itself.
            const bool converged = std::abs(next - s) <= 5e-4 * s;
            s = next;
            if (converged)
                break;
        }
        const int before = n;
        // Trimming uses the winsorized s but the unclamped values, and each side has its own
        // kappa.
        while (first < last && centre - v[first] > lowKappa * s)
            ++first;
        while (last > first && v[last - 1] - centre > highKappa * s)
            --last;
        // A pass that removed nothing ends the rejection.
        if (last - first == before)
            break;
    }
    return {first, last};
}

} // namespace

TEST(StudentT, QuantilesMatchTheTables) {
    struct Case { double p; int degrees; double t; };
    for (const Case &c : {Case{0.975, 1, 12.7062}, Case{0.975, 10, 2.2281}, Case{0.995, 5, 4.0321},
                          Case{0.9995, 17, 3.9651}, Case{0.5, 3, 0.0}, Case{0.95, 1000, 1.6464}}) {
        SCOPED_TRACE(testing::Message() << c.p << ", " << c.degrees);
        // The p = 0.5 quantile is 0 for any degrees of freedom.
        EXPECT_NEAR(engine::studentTQuantile(c.p, c.degrees), c.t, 1e-4);
    }
}

TEST(PixelRejection, EveryMethodDropsWildValuesAtEitherEndAndKeepsAnOrdinarySample) {
    struct Case { std::vector<float> outliers; int low, high; };
    // low and high count the outliers expected to go from each end.
    const Case cases[] = {
        {{}, 0, 0},
        {{5000.0f}, 0, 1},
        {{0.0f}, 1, 0},
        {{3000.0f, 4000.0f, 9000.0f}, 0, 3}, // a trail crossing three frames of twenty
        {{-500.0f, 6000.0f}, 1, 1},
    };
    for (RejectionMethod method :
         {RejectionMethod::Sigma, RejectionMethod::Winsorized, RejectionMethod::LinearFit, RejectionMethod::Gesd})
        for (std::size_t c = 0; c < std::size(cases); ++c)
            for (unsigned seed : {1u, 2u, 3u}) {
                SCOPED_TRACE(testing::Message() << nameOf(method) << ", case " << c << ", seed " << seed);
                const std::vector<float> values = sortedSample(cases[c].outliers, seed);
                const PixelRejector rejector(defaultsOf(method), 20);
                const KeptRange kept = rejector.reject(values.data(), 20);
                // The sample itself may lose a value at 3 sigma now and then (the line through
                // twenty sorted values bends away from their tails, so up to two there).
                const int spare = method == RejectionMethod::LinearFit ? 2 : 1;
                EXPECT_GE(kept.first, cases[c].low);
                EXPECT_LE(kept.first, cases[c].low + spare);
                EXPECT_LE(kept.last, 20 - cases[c].high);
                EXPECT_GE(kept.last, 20 - cases[c].high - spare);
            }
}

TEST(PixelRejection, KappasActOnTheirOwnSide) {
    // 1000 +- 1 and one value 6 sigma below and one 6 sigma above.
    std::vector<float> values = {994.0f, 999.0f, 999.0f, 999.5f, 1000.0f, 1000.0f, 1000.5f, 1001.0f, 1001.0f, 1006.0f};
    struct Case { double low, high; int first, last; };
    // Both kappas at 2 trim both ends to [1, 9). A high kappa of 100 keeps the top value; a low
    // kappa of 100 keeps the bottom one.
    for (const Case &c : {Case{2.0, 2.0, 1, 9}, Case{2.0, 100.0, 1, 10}, Case{100.0, 2.0, 0, 9}}) {
        SCOPED_TRACE(testing::Message() << c.low << " / " << c.high);
        const PixelRejector rejector({RejectionMethod::Winsorized, c.low, c.high}, 10);
        const KeptRange kept = rejector.reject(values.data(), 10);
        EXPECT_EQ(kept.first, c.first);
        EXPECT_EQ(kept.last, c.last);
    }
}

TEST(PixelRejection, FewValuesAndEqualValuesAreKept) {
    const float equal[] = {7.0f, 7.0f, 7.0f, 7.0f, 7.0f};
    const float two[] = {1.0f, 1000.0f};
    for (RejectionMethod method :
         {RejectionMethod::Sigma, RejectionMethod::Winsorized, RejectionMethod::LinearFit, RejectionMethod::Gesd}) {
        SCOPED_TRACE(nameOf(method));
        const PixelRejector rejector(defaultsOf(method), 5);
        // Equal values have zero spread and must all be kept.
        EXPECT_EQ(rejector.reject(equal, 5).first, 0);
        EXPECT_EQ(rejector.reject(equal, 5).last, 5);
        // Two values, one value and none are all kept whole, however far apart they are.
        EXPECT_EQ(rejector.reject(two, 2).last - rejector.reject(two, 2).first, 2);
        EXPECT_EQ(rejector.reject(two, 1).last, 1);
        EXPECT_EQ(rejector.reject(two, 0).last, 0);
    }
}

TEST(RejectionCombiner, AveragesKeptValuesWithWeightsCountsRejectionsAndLeavesBlanksOut) {
    const float blank = std::numeric_limits<float>::quiet_NaN();
    // Five frames, three pixels: pixel 0 has a high outlier in frame 4, pixel 1 a blank in
    // frame 0, pixel 2 is blank everywhere.
    std::vector<std::vector<float>> frames = {
        {100.0f, blank, blank}, {101.0f, 50.0f, blank}, {99.0f, 52.0f, blank}, {100.0f, 51.0f, blank}, {900.0f, 53.0f, blank}};
    std::vector<const float *> starts;
    for (const auto &frame : frames)
        starts.push_back(frame.data());
    const PixelRejector rejector({RejectionMethod::Sigma, 1.5, 1.5}, 5);
    struct Case { std::vector<float> weights; float pixel0, pixel1; };
    for (const Case &c : {Case{{}, 100.0f, 51.5f},
                          Case{{1.0f, 1.0f, 1.0f, 2.0f, 1.0f}, (100 + 101 + 99 + 200) / 5.0f, (50 + 52 + 102 + 53) / 5.0f}}) {
        SCOPED_TRACE(c.weights.size());
        std::vector<float> out(3), low(3), high(3);
        engine::RejectionTally tally;
        // low and high receive per-pixel counts of values rejected at each end.
        engine::combineRejectingBlock(starts, 3, {&rejector, c.weights}, out.data(), low.data(), high.data(), tally);
        EXPECT_FLOAT_EQ(out[0], c.pixel0);
        EXPECT_FLOAT_EQ(out[1], c.pixel1);
        EXPECT_TRUE(std::isnan(out[2]));
        EXPECT_EQ(high[0], 1.0f);
        EXPECT_EQ(low[0] + low[1] + high[1] + low[2] + high[2], 0.0f);
        // Nine values are seen: five for pixel 0, four for pixel 1 and none for the all-blank
        // pixel 2.
        EXPECT_EQ(tally.values, 9u);
        EXPECT_EQ(tally.high, 1u);
        EXPECT_EQ(tally.low, 0u);
    }
}

TEST(PixelRejection, PixelsRejectedTogetherKeepWhatEachKeepsAlone) {
    // Pixels of every count (blanks past it), with ties, outliers and spreads of all sizes,
    // laid out as the combiner sorts them: whatever is rejected side by side (the winsorized
    // pixels share vectors and scratch space) must be what each pixel gives alone.
    constexpr int frames = 20;
    constexpr std::size_t pixels = 301;
    std::mt19937 random(5);
    // Value i of pixel p sits at i * pixels + p. Slots past a pixel's count hold +infinity, as
    // blanks sort last.
    std::vector<float> sorted(frames * pixels, std::numeric_limits<float>::infinity());
    std::vector<int> counts(pixels);
    for (std::size_t p = 0; p < pixels; ++p) {
        // Every fourth pixel gets a random count from 0 to 20; the rest have all twenty.
        counts[p] = p % 4 == 0 ? static_cast<int>(random() % (frames + 1)) : frames;
        // Narrow (0.5) and wide (20) spreads, so kappa bounds fall both inside and beyond the
        // ties.
        std::normal_distribution<float> normal(1000.0f, p % 3 == 0 ? 0.5f : 20.0f);
        std::vector<float> values(static_cast<std::size_t>(counts[p]));
        for (float &v : values) {
            v = normal(random);
            if (p % 5 == 0)
                v = std::round(v); // ties
            // About one value in twelve is pushed 400 up or 300 down.
            if (random() % 12 == 0)
                v += random() % 2 ? 400.0f : -300.0f;
        }
        std::sort(values.begin(), values.end());
        for (std::size_t i = 0; i < values.size(); ++i)
            sorted[i * pixels + p] = values[i];
    }
    for (RejectionMethod method :
         {RejectionMethod::Sigma, RejectionMethod::Winsorized, RejectionMethod::LinearFit, RejectionMethod::Gesd})
        for (const double kappa : {1.0, 3.0}) {
            SCOPED_TRACE(testing::Message() << nameOf(method) << ", kappa " << kappa);
            engine::RejectionParameters parameters = defaultsOf(method);
            if (method != RejectionMethod::Gesd)
                parameters.low = parameters.high = kappa;
            const PixelRejector rejector(parameters, frames);
            std::vector<KeptRange> together(pixels);
            // The stride is pixels, and all 301 pixels are rejected in one call.
            rejector.rejectChunk(sorted.data(), pixels, counts.data(), pixels, together.data());
            for (std::size_t p = 0; p < pixels; ++p) {
                std::vector<float> column(static_cast<std::size_t>(counts[p]));
                for (std::size_t i = 0; i < column.size(); ++i)
                    column[i] = sorted[i * pixels + p];
                // Each pixel's column is copied out and rejected on its own, to compare with the
                // chunked result.
                const KeptRange alone = rejector.reject(column.data(), counts[p]);
                EXPECT_EQ(together[p].first, alone.first) << "pixel " << p;
                EXPECT_EQ(together[p].last, alone.last) << "pixel " << p;
            }
        }
}

class WinsorizedChunks : public testing::TestWithParam<bool> {};

TEST_P(WinsorizedChunks, KeepWhatThePlainIterationKeeps) {
    // Pixels near every kappa's edge: normal, heavy-tailed and lumpy samples, so that both the
    // pixels the engine settles without iterating and those it iterates are compared, first
    // passes and those after a trim. Each chunk of 256 pixels has one count, as a chunk of a
    // night without blanks does, or (blanks) its pixels' counts differ.
    const bool blanks = GetParam();
    // 18 chunks of 256 pixels, each value row pixels long, as the combiner lays them out.
    constexpr std::size_t pixels = 256 * 18, chunk = 256;
    std::mt19937 random(11);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<float> sorted(20 * pixels);
    std::vector<int> counts(pixels);
    for (std::size_t p = 0; p < pixels; ++p) {
        // Counts run from 3 to 20. Without blanks, each chunk has one count (3 for chunk 0, 20 for
        // chunk 17); with blanks, the count changes every three pixels.
        counts[p] = 3 + static_cast<int>(blanks ? p / 3 % 18 : p / chunk);
        std::vector<float> values(static_cast<std::size_t>(counts[p]));
        for (float &v : values) {
            const double x = normal(random);
            // Pixels cycle through three samples: normal, heavy-tailed (a normal divided by
            // another), and normal rounded to whole values, giving ties.
            v = static_cast<float>(p % 3 == 0 ? 1000.0 + 10.0 * x                        // normal
                                   : p % 3 == 1 ? 1000.0 + 10.0 * x / (0.3 + std::abs(normal(random))) // heavy tails
                                                : std::round(1000.0 + 2.0 * x));            // ties
        }
        std::sort(values.begin(), values.end());
        for (std::size_t i = 0; i < values.size(); ++i)
            sorted[i * pixels + p] = values[i];
    }
    struct Kappas { double low, high; };
    for (const Kappas kappas : {Kappas{1.0, 1.0}, Kappas{2.0, 2.0}, Kappas{2.5, 3.5}, Kappas{3.0, 3.0}, Kappas{4.0, 1.5}}) {
        SCOPED_TRACE(testing::Message() << "kappas " << kappas.low << " / " << kappas.high);
        const PixelRejector rejector({RejectionMethod::Winsorized, kappas.low, kappas.high}, 20);
        std::vector<KeptRange> kept(pixels);
        for (std::size_t first = 0; first < pixels; first += chunk)
            rejector.rejectChunk(sorted.data() + first, pixels, counts.data() + first, chunk, kept.data() + first);
        int trimmed = 0;
        for (std::size_t p = 0; p < pixels; ++p) {
            std::vector<float> column(static_cast<std::size_t>(counts[p]));
            for (std::size_t i = 0; i < column.size(); ++i)
                column[i] = sorted[i * pixels + p];
            const KeptRange plain = plainWinsorized(column.data(), counts[p], kappas.low, kappas.high);
            // ASSERT stops at the first mismatch, so a wrong chunk does not flood the output.
            ASSERT_EQ(kept[p].first, plain.first) << "pixel " << p;
            ASSERT_EQ(kept[p].last, plain.last) << "pixel " << p;
            // Counts pixels that lost at least one value.
            trimmed += plain.last - plain.first != counts[p];
        }
        // Both kinds of pixel occur: some lose values, most keep them all.
        EXPECT_GT(trimmed, 50);
        EXPECT_LT(trimmed, static_cast<int>(pixels) - 50);
    }
}

// Runs the suite once with one count per chunk and once with mixed counts, naming each run.
INSTANTIATE_TEST_SUITE_P(PixelRejection, WinsorizedChunks, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Blanks" : "OneCount"; });
