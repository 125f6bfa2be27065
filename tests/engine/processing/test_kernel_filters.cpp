/*
 * Tests the kernel filters. Constant images must pass unchanged. Median, dilation and erosion must
 * equal a brute-force window with replicated edges. Convolution weights are read from the response
 * to a unit impulse. Hot and dead pixel repair must set lone spikes to the median of their 8
 * neighbours while leaving star peaks and every other pixel alone. NaN blanks must keep their
 * exact positions, and out-of-range sizes or thresholds must give error 5 without touching the
 * image. `everyKernelFilter` supplies the shared list for the broad tests.
 */
#include "ProcessingFixtures.h"

#include "engine/processing/KernelFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using engine::Image;

namespace {

// Binds each filter to its parameters so filters of different signatures fit in one list, with a
// label for SCOPED_TRACE.
struct NamedFilter {
    const char *label;
    std::function<void(Image &)> apply;
};

const std::vector<NamedFilter> &everyKernelFilter() {
    // A static list, built once, with both variants of high and low pass, both repairs at 20 %,
    // and several window sizes.
    static const std::vector<NamedFilter> filters{
        {"high pass", [](Image &i) { engine::highPass(i, false); }},
        {"high pass more", [](Image &i) { engine::highPass(i, true); }},
        {"low pass", [](Image &i) { engine::lowPass(i, false); }},
        {"low pass more", [](Image &i) { engine::lowPass(i, true); }},
        {"dead pixels 20 %", [](Image &i) { engine::removeDeadPixels(i, 20); }},
        {"hot pixels 20 %", [](Image &i) { engine::removeHotPixels(i, 20); }},
        {"average 7", [](Image &i) { engine::averageFilter(i, 7); }},
        {"median 3", [](Image &i) { engine::medianFilter(i, 3); }},
        {"median 5", [](Image &i) { engine::medianFilter(i, 5); }},
        {"median 7", [](Image &i) { engine::medianFilter(i, 7); }},
        {"dilation 5", [](Image &i) { engine::dilateFilter(i, 5); }},
        {"erosion 3", [](Image &i) { engine::erodeFilter(i, 3); }},
    };
    return filters;
}

/// The value over size x size around (x, y), edges replicated, chosen by `pick` from the window.
template <class Pick>
Image naiveWindowFilter(const Image &image, int size, Pick pick) {
    Image out(image.width, image.height);
    // With r = size/2, size 7 reads u from x-3 to x+3. Clamping replicates the border, so at x = 0
    // the columns -3..-1 all read column 0.
    const int r = size / 2;
    std::vector<float> window;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            window.clear();
            for (int v = y - r; v <= y + r; ++v)
                for (int u = x - r; u <= x + r; ++u)
                    window.push_back(image.at(std::clamp(u, 0, image.width - 1), std::clamp(v, 0, image.height - 1)));
            out.at(x, y) = pick(window);
        }
    return out;
}

// Reorders `w` only far enough to place the middle element. With the odd sizes used (9, 25 or 49
// values), index size/2 is the exact median. The window is cleared before each pixel, so the
// reordering does no harm.
float middleValue(std::vector<float> &w) {
    std::nth_element(w.begin(), w.begin() + w.size() / 2, w.end());
    return w[w.size() / 2];
}

} // namespace

TEST(KernelFilters, ConstantImageStaysConstant) {
    for (const NamedFilter &filter : everyKernelFilter()) {
        SCOPED_TRACE(filter.label);
        Image image(40, 30, 1234.5f);
        filter.apply(image);
        // The 1e-3 tolerance allows float rounding in weighted sums such as the binomial kernel's
        // sixteenths.
        EXPECT_LE(proc::maxDifference(image, Image(40, 30, 1234.5f)), 1e-3);
    }
}

TEST(KernelFilters, MedianAndMorphologyMatchANaiveWindow) {
    struct Case {
        const char *label;
        int size;
        void (*filter)(Image &, int);
        float (*pick)(std::vector<float> &);
    };
    const Case cases[] = {
        {"median 3", 3, engine::medianFilter, middleValue},
        {"median 5", 5, engine::medianFilter, middleValue},
        {"median 7", 7, engine::medianFilter, middleValue},
        {"dilation 7", 7, engine::dilateFilter, [](std::vector<float> &w) { return *std::max_element(w.begin(), w.end()); }},
        {"erosion 5", 5, engine::erodeFilter, [](std::vector<float> &w) { return *std::min_element(w.begin(), w.end()); }},
    };
    // Odd sizes and strong noise: every window holds a different set of values.
    const Image noise = proc::noiseImage(37, 23, 500.0, 100.0, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Image image = noise;
        c.filter(image, c.size);
        // Exact equality: each output must be one of the window's own values, not a blend.
        EXPECT_EQ(proc::maxDifference(image, naiveWindowFilter(noise, c.size, c.pick)), 0.0);
    }
}

TEST(KernelFilters, ConvolutionKernelsHaveTheirWeights) {
    // The response to a single unit pixel is the kernel itself.
    struct Case {
        const char *label;
        std::function<void(Image &)> filter;
        float centre, side, corner;
    };
    const Case cases[] = {
        {"high pass: 4 neighbours", [](Image &i) { engine::highPass(i, false); }, 5.0f, -1.0f, 0.0f},
        {"high pass more: 8 neighbours", [](Image &i) { engine::highPass(i, true); }, 9.0f, -1.0f, -1.0f},
        {"low pass: binomial", [](Image &i) { engine::lowPass(i, false); }, 4 / 16.0f, 2 / 16.0f, 1 / 16.0f},
        {"low pass more: 3x3 mean", [](Image &i) { engine::lowPass(i, true); }, 1 / 9.0f, 1 / 9.0f, 1 / 9.0f},
        {"average 3", [](Image &i) { engine::averageFilter(i, 3); }, 1 / 9.0f, 1 / 9.0f, 1 / 9.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Zero image with one unit pixel at the centre: each output equals the kernel weight at
        // that offset, e.g. 5 at the centre and -1 at the sides for high pass. (4, 1) lies three
        // rows away, outside any 3x3 kernel.
        Image image(9, 9);
        image.at(4, 4) = 1.0f;
        c.filter(image);
        EXPECT_NEAR(image.at(4, 4), c.centre, 1e-6);
        for (const auto &[x, y] : {std::pair{3, 4}, {5, 4}, {4, 3}, {4, 5}})
            EXPECT_NEAR(image.at(x, y), c.side, 1e-6) << x << "," << y;
        for (const auto &[x, y] : {std::pair{3, 3}, {5, 3}, {3, 5}, {5, 5}})
            EXPECT_NEAR(image.at(x, y), c.corner, 1e-6) << x << "," << y;
        EXPECT_EQ(image.at(4, 1), 0.0f) << "nothing beyond the 3x3";
    }
}

TEST(KernelFilters, RepairsLoneOutliersButNotStarCores) {
    struct Case {
        const char *label;
        void (*repair)(Image &, double);
        float outlier; // added to one pixel
    };
    const Case cases[] = {
        {"hot pixel", engine::removeHotPixels, 2500.0f},
        {"dead pixel", engine::removeDeadPixels, -900.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Image image = proc::noiseImage(64, 64, 1000.0, 10.0);
        // A star whose core is as high as the hot pixel, but spread over several pixels.
        proc::addStar(image, 40.0, 40.0, 2500.0, 1.5);
        image.at(15, 20) += c.outlier;
        const Image before = image;
        c.repair(image, 50.0);
        // The sky is 1000 with noise 10, so 40 allows four standard deviations.
        EXPECT_NEAR(image.at(15, 20), 1000.0, 40.0) << "the outlier takes its neighbours' level";
        EXPECT_EQ(image.at(40, 40), before.at(40, 40)) << "the star's core is kept";
        int changed = 0;
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            changed += image.pixels[i] != before.pixels[i];
        // Only the spiked pixel may change. The star's pixels and the noisy sky must be left as
        // they were.
        EXPECT_EQ(changed, 1) << "the sky's noise is far inside 50 %";
    }
}

// A star's core must survive hot-pixel repair: stars of every usual width and brightness keep
// their peak within 1 %, on a bright and on a dark sky, centred on a pixel or between pixels.
TEST(KernelFilters, HotAndDeadPixelRepairKeepStarPeaks) {
    struct Sky { double level, noise; };
    // 2 skies x 2 thresholds x 2 repairs give 8 images. Each holds 16 pixel-centred stars at 20 +
    // 40 i and 16 off-centre ones 20 pixels right and down. The furthest, near (160.3, 159.8),
    // still fits in 180 x 180.
    const double fwhms[] = {1.8, 2.5, 3.0, 4.0};
    const double peaks[] = {100.0, 500.0, 3000.0, 20000.0};
    for (const Sky sky : {Sky{1000.0, 30.0}, Sky{100.0, 10.0}})
        for (const double threshold : {20.0, 50.0})
            for (const auto repair : {engine::removeHotPixels, engine::removeDeadPixels}) {
                Image image = proc::noiseImage(180, 180, sky.level, sky.noise);
                struct Star { int x, y; double fwhm, peak; };
                std::vector<Star> stars;
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) {
                        stars.push_back({20 + 40 * i, 20 + 40 * j, fwhms[i], peaks[j]});
                        // And one between pixels, whose brightest pixel holds less of its light.
                        proc::addStar(image, 40 + 40 * i + 0.3, 40 + 40 * j - 0.2, peaks[j], fwhms[i] / 2.3548);
                    }
                for (const Star &star : stars)
                    proc::addStar(image, star.x, star.y, star.peak, star.fwhm / 2.3548);
                const Image before = image;
                repair(image, threshold);
                for (const Star &star : stars) {
                    SCOPED_TRACE(testing::Message() << "sky " << sky.level << ", threshold " << threshold << ", FWHM "
                                                    << star.fwhm << ", peak " << star.peak);
                    // The peak is compared with its own value before repair, so sky noise does not
                    // count; the tolerance is 1 % of the star's peak.
                    EXPECT_NEAR(image.at(star.x, star.y), before.at(star.x, star.y), 0.01 * star.peak);
                    EXPECT_NEAR(image.at(star.x + 20, star.y + 20), before.at(star.x + 20, star.y + 20),
                                0.01 * star.peak) << "between pixels";
                }
            }
}

// Lone spikes are repaired wherever they lie: on the sky, and on a star's wing, where their
// neighbours slope and curve. They take the median of their 8 neighbours.
TEST(KernelFilters, HotAndDeadPixelsOnSkyAndOnAStarsWingAreRepaired) {
    // dx, dy are offsets from the star at (48, 48). Sky spikes lie 30 pixels away or more, and
    // wing spikes 3 to 5 pixels from the core, whose sigma is about 1.27.
    struct Spike { const char *label; void (*repair)(Image &, double); int dx, dy; float value; };
    const Spike spikes[] = {
        {"hot on the sky", engine::removeHotPixels, -30, 10, 1900.0f},
        {"dead on the sky", engine::removeDeadPixels, 25, -20, 300.0f},
        {"hot on the wing", engine::removeHotPixels, 3, 0, 5500.0f},
        {"dead on the wing", engine::removeDeadPixels, 0, 3, 0.0f},
        {"hot on the outer wing", engine::removeHotPixels, -4, -1, 2500.0f},
        {"dead on the outer wing", engine::removeDeadPixels, 1, 5, 400.0f},
    };
    for (const double threshold : {20.0, 50.0})
        for (const Spike &spike : spikes) {
            SCOPED_TRACE(testing::Message() << spike.label << ", threshold " << threshold);
            Image image = proc::noiseImage(96, 96, 1000.0, 20.0);
            proc::addStar(image, 48.0, 48.0, 5000.0, 3.0 / 2.3548);
            const int x = 48 + spike.dx, y = 48 + spike.dy;
            // The true value is kept before the spike overwrites it.
            const float truth = image.at(x, y);
            image.at(x, y) = spike.value;
            std::vector<float> neighbours;
            // The neighbours are read after the spike is set, leaving out the centre. After
            // sorting, the median of 8 is the mean of the 4th and 5th values, indices 3 and 4.
            for (int v = y - 1; v <= y + 1; ++v)
                for (int u = x - 1; u <= x + 1; ++u)
                    if (u != x || v != y)
                        neighbours.push_back(image.at(u, v));
            std::sort(neighbours.begin(), neighbours.end());
            const Image before = image;
            spike.repair(image, threshold);
            EXPECT_FLOAT_EQ(image.at(x, y), 0.5f * (neighbours[3] + neighbours[4]));
            // The repair must land within 30 % of the spike's distance from the true value.
            EXPECT_LT(std::abs(image.at(x, y) - truth), 0.3 * std::abs(spike.value - truth));
            int changed = 0;
            for (std::size_t i = 0; i < image.pixels.size(); ++i)
                changed += image.pixels[i] != before.pixels[i];
            EXPECT_EQ(changed, 1) << "nothing but the spike";
        }
}

TEST(KernelFilters, BlankPixelsStayBlankAndDoNotSpread) {
    Image blanked = proc::noiseImage(32, 32, 800.0, 20.0);
    // A 3x3 NaN block inside the image, and one NaN at the corner (0, 31) to test border windows.
    for (int y = 10; y < 13; ++y)
        for (int x = 10; x < 13; ++x)
            blanked.at(x, y) = std::numeric_limits<float>::quiet_NaN();
    blanked.at(0, 31) = std::numeric_limits<float>::quiet_NaN();
    for (const NamedFilter &filter : everyKernelFilter()) {
        SCOPED_TRACE(filter.label);
        Image image = blanked;
        filter.apply(image);
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            ASSERT_EQ(std::isnan(image.pixels[i]), std::isnan(blanked.pixels[i])) << "pixel " << i;
    }
}

TEST(KernelFilters, RejectsSizesAndThresholdsOutOfRange) {
    struct Case {
        const char *label;
        std::function<void(Image &)> call;
    };
    // An even median size, an average of 9, a dilation of 1, a negative threshold and a NaN
    // threshold must each give error 5.
    const Case cases[] = {
        {"median 4", [](Image &i) { engine::medianFilter(i, 4); }},
        {"average 9", [](Image &i) { engine::averageFilter(i, 9); }},
        {"dilation 1", [](Image &i) { engine::dilateFilter(i, 1); }},
        {"hot threshold -1", [](Image &i) { engine::removeHotPixels(i, -1.0); }},
        {"dead threshold NaN", [](Image &i) { engine::removeDeadPixels(i, std::nan("")); }},
    };
    const Image original = proc::noiseImage(16, 16, 100.0, 5.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Image image = original;
        EXPECT_EQ(proc::errorNumber([&] { c.call(image); }), 5);
        EXPECT_EQ(proc::maxDifference(image, original), 0.0);
    }
}
