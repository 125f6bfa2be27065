/*
 * Checks Bayer pattern names, their reading from FITS header keywords and their movement under
 * image geometry. bayerPatternOf takes the image height because a bottom-up row order shifts rows
 * by the height's parity. Writes are checked by reading back at the same height, and geometry by
 * each moved pixel's colour.
 */
#include "engine/fits/BayerPattern.h"

#include <gtest/gtest.h>

using engine::BayerPattern;
using engine::bayerPatternOf;
using engine::FitsHeader;

namespace {

FitsHeader headerOf(const std::vector<std::string> &cards) {
    FitsHeader header;
    for (const auto &card : cards)
        header.appendCard(card);
    return header;
}

// A missing pattern reads as "mono", so every case compares a single string.
std::string patternName(const FitsHeader &header, int height) {
    const auto pattern = bayerPatternOf(header, height);
    return pattern ? pattern->name() : "mono";
}

} // namespace

// Blanks are trimmed and lower case is accepted. Only cells with one R, one B and two greens on a
// diagonal count, so RGBG and GGRB, whose greens share a column or a row, are refused.
TEST(BayerPattern, NamesAreReadInAnyCaseAndOnlyRealBayerCellsCount) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"RGGB", "RGGB"}, {" bggr ", "BGGR"}, {"GRBG", "GRBG"}, {"gbrg", "GBRG"},
        {"RGBG", ""},     {"RRGB", ""},       {"RGB", ""},      {"", ""},
        {"CYMK", ""},     {"GGRB", ""}};
    for (const auto &[text, expected] : cases) {
        const auto pattern = BayerPattern::fromName(text);
        EXPECT_EQ(pattern ? pattern->name() : "", expected) << text;
    }
}

// On RGGB, XBAYROFF 1 starts the cell one column in (G R over B G, GRBG). YBAYROFF 1 starts it one
// row down (GBRG), and both together give BGGR. A one-row offset and a bottom-up order at even
// height cancel out. A MONO BAYERPAT falls through to COLORTYP, and a blank offset counts as none.
TEST(BayerPattern, HeaderKeysFoldOffsetsAndRowOrderIntoTheStoredPattern) {
    struct Case {
        std::vector<std::string> cards;
        int height;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"BAYERPAT= 'RGGB'"}, 100, "RGGB"},
        {{"BAYERPAT= 'RGGB'", "ROWORDER= 'TOP-DOWN'"}, 100, "RGGB"},
        // Stored from the bottom: the top row (R G) is the last stored row of an even height.
        {{"BAYERPAT= 'RGGB'", "ROWORDER= 'BOTTOM-UP'"}, 100, "GBRG"},
        {{"BAYERPAT= 'RGGB'", "ROWORDER= 'BOTTOM-UP'"}, 101, "RGGB"},
        {{"BAYERPAT= 'RGGB'", "XBAYROFF= 1"}, 100, "GRBG"},
        {{"BAYERPAT= 'RGGB'", "YBAYROFF= 1"}, 100, "GBRG"},
        {{"BAYERPAT= 'RGGB'", "XBAYROFF= 1", "YBAYROFF= 1"}, 100, "BGGR"},
        {{"BAYERPAT= 'RGGB'", "YBAYROFF= 1", "ROWORDER= 'BOTTOM-UP'"}, 100, "RGGB"},
        {{"COLORTYP= 'GRBG'"}, 100, "GRBG"},
        {{"BAYERPAT= ''"}, 100, "mono"},
        {{"BAYERPAT= 'MONO'", "COLORTYP= 'BGGR'"}, 100, "BGGR"},
        {{"COLORTYP= 'RGB'"}, 100, "mono"},
        {{"XBAYROFF= 1"}, 100, "mono"},
        {{"BAYERPAT= 'RGGB'", "XBAYROFF= ''"}, 100, "RGGB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(patternName(headerOf(c.cards), c.height), c.expected) << c.cards.back();
}

// Each header already carries XBAYROFF 1 and a row order, yet reading back at height 64 must still
// give the written name.
TEST(BayerPattern, WrittenPatternsReadBackUnderEitherRowOrder) {
    for (const char *order : {"", "ROWORDER= 'TOP-DOWN'", "ROWORDER= 'BOTTOM-UP'"})
        for (const char *name : {"RGGB", "BGGR", "GRBG", "GBRG"}) {
            FitsHeader header = headerOf({order, "XBAYROFF= 1"});
            engine::writeBayerPattern(header, *BayerPattern::fromName(name), 64);
            EXPECT_EQ(patternName(header, 64), name) << order;
            engine::removeBayerPattern(header);
            EXPECT_EQ(patternName(header, 64), "mono");
        }
}

// mirrored(10) puts odd column 9 first, so row 0 reads G R, giving GRBG. At width 11 the last
// column is even and the pattern is unchanged; flipped does the same with rows.
TEST(BayerPattern, GeometryMovesThePatternWithThePixels) {
    const BayerPattern rggb = *BayerPattern::fromName("RGGB");
    EXPECT_EQ(rggb.mirrored(10).name(), "GRBG");
    EXPECT_EQ(rggb.mirrored(11).name(), "RGGB");
    EXPECT_EQ(rggb.flipped(10).name(), "GBRG");
    EXPECT_EQ(rggb.flipped(11).name(), "RGGB");
    EXPECT_EQ(rggb.shifted(1, 1).name(), "BGGR");
    // Each pixel keeps its colour through the move.
    const int width = 6, height = 4;
    const BayerPattern mirrored = rggb.mirrored(width), flipped = rggb.flipped(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(mirrored.colourAt(width - 1 - x, y), rggb.colourAt(x, y));
            EXPECT_EQ(flipped.colourAt(x, height - 1 - y), rggb.colourAt(x, y));
        }
}
