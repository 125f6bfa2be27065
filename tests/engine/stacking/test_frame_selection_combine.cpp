/*
 * Runs whole combines through a Document: CombineFiles and CombineImages, with frame rules or FWHM
 * weights set on the document first. The fixture writes synthetic FITS frames into a temporary
 * folder, and each test takes a fresh document from the shared Application. Results are checked
 * through NCOMBINE, the HISTORY cards, the frame table the combine leaves on the document, and the
 * AutomationError thrown when the rules leave too few frames.
 */
#include "SeeingNight.h"
#include "TemporaryFolder.h"

#include "engine/automation/Application.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/core/PixelStatistics.h"
#include "engine/registration/FrameMeasures.h"
#include "engine/stacking/ImageStack.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

namespace {

constexpr int kSide = 200;

class FrameSelectionCombine : public ::testing::Test {
protected:
    /// Five good frames and a defocused one (the fourth), as light1.fit ... light6.fit.
    void writeNight() {
        // Every frame shows the same stars, so matching and stacking can line them up.
        const auto stars = seeing::field(80, kSide, kSide, 25, 3000, 31);
        for (int i = 0; i < 6; ++i) {
            seeing::Conditions c;
            // FWHM 2.8, 2.9, 3.0, 7.0, 3.2, 3.3: the median is 3.1, so 1.5 x 3.1 = 4.65 catches
            // only the 7 px frame.
            c.fwhm = i == 3 ? 7.0 : 2.8 + 0.1 * i;
            c.seed = 40 + i;
            // Each frame gets an EXPTIME card of 60.
            testfits::writeFits(path(i), seeing::frame(kSide, kSide, stars, c), -32, {{"EXPTIME", "60"}});
        }
    }
    std::string path(int i) const { return folder.file("light" + std::to_string(i + 1) + ".fit"); }
    // Collects HISTORY card texts. The rfind at position 0 is a starts-with test, and substr(8)
    // drops the "HISTORY " prefix.
    std::vector<std::string> history(const engine::Document &document) const {
        std::vector<std::string> cards;
        for (const std::string &card : document.header().cards())
            if (card.rfind("HISTORY ", 0) == 0)
                cards.push_back(card.substr(8));
        return cards;
    }

    TemporaryFolder folder;
    std::shared_ptr<engine::Application> application = std::make_shared<engine::Application>();
};

// True when any card holds text as a substring.
bool holds(const std::vector<std::string> &cards, const std::string &text) {
    for (const std::string &card : cards)
        if (card.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST_F(FrameSelectionCombine, CombineFilesLeavesOutTheFrameARuleNamesAndKeepsItsTable) {
    writeNight();
    const auto document = application->newDocument();
    document->CombineFrameRules.fwhmAboveMedian = 1.5;
    document->CombineFiles(folder.file("*.fit"), 2, true, 1, true);
    // Only the five frames the rule kept are counted.
    EXPECT_EQ(std::get<double>(document->GetFITSKey("NCOMBINE")), 5.0);
    const auto cards = history(*document);
    EXPECT_TRUE(holds(cards, "Combined 5 of 6 frames")) << cards.front();
    EXPECT_TRUE(holds(cards, "Frame selection: FWHM > 1.5 x median; left out 1 frame(s)"));
    // Only the first 40 characters of the path are sought, so a card holding a shortened path
    // still matches.
    EXPECT_TRUE(holds(cards, "Left out " + path(3).substr(0, 40)));
    const std::vector<engine::FrameRow> &table = document->frameTable();
    ASSERT_EQ(table.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].file, path(i));
        EXPECT_EQ(table[i].used, i != 3);
        // Every frame, the left-out one too, was measured and found stars.
        EXPECT_GT(table[i].stars, 20);
    }
    EXPECT_NE(table[3].reason.find("px above 1.5 x the night's median"), std::string::npos) << table[3].reason;
    EXPECT_NEAR(table[3].fwhm, 7.0, 0.2);
    // With these combine arguments the table carries no matched-star counts.
    EXPECT_FALSE(table[1].matched.has_value()) << "no star matching, no matched stars";
}

TEST_F(FrameSelectionCombine, WithoutRulesTheStackIsWhatItWasAndEveryFrameIsUsed) {
    writeNight();
    const auto document = application->newDocument();
    document->CombineFiles(folder.file("*.fit"), 1, true, 1, true);
    // The same combine done directly by stackFiles, with no document and no rules.
    const engine::StackResult plain = engine::stackFiles(folder.file("*.fit"), 1, true, 1);
    EXPECT_EQ(document->imageArray().pixels.size(), plain.image.pixels.size());
    EXPECT_TRUE(std::equal(plain.image.pixels.begin(), plain.image.pixels.end(),
                           document->imageArray().pixels.begin(),
                           [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }));
    // Identical headers: with no rule, no frame-selection HISTORY card is added.
    EXPECT_EQ(document->header().cards(), plain.header.cards());
    for (const engine::FrameRow &row : document->frameTable())
        EXPECT_TRUE(row.used) << row.file;
    EXPECT_FALSE(document->frameTable()[0].matched.has_value()) << "the reference is matched with nothing";
    // Frames after the reference carry how many stars were matched to it.
    EXPECT_GT(document->frameTable()[1].matched.value_or(0), 20);
}

TEST_F(FrameSelectionCombine, CombineImagesNamesEachFrameByItsFile) {
    writeNight();
    std::vector<std::shared_ptr<engine::Document>> opened;
    for (int i = 0; i < 3; ++i) {
        opened.push_back(application->newDocument());
        opened.back()->OpenFile(path(i));
    }
    const auto document = application->newDocument();
    document->CombineImages(2, true, 1, true);
    ASSERT_EQ(document->frameTable().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(document->frameTable()[i].file, path(i));
    document->OpenFile(path(0));
    // Opening a file into the document empties the table a combine left there.
    EXPECT_TRUE(document->frameTable().empty()) << "a document opened from a file is no combine";
}

TEST_F(FrameSelectionCombine, RulesThatLeaveFewerThanTwoFramesFailTheCombineNamingThem) {
    writeNight();
    const auto document = application->newDocument();
    // 10 % of six frames rounds up to one, too few to combine.
    document->CombineFrameRules.keepBestPercent = 10; // one frame of six
    try {
        document->CombineFiles(folder.file("*.fit"), 2, true, 1, true);
        ADD_FAILURE() << "combined";
    } catch (const engine::AutomationError &error) {
        // The error number is NoAlignment, and the description names the reason each frame was
        // left out.
        EXPECT_EQ(error.number(), engine::err::NoAlignment);
        EXPECT_NE(error.description().find("Frame selection left fewer than two frames"), std::string::npos);
        EXPECT_NE(error.description().find("not among the best 10 %"), std::string::npos) << error.description();
    }
}

namespace {

/// The median signal-to-noise of the stars of a stack: each star's flux in an aperture of
/// radius one FWHM (the stack's own) above the sky, over the sky's noise in that aperture, as
/// photometry of faint stars measures it.
double starSignalToNoise(const engine::Image &stack, const std::vector<seeing::FieldStar> &stars) {
    // The aperture radius is the stack's own FWHM; sky level and noise come from the same
    // measurement.
    const engine::FrameMeasures measures = engine::measureFrame(stack, 300).measures;
    const double radius = measures.fwhm;
    std::vector<float> ratios;
    for (const seeing::FieldStar &star : stars) {
        double flux = 0;
        int pixels = 0;
        // The box is padded by a pixel on each side. A pixel counts only if its centre lies within
        // the radius.
        for (int y = static_cast<int>(star.y - radius) - 1; y <= star.y + radius + 1; ++y)
            for (int x = static_cast<int>(star.x - radius) - 1; x <= star.x + radius + 1; ++x)
                if (std::hypot(x - star.x, y - star.y) <= radius) {
                    flux += stack.at(x, y) - measures.background;
                    ++pixels;
                }
        // The noise of a sum of independent pixels grows as noise x sqrt(pixel count).
        ratios.push_back(static_cast<float>(flux / (measures.noise * std::sqrt(pixels))));
    }
    // The median over all stars keeps a few blended or edge stars from swaying the ratio.
    return engine::medianInPlace(ratios.data(), ratios.size());
}

} // namespace

TEST_F(FrameSelectionCombine, FwhmWeightsSharpenTheStackAndKeepItsSignalToNoise) {
    // Ten frames whose seeing runs from 2 to 4 px.
    const auto stars = seeing::field(30, kSide, kSide, 25, 4000, 51);
    for (int i = 0; i < 10; ++i) {
        seeing::Conditions c;
        // Seeing runs in nine even steps from 2.0 px (frame 0) to 4.0 px (frame 9).
        c.fwhm = 2.0 + 2.0 * i / 9;
        c.roundness = 1.0;
        c.seed = 60 + i;
        testfits::writeFits(path(i), seeing::frame(kSide, kSide, stars, c), -32);
    }
    const auto stack = [&](int weighting) {
        const auto document = application->newDocument();
        document->CombineWeighting = weighting;
        document->CombineFiles(folder.file("*.fit"), 2, true, 1, true);
        return document;
    };
    // Weighting 0 stacks plainly. Weighting 2 uses the weights the history names as 1 / FWHM
    // squared.
    const auto plain = stack(0), weighted = stack(2);
    const double plainFwhm = engine::measureFrame(plain->imageArray(), 300).measures.fwhm;
    const double weightedFwhm = engine::measureFrame(weighted->imageArray(), 300).measures.fwhm;
    // The weighted stack must be at least 5 % sharper.
    EXPECT_LT(weightedFwhm, 0.95 * plainFwhm) << plainFwhm;
    const double plainSnr = starSignalToNoise(plain->imageArray(), stars);
    const double weightedSnr = starSignalToNoise(weighted->imageArray(), stars);
    // The signal-to-noise may not drop by more than 5 %, despite heavy weight on a few frames.
    EXPECT_NEAR(weightedSnr / plainSnr, 1.0, 0.05) << plainSnr << " " << weightedSnr;
    // The table holds the weights, normalised to the frame count, sharpest heaviest.
    const auto &table = weighted->frameTable();
    double sum = 0;
    for (const engine::FrameRow &row : table)
        sum += row.weight;
    // Weights are scaled so that they sum to the frame count, 10.
    EXPECT_NEAR(sum, 10.0, 1e-6);
    // Under 1 / FWHM squared, frame 0 (2 px) weighs 4 x frame 9 (4 px); more than 3 x is required.
    EXPECT_GT(table.front().weight, 3.0 * table.back().weight);
    EXPECT_TRUE(holds(history(*weighted), "Frame weights: 1 / FWHM squared"));
}
