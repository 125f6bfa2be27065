/*
 * Checks the FFT filter, the unsharp mask and digital development directly on images. twoWaves
 * builds columns holding two cosines, amplitudeAt measures one frequency's amplitude along the
 * middle row, and binomial3 is the reference 3x3 blur against which the unsharp mask's formula is
 * checked. The tests cover settings that pass everything, the split at a cutoff, constant images,
 * the unsharp formula, a geometric mask over values at or below zero, digital development keeping
 * order and range while compressing stars, and refusals that raise 5 and leave the image as it
 * was.
 */
#include "ProcessingFixtures.h"

#include "engine/processing/FourierFilters.h"
#include "engine/processing/Sharpening.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

using engine::FourierPass;
using engine::Image;
using engine::SharpenBlur;

namespace {

/// Columns of level + a cos(2 pi f1 x) + b cos(2 pi f2 x), f in cycles per pixel.
Image twoWaves(int width, int height, double level, double a, double f1, double b, double f2) {
    // Nothing depends on y, so every row is the same and each column is constant.
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = static_cast<float>(level + a * std::cos(2 * std::numbers::pi * f1 * x) +
                                                b * std::cos(2 * std::numbers::pi * f2 * x));
    return image;
}

/// The amplitude of the frequency f (cycles per pixel) along the middle row, measured over
/// 100 pixels in the middle, away from the edges; f must make whole periods in 100 pixels.
double amplitudeAt(const Image &image, double f) {
    const int y = image.height / 2;
    double c = 0.0, s = 0.0;
    int n = 0;
    // The 100 measured pixels are centred: for a width of 256 they run from 78 to 177.
    const int first = (image.width - 100) / 2;
    for (int x = first; x < first + 100; ++x, ++n) {
        c += image.at(x, y) * std::cos(2 * std::numbers::pi * f * x);
        s += image.at(x, y) * std::sin(2 * std::numbers::pi * f * x);
    }
    // Correlating with a cosine and a sine over whole periods sums to A n / 2 in total whatever
    // the phase, so 2 hypot(c, s) / n gives back the amplitude A.
    return 2.0 * std::hypot(c, s) / n;
}

/// The binomial 3x3 blur at an inner pixel.
double binomial3(const Image &image, int x, int y) {
    // The nine products of these weights sum to 1, so a constant image keeps its level.
    static const double w[3] = {0.25, 0.5, 0.25};
    double sum = 0.0;
    for (int v = -1; v <= 1; ++v)
        for (int u = -1; u <= 1; ++u)
            sum += w[u + 1] * w[v + 1] * image.at(x + u, y + v);
    return sum;
}

} // namespace

TEST(FourierFilters, LeaveTheImageAsItIsWhenTheyPassEverything) {
    struct Case {
        const char *label;
        FourierPass pass;
        double cutoff, weight;
    };
    // Low pass at 100 % and high pass at 0 % stop nothing; weight 0 takes nothing out of the
    // stopped band.
    const Case cases[] = {
        {"low pass at 100 %, weight 100", FourierPass::Low, 100, 100},
        {"high pass at 0 %, weight 100", FourierPass::High, 0, 100},
        {"low pass at 5 %, weight 0", FourierPass::Low, 5, 0},
    };
    // White noise holds every frequency up to Nyquist in both directions; the odd size
    // checks the padding to an even transform.
    const Image noise = proc::noiseImage(97, 64, 1000.0, 100.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Image image = noise;
        engine::fftFilter(image, c.pass, c.cutoff, c.weight);
        EXPECT_LE(proc::maxDifference(image, noise), 0.05);
    }
}

TEST(FourierFilters, SeparateLowAndHighFrequenciesAtTheCutoff) {
    // 0.02 cycles/pixel is 4 % of Nyquist, 0.4 is 80 %; cutoff 20 % passes one, stops the other.
    const Image image = twoWaves(256, 64, 500.0, 100.0, 1.0 / 50, 60.0, 1.0 / 2.5);
    struct Case {
        const char *label;
        FourierPass pass;
        double weight;
        double lowAmplitude, highAmplitude;
    };
    const Case cases[] = {
        {"low pass", FourierPass::Low, 100, 100.0, 0.0},
        {"high pass", FourierPass::High, 100, 0.0, 60.0},
        {"low pass, weight 30", FourierPass::Low, 30, 100.0, 42.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Image filtered = image;
        engine::fftFilter(filtered, c.pass, 20, c.weight);
        EXPECT_NEAR(amplitudeAt(filtered, 1.0 / 50), c.lowAmplitude, 1.5);
        EXPECT_NEAR(amplitudeAt(filtered, 1.0 / 2.5), c.highAmplitude, 1.5);
        // Even the high pass keeps the zero frequency, so the mean level stays.
        EXPECT_NEAR(proc::meanOf(filtered), proc::meanOf(image), 1.0) << "the level stays";
    }
}

TEST(Sharpening, ConstantImageStaysConstant) {
    struct Case {
        const char *label;
        std::function<void(Image &)> apply;
    };
    const Case cases[] = {
        {"FFT low pass", [](Image &i) { engine::fftFilter(i, FourierPass::Low, 10, 100); }},
        {"FFT high pass", [](Image &i) { engine::fftFilter(i, FourierPass::High, 10, 100); }},
        {"unsharp mask, FFT", [](Image &i) { engine::unsharpMask(i, SharpenBlur::Fourier, 60, false, 5); }},
        {"unsharp mask, geometric", [](Image &i) { engine::unsharpMask(i, SharpenBlur::LowPass5, 60, true, 5); }},
        {"DDP", [](Image &i) { EXPECT_FALSE(engine::digitalDevelopment(i, SharpenBlur::LowPass3, {}, {}, 5)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Image image(48, 40, 321.0f);
        // digitalDevelopment reports false on a constant image and must still leave it as it was.
        c.apply(image);
        EXPECT_LE(proc::maxDifference(image, Image(48, 40, 321.0f)), 0.01);
    }
}

TEST(Sharpening, UnsharpMaskFollowsItsFormula) {
    Image image = proc::noiseImage(24, 20, 800.0, 50.0);
    proc::addStar(image, 12.0, 10.0, 3000.0, 1.5);
    for (const bool geometric : {false, true}) {
        SCOPED_TRACE(geometric ? "geometric mask" : "blur mask");
        Image result = image;
        engine::unsharpMask(result, SharpenBlur::LowPass3, 40, geometric, 5);
        // Inner pixels only, since binomial3 reads every neighbour.
        for (int y = 1; y < image.height - 1; ++y)
            for (int x = 1; x < image.width - 1; ++x) {
                const double l = image.at(x, y), blur = binomial3(image, x, y);
                const double mask = geometric ? std::sqrt(l * blur) : blur;
                // With weight w = 40 % the result is (l - w mask) / (1 - w): for l = 1000 and mask
                // 900, (1000 - 360) / 0.6 = 1066.7.
                ASSERT_NEAR(result.at(x, y), (l - 0.4 * mask) / 0.6, 0.05) << x << "," << y;
            }
    }
}

TEST(Sharpening, GeometricMaskCopesWithValuesAtOrBelowZero) {
    // Zero-mean noise, so many pixels are negative and the product under the geometric mask's
    // square root can be below zero.
    Image image = proc::noiseImage(32, 32, 0.0, 20.0);
    proc::addStar(image, 16.0, 16.0, 500.0, 2.0);
    engine::unsharpMask(image, SharpenBlur::LowPass5, 50, true, 5);
    for (const float v : image.pixels)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(image.at(16, 16), 500.0f) << "the star is sharpened, not lost";
}

TEST(Sharpening, DigitalDevelopmentKeepsOrderAndRangeAndCompressesStars) {
    // A smooth ramp across the sky, and a bright star well away from it.
    Image image(96, 64);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.at(x, y) = static_cast<float>(1000.0 + 4.0 * x + 0.5 * y);
    proc::addStar(image, 80.0, 48.0, 20000.0, 2.0);
    struct Case {
        const char *label;
        SharpenBlur blur;
        std::optional<double> background, mid;
    };
    const Case cases[] = {
        {"FFT, automatic levels", SharpenBlur::Fourier, {}, {}},
        {"3x3, automatic levels", SharpenBlur::LowPass3, {}, {}},
        {"5x5, given levels", SharpenBlur::LowPass5, 900.0, 300.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Image developed = image;
        ASSERT_TRUE(engine::digitalDevelopment(developed, c.blur, c.background, c.mid, 5));
        // The ramp: rows 4..30, columns 4..60, far from the star and the edges.
        for (int y = 4; y < 30; ++y)
            for (int x = 5; x < 60; ++x) {
                // The ramp rises 4 per column and 0.5 per row; both must stay strictly rising
                // after development.
                ASSERT_GT(developed.at(x, y), developed.at(x - 1, y)) << x << "," << y;
                ASSERT_GT(developed.at(x, y), developed.at(x, y - 1)) << x << "," << y;
            }
        const auto [inLow, inHigh] = std::minmax_element(image.pixels.begin(), image.pixels.end());
        const auto [outLow, outHigh] = std::minmax_element(developed.pixels.begin(), developed.pixels.end());
        // The darkest and brightest values must stay within 0.5 of the input's.
        EXPECT_NEAR(*outLow, *inLow, 0.5);
        EXPECT_NEAR(*outHigh, *inHigh, 0.5);
        // Relative to the sky's spread, the star is brought down.
        const double skyBefore = image.at(60, 30) - image.at(4, 4), skyAfter = developed.at(60, 30) - developed.at(4, 4);
        // Before development the sky rises 4 x 56 + 0.5 x 26 = 237 from (4, 4) to (60, 30); the
        // star's height over the sky, relative to that rise, must fall.
        EXPECT_LT((developed.at(80, 48) - developed.at(4, 4)) / skyAfter, (image.at(80, 48) - image.at(4, 4)) / skyBefore);
    }
}

TEST(Sharpening, RejectsArgumentsOutOfRangeLeavingTheImage) {
    struct Case {
        const char *label;
        std::function<void(Image &)> call;
        const char *named;
    };
    // Each is refused with 5: cutoffs above 100 or below 0, a negative FFT weight, an unsharp
    // weight of 100 (which would make 1 - w zero in the formula above), and a mid level of 0.
    const Case cases[] = {
        {"FFT cutoff 100.5", [](Image &i) { engine::fftFilter(i, FourierPass::Low, 100.5, 50); }, "cutoff"},
        {"FFT weight -1", [](Image &i) { engine::fftFilter(i, FourierPass::High, 50, -1); }, "weight"},
        {"unsharp weight 100", [](Image &i) { engine::unsharpMask(i, SharpenBlur::LowPass3, 100, false, 5); }, "weight"},
        {"unsharp FFT cutoff -2", [](Image &i) { engine::unsharpMask(i, SharpenBlur::Fourier, 50, false, -2); }, "cutoff"},
        {"DDP mid level 0", [](Image &i) { engine::digitalDevelopment(i, SharpenBlur::LowPass3, 100.0, 0.0, 5); }, "mid level"},
        {"DDP FFT cutoff 200", [](Image &i) { engine::digitalDevelopment(i, SharpenBlur::Fourier, {}, {}, 200); }, "cutoff"},
    };
    const Image original = proc::noiseImage(16, 16, 100.0, 5.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Image image = original;
        std::string description;
        EXPECT_EQ(proc::errorNumber([&] { c.call(image); }, &description), 5);
        EXPECT_NE(description.find(c.named), std::string::npos) << description;
        // The refused call must leave every pixel exactly as it was.
        EXPECT_EQ(proc::maxDifference(image, original), 0.0);
    }
}
