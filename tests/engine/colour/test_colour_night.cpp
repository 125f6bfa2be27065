#include "ColourNight.h"
#include "TemporaryFolder.h"

#include "engine/automation/Application.h"
#include "engine/processing/Debayer.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

using engine::BayerPattern;
using engine::Image;

namespace {

/// The sky seen by each frame: the reference, then frames shifted and turned a little.
std::vector<engine::AffineTransform> frameTransforms() {
    return {starfield::similarity(colournight::width, colournight::height, 0.0, 1.0, false, 0.0, 0.0),
            starfield::similarity(colournight::width, colournight::height, 0.0, 1.0, false, 2.4, -1.7),
            starfield::similarity(colournight::width, colournight::height, 0.4, 1.0, false, -3.1, 2.2),
            starfield::similarity(colournight::width, colournight::height, -0.3, 1.0, false, 1.3, 3.6)};
}

/// How a night is taken and reduced.
struct Night {
    std::string pattern;       // as the capture program names it, from the sensor's top row
    bool bottomUp = false;     // rows stored from the bottom
    std::array<double, 3> flatLevels = colournight::colouredFlat;
    bool debayerEachLight = true; // else the combine debayers the calibrated mosaics
    engine::DebayerMethod method = engine::DebayerMethod::Bilinear;
};

/// Writes the night's bias, flat and lights, calibrates the lights with the engine's masters,
/// debayers them and averages them aligned by star matching: the stack.
std::shared_ptr<engine::Document> stackOf(const Night &night) {
    TemporaryFolder folder;
    const BayerPattern sensor = *BayerPattern::fromName(night.pattern);
    const std::vector<testfits::Card> cards{{"BAYERPAT", "'" + night.pattern + "'"},
                                            {"ROWORDER", night.bottomUp ? "'BOTTOM-UP'" : "'TOP-DOWN'"}};
    const auto stored = [&](const Image &image) { return night.bottomUp ? colournight::bottomUp(image) : image; };
    testfits::writeFits(folder.file("bias.fit"), stored(colournight::rawBias()), -32, cards);
    testfits::writeFits(folder.file("flat.fit"), stored(colournight::rawFlat(sensor, night.flatLevels)), -32, cards);
    const auto application = std::make_shared<engine::Application>();
    EXPECT_TRUE(application->CalAddBias(folder.file("bias.fit")));
    EXPECT_TRUE(application->CalAddFlat(folder.file("flat.fit")));
    application->CalSet();

    const auto transforms = frameTransforms();
    std::vector<std::shared_ptr<engine::Document>> lights;
    for (std::size_t i = 0; i < transforms.size(); ++i) {
        const std::string path = folder.file("light_" + std::to_string(i) + ".fit");
        const Image raw = colournight::rawLight(colournight::scene(transforms[i]), sensor, 10 + static_cast<unsigned>(i));
        testfits::writeFits(path, stored(raw), -32, cards);
        const auto light = application->newDocument();
        light->OpenFile(path);
        light->Calibrate();
        if (night.debayerEachLight)
            light->Debayer(static_cast<int>(night.method));
        lights.push_back(light);
    }
    const auto stack = application->newDocument();
    stack->CombineImages(1, false, 1, false);
    EXPECT_TRUE(stack->leftOutFrames().empty());
    return stack;
}

/// A stack's red and blue against its green: the stars' fluxes summed.
std::array<double, 2> colourBalance(const engine::Document &stack, bool bottomUp) {
    std::array<double, 3> sums{};
    for (const colournight::ColourStar &star : colournight::stars())
        for (int c = 0; c < 3; ++c)
            sums[static_cast<std::size_t>(c)] += colournight::starFlux(
                stack.plane(c), star.x, bottomUp ? colournight::height - 1 - star.y : star.y);
    return {sums[0] / sums[1], sums[2] / sums[1]};
}

} // namespace

// Four frames of a colour sky, shifted and turned, in each Bayer pattern and both row orders:
// calibrated by the engine (bias, and a flat of other levels per colour), debayered, aligned
// and averaged, every star keeps its colour (R/G and B/G within 1 % of the same measure on
// the full-colour truth), and so does the nebula; a red-blue swap would be off by far more.
TEST(ColourNight, StarsAndNebulaKeepTheirColoursInEveryPatternAndRowOrder) {
    const colournight::Planes truth = colournight::scene(frameTransforms().front());
    const auto stars = colournight::stars();
    for (const std::string pattern : {"RGGB", "BGGR", "GRBG", "GBRG"})
        for (const bool bottomUp : {false, true}) {
            SCOPED_TRACE(pattern + (bottomUp ? " BOTTOM-UP" : " TOP-DOWN"));
            Night night;
            night.pattern = pattern;
            night.bottomUp = bottomUp;
            const auto stack = stackOf(night);
            ASSERT_EQ(stack->planeCount(), 3);
            const auto storedY = [&](double y) { return bottomUp ? colournight::height - 1 - y : y; };

            for (std::size_t s = 0; s < stars.size(); ++s) {
                SCOPED_TRACE("star " + std::to_string(s));
                const double x = stars[s].x, y = stars[s].y;
                const double green = colournight::starFlux(stack->plane(1), x, storedY(y));
                const double truthGreen = colournight::starFlux(truth[1], x, y);
                for (const int c : {0, 2}) {
                    const double expected = colournight::starFlux(truth[static_cast<std::size_t>(c)], x, y) / truthGreen;
                    EXPECT_NEAR(colournight::starFlux(stack->plane(c), x, storedY(y)) / green, expected, 0.01 * expected)
                        << (c == 0 ? "R/G" : "B/G");
                }
            }
            // The nebula's colour, away from the stars.
            std::array<double, 3> nebula{}, truthNebula{};
            for (int y = 50; y <= 54; ++y)
                for (int x = 64; x <= 68; ++x)
                    for (std::size_t c = 0; c < 3; ++c) {
                        nebula[c] += stack->plane(static_cast<int>(c)).at(x, static_cast<int>(storedY(y)));
                        truthNebula[c] += truth[c].at(x, y);
                    }
            for (const std::size_t c : {0u, 2u}) {
                const double expected = truthNebula[c] / truthNebula[1];
                EXPECT_NEAR(nebula[c] / nebula[1], expected, 0.01 * expected) << "nebula, colour " << c;
            }
        }
}

// The flat records the panel's colour as well as the vignetting: normalised per colour, it
// takes out the vignetting and leaves the stack's colour balance as a grey flat leaves it.
// Here the combine debayers the calibrated mosaics itself.
TEST(ColourNight, AFlatOfOtherLevelsPerColourKeepsTheColourBalance) {
    for (const bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "BOTTOM-UP" : "TOP-DOWN");
        Night night;
        night.pattern = "GBRG";
        night.bottomUp = bottomUp;
        night.debayerEachLight = false;
        night.flatLevels = colournight::greyFlat;
        const auto grey = colourBalance(*stackOf(night), bottomUp);
        night.flatLevels = colournight::colouredFlat;
        const auto coloured = colourBalance(*stackOf(night), bottomUp);
        EXPECT_NEAR(coloured[0], grey[0], 0.005 * grey[0]) << "R/G";
        EXPECT_NEAR(coloured[1], grey[1], 0.005 * grey[1]) << "B/G";
    }
}

