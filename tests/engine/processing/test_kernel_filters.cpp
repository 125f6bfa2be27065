#include "ProcessingFixtures.h"

#include "engine/processing/KernelFilters.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using engine::Image;

namespace {

struct NamedFilter {
    const char *label;
    std::function<void(Image &)> apply;
};

const std::vector<NamedFilter> &everyKernelFilter() {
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
        EXPECT_NEAR(image.at(15, 20), 1000.0, 40.0) << "the outlier takes its neighbours' level";
        EXPECT_EQ(image.at(40, 40), before.at(40, 40)) << "the star's core is kept";
        int changed = 0;
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            changed += image.pixels[i] != before.pixels[i];
        EXPECT_EQ(changed, 1) << "the sky's noise is far inside 50 %";
    }
}

TEST(KernelFilters, BlankPixelsStayBlankAndDoNotSpread) {
    Image blanked = proc::noiseImage(32, 32, 800.0, 20.0);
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
