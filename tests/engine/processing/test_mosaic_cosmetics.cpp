/*
 * Tests that cosmetic repairs called through `Document` treat a Bayer mosaic one colour at a time.
 * Spoiled pixels must return to their own colour's level with no good pixel changed. Star cores of
 * every colour must survive hot and dead pixel repair, and the median must keep each colour's
 * level. A frame whose BAYERPAT is 'MONO' must match the plain whole-image filters bit for bit;
 * that test pairs KernelFilter type 5 with removeHotPixels, 4 with removeDeadPixels and 7 with
 * medianFilter. The fixture points the application's MapFolder at a temporary folder, where the
 * tests write .map files of "x y" lines.
 */
#include "ColourStarField.h"
#include "ProcessingFixtures.h"
#include "TemporaryFolder.h"

#include "engine/automation/Application.h"
#include "engine/fits/BayerPattern.h"
#include "engine/processing/BadPixelMap.h"
#include "engine/processing/KernelFilters.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <random>

using engine::Document;
using engine::FitsHeader;
using engine::Image;

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr float kNoise = 20.0f;
// The levels lie thousands apart, so any mixing of colours moves a pixel far beyond the 3 * kNoise
// = 60 tolerance.
const std::array<float, 3> kLevels{3000.0f, 6000.0f, 1500.0f}; // red, green, blue

FitsHeader headerOf(const std::vector<std::string> &cards) {
    FitsHeader header;
    for (const auto &card : cards)
        header.appendCard(card);
    return header;
}

/// Raw mosaics of a sky of a strong colour, under these header keys.
const std::vector<std::vector<std::string>> &mosaicHeaders() {
    static const std::vector<std::vector<std::string>> headers{
        {"BAYERPAT= 'RGGB'"}, {"BAYERPAT= 'GBRG'", "ROWORDER= 'BOTTOM-UP'"}};
    return headers;
}

float levelAt(const engine::BayerPattern &pattern, int x, int y) {
    return kLevels[static_cast<std::size_t>(pattern.colourAt(x, y))];
}

Image colourSky(const engine::BayerPattern &pattern) {
    // A fixed seed makes every test build the same sky.
    std::mt19937 random(4);
    std::normal_distribution<float> noise(0.0f, kNoise);
    Image sky(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            sky.at(x, y) = levelAt(pattern, x, y) + noise(random);
    return sky;
}

/// One pixel of each site of the cell: (x, y), (x+1, y), (x, y+1), (x+1, y+1) spread apart.
std::vector<engine::PixelPosition> oneOfEachSite(int x, int y) {
    // An offset of 11 is odd, so it flips the parity of x or y: from (10, 10) the four pixels fall
    // on all four sites of the 2x2 cell.
    return {{x, y}, {x + 11, y}, {x, y + 11}, {x + 11, y + 11}};
}

class MosaicCosmetics : public ::testing::Test {
protected:
    // The tests write Mosaic.map and Mono.map into this folder and pass RemoveBadPixels only the
    // names "Mosaic" and "Mono".
    MosaicCosmetics() { application->MapFolder = folder.path().string() + "/"; }

    std::shared_ptr<Document> documentWith(const Image &image, const FitsHeader &header) {
        auto document = application->newDocument();
        document->assign(image, header);
        return document;
    }

    TemporaryFolder folder;
    std::shared_ptr<engine::Application> application = std::make_shared<engine::Application>();
};

struct Repair {
    const char *label;
    std::function<float(float level)> spoil; // the bad value of a pixel at that level
    std::function<void(Document &)> call;
};

} // namespace

TEST_F(MosaicCosmetics, SpikesAndMappedPixelsTakeTheirOwnColoursLevelAndNothingElseChanges) {
    // A 2 x 2 cluster in the map as well: each of its pixels has only good neighbours of its
    // own colour at distance 2.
    std::vector<engine::PixelPosition> mapped = oneOfEachSite(10, 10);
    for (const engine::PixelPosition p : std::vector<engine::PixelPosition>{{40, 20}, {41, 20}, {40, 21}, {41, 21}})
        mapped.push_back(p);
    {
        // The block closes the stream, so the map is written out before any repair reads it.
        std::ofstream map(folder.file("Mosaic.map"));
        for (const engine::PixelPosition p : mapped)
            map << p.x << ' ' << p.y << '\n';
    }
    // Hot pixels get level + 2500, dead ones 0.3 * level, and mapped ones 60000 whatever their
    // colour. Hot and dead pixels use different sites, (10, 10) and (30, 20).
    const std::vector<std::pair<Repair, std::vector<engine::PixelPosition>>> repairs{
        {{"hot pixels", [](float level) { return level + 2500.0f; }, [](Document &d) { d.KernelFilter(5, 20); }},
         oneOfEachSite(10, 10)},
        {{"dead pixels", [](float level) { return 0.3f * level; }, [](Document &d) { d.KernelFilter(4, 20); }},
         oneOfEachSite(30, 20)},
        {{"bad-pixel map", [](float) { return 60000.0f; }, [](Document &d) { d.RemoveBadPixels("Mosaic", 1); }},
         mapped},
    };
    for (const auto &cards : mosaicHeaders())
        for (const auto &[repair, spoiled] : repairs) {
            SCOPED_TRACE(cards.front() + " " + repair.label);
            const FitsHeader header = headerOf(cards);
            const auto pattern = *engine::bayerPatternOf(header, kHeight);
            Image sky = colourSky(pattern);
            std::vector<unsigned char> isSpoiled(sky.pixels.size(), 0);
            for (const engine::PixelPosition p : spoiled) {
                sky.at(p.x, p.y) = repair.spoil(levelAt(pattern, p.x, p.y));
                // Marks index y * kWidth + x, so the count below includes only good pixels, and
                // any change to one fails the test.
                isSpoiled[static_cast<std::size_t>(p.y) * kWidth + p.x] = 1;
            }
            const auto document = documentWith(sky, header);
            repair.call(*document);
            const Image &result = document->imageArray();
            for (const engine::PixelPosition p : spoiled)
                EXPECT_NEAR(result.at(p.x, p.y), levelAt(pattern, p.x, p.y), 3 * kNoise) << p.x << " " << p.y;
            long changed = 0;
            for (std::size_t i = 0; i < sky.pixels.size(); ++i)
                changed += !isSpoiled[i] && result.pixels[i] != sky.pixels[i];
            EXPECT_EQ(changed, 0) << "good pixels changed";
        }
}

TEST_F(MosaicCosmetics, StarsOfEveryColourKeepTheirCores) {
    // Compared across colours, a red star's red pixels stand above their green and blue
    // neighbours like hot pixels; within its colour a star's core is a star's core.
    const int width = 200, height = 168;
    const auto truth = colour::truthOf(width, height, colour::starsFor(width, height));
    for (const auto &name : colour::everyPattern())
        for (const int type : {4, 5}) {
            SCOPED_TRACE(name + " KernelFilter " + std::to_string(type));
            // Every pattern's mosaic of the same star field must come back unchanged after type 4
            // and type 5 at threshold 20.
            const Image mosaic = colour::mosaicOf(truth, colour::pattern(name), 4.0);
            const auto document = documentWith(mosaic, headerOf({"BAYERPAT= '" + name + "'"}));
            document->KernelFilter(type, 20);
            EXPECT_EQ(document->imageArray().pixels, mosaic.pixels);
        }
}

TEST_F(MosaicCosmetics, TheKernelMedianKeepsEachColoursLevel) {
    for (const auto &cards : mosaicHeaders())
        for (const int size : {3, 5, 7}) {
            SCOPED_TRACE(cards.front() + " median " + std::to_string(size));
            const FitsHeader header = headerOf(cards);
            const auto pattern = *engine::bayerPatternOf(header, kHeight);
            const auto document = documentWith(colourSky(pattern), header);
            // `off` counts pixels more than 3 * kNoise from their own colour's level, which is
            // what a window mixing colours would produce.
            document->KernelFilter(7, size);
            long off = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    off += std::abs(document->imageArray().at(x, y) - levelAt(pattern, x, y)) > 3 * kNoise;
            EXPECT_EQ(off, 0) << "pixels away from their colour's level";
        }
}

TEST_F(MosaicCosmetics, AFrameWithoutAPatternIsFilteredAsAWhole) {
    // Bit-identical to the plain filters on the whole image, as before colour cameras.
    const std::vector<std::pair<const char *, std::function<void(Document &)>>> members{
        {"hot", [](Document &d) { d.KernelFilter(5, 20); }},
        {"dead", [](Document &d) { d.KernelFilter(4, 20); }},
        {"median", [](Document &d) { d.KernelFilter(7, 5); }},
        {"map", [](Document &d) { d.RemoveBadPixels("Mono", 1); }},
    };
    const std::vector<std::function<void(Image &)>> plain{
        [](Image &i) { engine::removeHotPixels(i, 20); },
        [](Image &i) { engine::removeDeadPixels(i, 20); },
        [](Image &i) { engine::medianFilter(i, 5); },
        [](Image &i) { engine::repairBadPixels(i, oneOfEachSite(10, 10)); },
    };
    {
        std::ofstream map(folder.file("Mono.map"));
        for (const engine::PixelPosition p : oneOfEachSite(10, 10))
            map << p.x << ' ' << p.y << '\n';
    }
    // The sky keeps RGGB colour levels but the header says MONO, so only whole-image filtering can
    // match the plain filters exactly.
    Image sky = colourSky(*engine::BayerPattern::fromName("RGGB"));
    // A bright and a dark spike give the hot and dead repairs something to change.
    sky.at(30, 30) = 20000.0f;
    sky.at(33, 30) = 0.0f;
    // `members` and `plain` are paired by index, so their orders must stay the same.
    for (std::size_t m = 0; m < members.size(); ++m) {
        SCOPED_TRACE(members[m].first);
        const auto document = documentWith(sky, headerOf({"BAYERPAT= 'MONO'"}));
        members[m].second(*document);
        Image expected = sky;
        plain[m](expected);
        EXPECT_EQ(document->imageArray().pixels, expected.pixels);
    }
}
