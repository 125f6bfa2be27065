/*
 * Checks the rules that mark frames of a night as left out of a stack. One test builds twenty
 * synthetic frames with four spoiled on purpose and turns them into rows with prepareStack and
 * frameTableOf. The others build rows by hand with row() and probe each rule at its bound, the
 * keep-best ranking, the background spread and the rule text. applyFrameRules works on the rows in
 * place, setting used and reason, and returns how many frames it newly left out.
 */
#include "SeeingNight.h"

#include "engine/stacking/FrameRules.h"
#include "engine/stacking/ImageStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace {

// Width and height in pixels of every synthetic frame of the first test.
constexpr int kSide = 400;

/// The rules at the align-and-combine window's first-start bounds.
engine::FrameSelection firstStartRules() {
    // The four bounds used here: FWHM above 1.5 x the median, roundness below 0.6, stars below
    // half the best frame's, and background more than 3 sigmas above the median. The other fields
    // keep their defaults.
    engine::FrameSelection rules;
    rules.fwhmAboveMedian = 1.5;
    rules.roundnessBelow = 0.6;
    rules.starsBelowBest = 0.5;
    rules.backgroundSigmas = 3.0;
    return rules;
}

/// Twenty frames of one field: good ones whose seeing, transparency and sky wander a little,
/// and four spoiled ones, keyed by their index.
std::vector<engine::StackFrame> nightWithFourBadFrames(std::map<int, std::string> &spoiled) {
    // One star field shared by all twenty frames, so frames differ only by their conditions.
    const auto stars = seeing::field(370, kSide, kSide, 25, 100, 21);
    // A fixed seed, so every run draws the same conditions and the same four frames fail.
    std::mt19937 random(22);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<engine::StackFrame> frames;
    // Each word must appear in the reason of that frame, naming the rule it breaks.
    spoiled = {{5, "stars"}, {9, "roundness"}, {13, "FWHM"}, {17, "background"}};
    for (int i = 0; i < 20; ++i) {
        seeing::Conditions c;
        // Good frames: FWHM 2.9 to 3.1, roundness 0.92 to 1, transparency 0.95 to 1, sky 980 to
        // 1020.
        c.fwhm = 2.9 + 0.2 * unit(random);
        c.roundness = 0.92 + 0.08 * unit(random);
        c.transparency = 0.95 + 0.05 * unit(random);
        c.sky = 1000 + 40 * (unit(random) - 0.5);
        // A separate seed per frame gives each frame its own noise.
        c.seed = 100 + i;
        if (i == 5)
            c.transparency *= 0.3; // cloud: 70 % less starlight
        if (i == 9)
            c.roundness = 0.4; // trailed
        // At least 2.9 x 2.2 = 6.38 px, well above 1.5 x a median near 3 px (about 4.5 px).
        if (i == 13)
            c.fwhm *= 2.2; // defocused
        if (i == 17) {
            c.sky *= 5; // the moon, with the shot noise of its light
            // Noise grows by the square root of the fivefold sky, as shot noise does.
            c.noise *= std::sqrt(5.0);
        }
        engine::Image image = seeing::frame(kSide, kSide, stars, c);
        // The image is moved into the loader lambda, which hands back a copy on every call.
        frames.push_back({"light" + std::to_string(i + 1) + ".fit", kSide, kSide, {},
                          [image = std::move(image)] { return image; }, {}});
    }
    return frames;
}

// A row with noise fixed at 10 and used set, so only the four given measures vary between rows.
engine::FrameRow row(double fwhm, double roundness, int stars, double background) {
    engine::FrameRow r;
    r.file = "frame";
    r.fwhm = fwhm;
    r.roundness = roundness;
    r.stars = stars;
    r.background = background;
    r.noise = 10;
    r.used = true;
    return r;
}

} // namespace

TEST(FrameRules, FirstStartRulesLeaveOutExactlyTheFourSpoiledFramesOfANight) {
    std::map<int, std::string> spoiled;
    const auto frames = nightWithFourBadFrames(spoiled);
    // No alignment and additive normalisation: only the per-frame measures in the report are
    // needed here.
    const engine::PreparedStack prepared = engine::prepareStack(frames, engine::AlignMethod::None, engine::Normalisation::Additive);
    std::vector<engine::FrameRow> rows = engine::frameTableOf(prepared.report, engine::AlignMethod::None);
    ASSERT_EQ(rows.size(), 20u);
    // Exactly the four spoiled frames are counted; none of the sixteen good ones trips a rule.
    EXPECT_EQ(engine::applyFrameRules(rows, firstStartRules()), 4);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(rows[i].file + ": " + rows[i].reason);
        const auto bad = spoiled.find(i);
        EXPECT_EQ(rows[i].used, bad == spoiled.end());
        if (bad != spoiled.end()) {
            EXPECT_NE(rows[i].reason.find(bad->second), std::string::npos) << "the rule it was spoiled for";
        }
    }
}

// The bounds are inclusive: a value exactly at a bound keeps the frame. The reason lists every
// broken rule, joined by "; ".
TEST(FrameRules, EachRuleAtItsBound) {
    // Night: FWHM median 2, best 100 stars, backgrounds 1000 +- a little, noise 10.
    struct Case {
        const char *what;
        engine::FrameRow frame;
        bool used;
        const char *reason;
    };
    const Case cases[] = {
        {"FWHM at 1.5 x the median", row(3.0, 0.9, 100, 1000), true, ""},
        {"FWHM above it", row(3.02, 0.9, 100, 1000), false, "FWHM 3.02 px above 1.5 x the night's median 2.00 px"},
        {"roundness at the bound", row(2.0, 0.6, 100, 1000), true, ""},
        {"roundness below it", row(2.0, 0.59, 100, 1000), false, "roundness 0.59 below 0.6"},
        {"half the best frame's stars", row(2.0, 0.9, 50, 1000), true, ""},
        {"fewer", row(2.0, 0.9, 49, 1000), false, "49 stars, below 50 % of the best frame's 100"},
        {"background 3 noise sigmas up", row(2.0, 0.9, 100, 1030), true, ""},
        {"more", row(2.0, 0.9, 100, 1031), false,
         "background 1031.0 above the night's median 1000.0 by 3.1 sigmas (more than 3)"},
        {"every rule", row(3.1, 0.5, 10, 2000), false,
         "FWHM 3.10 px above 1.5 x the night's median 2.00 px; roundness 0.50 below 0.6; 10 stars, below 50 % of the "
         "best frame's 100; background 2000.0 above the night's median 1000.0 by 100.0 sigmas (more than 3)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<engine::FrameRow> rows;
        for (int i = 0; i < 9; ++i)
            rows.push_back(row(2.0, 0.9, 100, 1000 + (i % 3) - 1));
        rows.push_back(c.frame);
        engine::applyFrameRules(rows, firstStartRules());
        EXPECT_EQ(rows.back().used, c.used);
        EXPECT_EQ(rows.back().reason, c.reason);
        // The nine ordinary rows must all stay in, whatever the tenth row does.
        for (std::size_t i = 0; i + 1 < rows.size(); ++i)
            EXPECT_TRUE(rows[i].used);
    }
}

TEST(FrameRules, KeepBestKeepsThePercentageWithTheLowestWeightedFwhm) {
    // Weighted FWHM: FWHM x best stars / stars. Frame 3 is sharp but clouded (score 4.0), so
    // the softest clear frame (2.4) ranks above it.
    std::vector<engine::FrameRow> rows = {row(2.0, 0.9, 100, 1000), row(2.4, 0.9, 100, 1000),
                                          row(2.2, 0.9, 100, 1000), row(1.6, 0.9, 40, 1000),
                                          row(3.0, 0.9, 100, 1000)};
    rows[4].used = false; // already left out (not aligned): it still counts among the frames
    rows[4].reason = "too few stars";
    engine::FrameSelection keep;
    keep.keepBestPercent = 60; // 3 of 5
    // Ranking by FWHM x 100 / stars: 2.0, 2.2, 2.4, 3.0 (row 4), 4.0 (row 3). The best 3 of 5 are
    // rows 0, 2 and 1. Row 4 was already out, so only row 3 is counted as newly left out, giving
    // 1.
    EXPECT_EQ(engine::applyFrameRules(rows, keep), 1);
    const bool expected[] = {true, true, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i].used, expected[i]) << i;
    EXPECT_EQ(rows[3].reason, "not among the best 60 % (weighted FWHM 4.00 px)");
    EXPECT_EQ(rows[4].reason, "too few stars") << "a frame already left out keeps its reason";
    keep.keepBestPercent = 50; // 2.5 frames: rounded up
    rows = {row(2.0, 0.9, 100, 1000), row(2.4, 0.9, 100, 1000), row(2.2, 0.9, 100, 1000), row(1.6, 0.9, 40, 1000),
            row(3.0, 0.9, 100, 1000)};
    // 2.5 rounds up to 3 kept, so rows 3 and 4 (now used again until ranked) are both left out.
    EXPECT_EQ(engine::applyFrameRules(rows, keep), 2);
}

// With noise 10 alone, 1250 would sit over 20 sigmas above the median. Leaving nothing out shows
// the wider spread of the backgrounds themselves sets the sigma.
TEST(FrameRules, BackgroundSpreadIsTheNightsWhenWiderThanTheNoise) {
    // Backgrounds spread over +-100 ADU: one 250 ADU up is within 3 of the night's sigmas.
    std::vector<engine::FrameRow> rows;
    for (int i = 0; i < 9; ++i)
        rows.push_back(row(2.0, 0.9, 100, 900 + 25 * i));
    rows.push_back(row(2.0, 0.9, 100, 1250));
    engine::FrameSelection rule;
    rule.backgroundSigmas = 3;
    EXPECT_EQ(engine::applyFrameRules(rows, rule), 0);
}

TEST(FrameRules, NoRuleLeavesEveryFrameAndAFrameWithoutStarsBreaksOnlyTheStarRule) {
    std::vector<engine::FrameRow> rows = {row(2.0, 0.9, 100, 1000), row(2.1, 0.9, 100, 1000),
                                          row(NAN, NAN, 0, 1000)};
    // A default FrameSelection holds no rule and leaves every row in.
    EXPECT_EQ(engine::applyFrameRules(rows, {}), 0);
    engine::FrameSelection rules = firstStartRules();
    EXPECT_EQ(engine::applyFrameRules(rows, rules), 1);
    EXPECT_EQ(rows[2].reason, "0 stars, below 50 % of the best frame's 100");
    EXPECT_EQ(engine::describeRules(rules),
              "FWHM > 1.5 x median, roundness < 0.6, stars < 50 % of the best, background > median + 3 sigma");
    // With no rule set, the description is empty.
    EXPECT_EQ(engine::describeRules({}), "");
}
