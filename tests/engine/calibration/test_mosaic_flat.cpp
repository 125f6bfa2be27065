/*
 * Checks master flats from a one-shot-colour sensor, stored both top-down and bottom-up. When the
 * frames' headers declare an RGGB pattern, the flat must be normalised per 2 x 2 site, so that
 * calibrating a grey light keeps the light's colour ratios. Without a pattern, one common
 * normalisation is expected to shift those ratios. A flat with no signal at one site must make
 * calibration raise an error naming the problem.
 */
#include "CalibrationFixture.h"

#include "engine/core/AutomationError.h"
#include "engine/fits/BayerPattern.h"

#include <array>
#include <random>

using namespace calibrationtest;
using engine::Image;

namespace {

// Both sizes are even, so every 2 x 2 cell is complete.
constexpr int kWidth = 64, kHeight = 48;

/// A value for each pixel from its colour under RGGB: red, green or blue.
Image byColour(const std::array<double, 3> &levels, double vignetting, double noise, unsigned seed) {
    const auto pattern = *engine::BayerPattern::fromName("RGGB");
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, noise);
    return testfits::makeImage(kWidth, kHeight, [&](int x, int y) {
        // The vignette is centred on the frame. At the corner (0, 0), dx is about -0.98 and dy is
        // about -0.73, so with a vignetting of 0.25 the level falls to about 1 - 0.25 × 1.51 ≈
        // 0.62.
        const double dx = (x - 31.5) / 32.0, dy = (y - 23.5) / 32.0;
        const double v = 1.0 - vignetting * (dx * dx + dy * dy);
        // The base of 300 matches the constant bias frames the tests add, so a pixel's level above
        // the bias is its colour's level times the vignette, plus noise.
        return 300.0 + levels[static_cast<std::size_t>(pattern.colourAt(x, y))] * v + gauss(random);
    });
}

/// The median above `offset` of each site of the 2 x 2 cell, (0,0), (1,0), (0,1), (1,1).
std::array<double, 4> siteMedians(const Image &image, float offset) {
    std::array<std::vector<float>, 4> sites;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            sites[static_cast<std::size_t>((y & 1) * 2 + (x & 1))].push_back(image.at(x, y) - offset);
    std::array<double, 4> medians{};
    for (std::size_t s = 0; s < 4; ++s) {
        auto &v = sites[s];
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        // Each site has 32 × 24 = 768 values, so index 384 is the upper of the two middle ones,
        // not their mean.
        medians[s] = v[v.size() / 2];
    }
    return medians;
}

} // namespace

TEST_F(CalibrationTest, AMosaicFlatIsNormalisedPerSiteAndKeepsTheLightsColourBalance) {
    // The flat: red 0.6, green 1.0, blue 0.8 of full, and 25 % vignetting; the light a grey
    // sky under the same vignetting.
    struct Case {
        const char *label;
        std::vector<testfits::Card> cards;
        bool balanceKept;
    };
    const std::vector<Case> cases{
        {"RGGB", {{"BAYERPAT", "'RGGB'"}}, true},
        {"RGGB stored bottom-up", {{"BAYERPAT", "'RGGB'"}, {"ROWORDER", "'BOTTOM-UP'"}}, true},
        {"monochrome: one mean, as before", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        app_->CalClear();
        app_->CalAddBias(write("bias.fit", Image(kWidth, kHeight, 300.0f), c.cards));
        for (unsigned i = 0; i < 3; ++i)
            app_->CalAddFlat(write("flat" + std::to_string(i) + ".fit",
                                   byColour({0.6 * 30000, 30000, 0.8 * 30000}, 0.25, 40.0, 10 + i), c.cards));
        app_->CalSet();
        const Image light = byColour({2000, 2000, 2000}, 0.25, 8.0, 1);
        const auto before = siteMedians(light, 300.0f); // above the bias
        const auto after = siteMedians(calibrate(write("light.fit", light, c.cards))->imageArray(), 0.0f);
        for (std::size_t site = 1; site < 4; ++site) {
            // A value of 1 means the calibration left each site's ratio to site 0 unchanged. Under
            // one common normalisation, green against red becomes 0.6 and blue against red becomes
            // 0.75. Both miss 1 by more than 0.1.
            const double kept = (after[site] / after[0]) / (before[site] / before[0]);
            if (c.balanceKept)
                EXPECT_NEAR(kept, 1.0, 0.005) << "site " << site;
            else
                EXPECT_GT(std::abs(kept - 1.0), 0.1) << "site " << site;
        }
        const auto master = app_->CalMasterFlat();
        EXPECT_EQ(engine::bayerPatternOf(master->header(), kHeight).has_value(), c.balanceKept)
            << "the master flat keeps the pattern";
    }
}

TEST_F(CalibrationTest, AMosaicFlatWithoutSignalAtOneSiteRaisesNamingTheSite) {
    const std::vector<testfits::Card> cards{{"BAYERPAT", "'RGGB'"}};
    app_->CalAddBias(write("bias.fit", Image(kWidth, kHeight, 300.0f), cards));
    // The flat's red level is 0, and it has no vignetting or noise, so the red site sits exactly
    // at the bias. Its median above the bias is therefore 0.
    app_->CalAddFlat(write("flat.fit", byColour({0.0, 30000, 24000}, 0.0, 0.0, 2), cards));
    // CalSet is expected to succeed here. The error is only expected once a light is calibrated.
    app_->CalSet();
    try {
        calibrate(write("light.fit", byColour({1500, 2000, 1200}, 0.0, 0.0, 1), cards));
        FAIL() << "calibrated with a flat holding no red";
    } catch (const engine::AutomationError &error) {
        EXPECT_EQ(error.number(), 65535);
        EXPECT_NE(error.description().find("median of a site of the Bayer cell is not positive"), std::string::npos)
            << error.description();
    }
}
