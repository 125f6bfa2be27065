// The bench runner's synthetic colour night: raw mosaics whose headers say their pattern and
// row order, and whose pixels carry their own site's colour of the sky they were made from.

#include "TemporaryFolder.h"

#include "bench/ColourSky.h"
#include "bench/SyntheticNight.h"

#include "engine/core/PixelStatistics.h"
#include "engine/fits/FitsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using engine::Image;

constexpr int width = 256, height = 192;

struct NightCase {
    const char *pattern;
    bool bottomUp;
};

/// The colour (0 red, 1 green, 2 blue) that stored pixel (x, y) sees: the pattern is given
/// from the sensor's top row, which a bottom-up frame stores last.
int siteColour(const NightCase &night, int x, int y) {
    const int sensorRow = night.bottomUp ? height - 1 - y : y;
    const char letter = night.pattern[(sensorRow % 2) * 2 + x % 2];
    return letter == 'R' ? 0 : letter == 'G' ? 1 : 2;
}

std::string text(const engine::FitsHeader &header, const char *keyword) {
    const engine::FitsValue value = header.get(keyword);
    const auto *string = std::get_if<std::string>(&value);
    return string ? *string : std::string("(not a text)");
}

double number(const engine::FitsHeader &header, const char *keyword) {
    const engine::FitsValue value = header.get(keyword);
    const auto *n = std::get_if<double>(&value);
    return n ? *n : NAN;
}

/// The median of the pixels of one colour within [x0, x1) x [y0, y1), minus the bias frame's.
double siteLevel(const NightCase &night, const Image &frame, const Image &bias, int colour, int x0, int y0, int x1,
                 int y1) {
    std::vector<float> values;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (siteColour(night, x, y) == colour)
                values.push_back(frame.at(x, y) - bias.at(x, y));
    return engine::medianInPlace(values.data(), values.size());
}

/// A star's flux in one colour from that colour's pixels alone: the sum over a disc above
/// the local sky, divided by the share of the star's 1.6-pixel Gaussian those pixels hold.
double starFlux(const NightCase &night, const Image &light, const bench::ColourStar &star, int colour) {
    std::vector<float> sky;
    double sum = 0.0, share = 0.0;
    for (int y = static_cast<int>(star.y) - 12; y <= static_cast<int>(star.y) + 12; ++y)
        for (int x = static_cast<int>(star.x) - 12; x <= static_cast<int>(star.x) + 12; ++x) {
            if (siteColour(night, x, y) != colour)
                continue;
            const double r2 = (x - star.x) * (x - star.x) + (y - star.y) * (y - star.y);
            if (r2 >= 9.0 * 9.0 && r2 < 12.0 * 12.0)
                sky.push_back(light.at(x, y));
            if (r2 < 6.0 * 6.0) {
                sum += light.at(x, y);
                share += std::exp(-r2 / (2.0 * 1.6 * 1.6)) / (2.0 * M_PI * 1.6 * 1.6);
            }
        }
    const double background = engine::medianInPlace(sky.data(), sky.size());
    double pixels = 0.0;
    for (int y = static_cast<int>(star.y) - 6; y <= static_cast<int>(star.y) + 6; ++y)
        for (int x = static_cast<int>(star.x) - 6; x <= static_cast<int>(star.x) + 6; ++x)
            if (siteColour(night, x, y) == colour && (x - star.x) * (x - star.x) + (y - star.y) * (y - star.y) < 36.0)
                pixels += 1.0;
    return (sum - pixels * background) / share;
}

class ColourNightWriter : public ::testing::TestWithParam<NightCase> {};

TEST_P(ColourNightWriter, HeadersSayThePatternAndPixelsCarryTheirSitesColour) {
    const NightCase night = GetParam();
    TemporaryFolder folder;
    bench::NightPlan plan;
    plan.width = width;
    plan.height = height;
    plan.frames = 1;
    plan.lights = 1;
    plan.colour = engine::BayerPattern::fromName(night.pattern);
    plan.bottomUp = night.bottomUp;
    const bench::NightFiles files = bench::writeSyntheticNight(folder.path().string(), plan);

    for (const auto &path : {files.bias[0], files.dark[0], files.flat[0], files.light[0]}) {
        const engine::FitsHeader header = engine::FitsImageReader(path).header();
        EXPECT_EQ(text(header, "BAYERPAT"), night.pattern) << path;
        EXPECT_EQ(number(header, "XBAYROFF"), 0.0) << path;
        EXPECT_EQ(number(header, "YBAYROFF"), 0.0) << path;
        EXPECT_EQ(text(header, "ROWORDER"), night.bottomUp ? "BOTTOM-UP" : "TOP-DOWN") << path;
    }

    // The flat panel's colour shows in each site's level, the same at every site of a colour.
    const Image bias = engine::FitsImageReader(files.bias[0]).readImage();
    const Image flat = engine::FitsImageReader(files.flat[0]).readImage();
    const int x0 = width / 2 - 16, y0 = height / 2 - 16, x1 = x0 + 32, y1 = y0 + 32;
    const double green = siteLevel(night, flat, bias, 1, x0, y0, x1, y1);
    EXPECT_NEAR(siteLevel(night, flat, bias, 0, x0, y0, x1, y1) / green, bench::flatLampColour[0], 0.01);
    EXPECT_NEAR(siteLevel(night, flat, bias, 2, x0, y0, x1, y1) / green, bench::flatLampColour[2], 0.01);

    // The first light sees the sky as it is: its brightest star well inside the frame has the
    // truth's colour in the pixels of each colour.
    const bench::ColourTruth truth = bench::readColourTruth((folder.path() / "colour_truth.csv").string());
    std::vector<bench::ColourStar> inside;
    std::copy_if(truth.stars.begin(), truth.stars.end(), std::back_inserter(inside), [](const bench::ColourStar &s) {
        return s.x > 16 && s.y > 16 && s.x < width - 16 && s.y < height - 16;
    });
    ASSERT_FALSE(inside.empty());
    const bench::ColourStar star = *std::max_element(
        inside.begin(), inside.end(), [](const auto &a, const auto &b) { return a.flux < b.flux; });
    ASSERT_GT(star.flux, 20000.0) << "too faint a star to measure its colour";
    const Image light = engine::FitsImageReader(files.light[0]).readImage();
    const double g = starFlux(night, light, star, 1);
    EXPECT_NEAR(starFlux(night, light, star, 0) / g, star.red, 0.05 * star.red);
    EXPECT_NEAR(starFlux(night, light, star, 2) / g, star.blue, 0.05 * star.blue);
}

INSTANTIATE_TEST_SUITE_P(PatternsAndRowOrders, ColourNightWriter,
                         ::testing::Values(NightCase{"RGGB", false}, NightCase{"RGGB", true},
                                           NightCase{"BGGR", false}, NightCase{"BGGR", true},
                                           NightCase{"GRBG", false}, NightCase{"GRBG", true},
                                           NightCase{"GBRG", false}, NightCase{"GBRG", true}),
                         [](const auto &info) {
                             return std::string(info.param.pattern) + (info.param.bottomUp ? "BottomUp" : "TopDown");
                         });

TEST(ColourNightWriter, MonochromeNightHasNoPatternAndNoTruth) {
    TemporaryFolder folder;
    bench::NightPlan plan;
    plan.width = 64;
    plan.height = 48;
    plan.frames = 1;
    plan.lights = 1;
    const bench::NightFiles files = bench::writeSyntheticNight(folder.path().string(), plan);
    const engine::FitsHeader header = engine::FitsImageReader(files.light[0]).header();
    for (const char *keyword : {"BAYERPAT", "XBAYROFF", "YBAYROFF", "ROWORDER"})
        EXPECT_TRUE(engine::isEmpty(header.get(keyword))) << keyword;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "colour_truth.csv"));
}

TEST(ColourTruthFile, ReadsBackWhatWasWrittenAndNamesAMalformedFile) {
    TemporaryFolder folder;
    const bench::ColourTruth truth{{{10.5, 20.25, 1234.5, 1.5, 0.625}}, {100.0, 80.0, 30.0, 400.0, 1.9, 0.7}};
    bench::writeColourTruth(folder.file("truth.csv"), truth);
    const bench::ColourTruth back = bench::readColourTruth(folder.file("truth.csv"));
    ASSERT_EQ(back.stars.size(), 1u);
    EXPECT_DOUBLE_EQ(back.stars[0].red, 1.5);
    EXPECT_DOUBLE_EQ(back.stars[0].y, 20.25);
    EXPECT_DOUBLE_EQ(back.nebula.sigma, 30.0);
    EXPECT_DOUBLE_EQ(back.nebula.blue, 0.7);

    std::FILE *bad = std::fopen(folder.file("bad.csv").c_str(), "w");
    std::fputs("kind,x,y,flux_or_sigma,level,red,blue\nstar,1,two,3,,1,1\n", bad);
    std::fclose(bad);
    try {
        bench::readColourTruth(folder.file("bad.csv"));
        FAIL() << "a malformed truth file was read";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("bad.csv"), std::string::npos) << error.what();
    }
}

} // namespace
