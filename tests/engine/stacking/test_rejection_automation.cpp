/*
 * Checks rejection combines and float saving through the automation Document. Twelve small FITS
 * frames are written to a temporary folder and combined by CombineFiles under several combine type
 * codes; the result, its rejection maps and its rejected shares are then read back from the same
 * document. Combine types 3 to 6 must drop the one bright value that a plain combine averages in.
 * Out-of-range codes or kappas must raise InvalidCall naming the value. Size format 3 must write
 * BITPIX -32 that reads back bit for bit.
 */
#include "TemporaryFolder.h"

#include "engine/automation/Application.h"
#include "engine/core/ErrorNumbers.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::AutomationError;
using engine::Image;

namespace {

/// Twelve frames of 8 x 6 pixels about 1000 (a small ripple, the sky 10 higher in each), the
/// third with a bright pixel at (2, 3). (Fewer frames could not tell one outlier from the
/// rest at 3 standard deviations that include it.)
class RejectionCombineTest : public ::testing::Test {
protected:
    // Frame i holds 1000 + 10 i plus a ripple (3x + y) mod 5 of 0 to 4. At (2, 3) frame 0 holds
    // 1004 and frame 2 holds 1024 before its 5000 is added.
    void SetUp() override {
        for (int i = 0; i < frameCount; ++i) {
            Image frame = testfits::makeImage(8, 6, [i](int x, int y) { return 1000.0 + 10.0 * i + (x * 3 + y) % 5; });
            if (i == 2)
                frame.at(2, 3) += 5000.0f;
            // The numbers 10 to 21 all have two digits, so name order is frame order and frame 0
            // comes first.
            testfits::writeFits(folder.file("light_" + std::to_string(10 + i) + ".fit"), frame, -32);
        }
    }

    std::shared_ptr<engine::Document> combined(int combineType) {
        auto document = application->newDocument();
        document->CombineRejectionMaps = true;
        // For combine type 6 the two kappa properties are set to 0.3 and 0.05; the out-of-range
        // test shows that type 6 reads CombineKappaLow as a GESD largest outlier fraction.
        if (combineType == 6) {
            document->CombineKappaLow = 0.3;
            document->CombineKappaHigh = 0.05;
        }
        document->CombineFiles(folder.file("*.fit"), 2, true, combineType, true);
        return document;
    }

    // Used by the share bound and by the plain-average value checked below.
    static constexpr int frameCount = 12;
    TemporaryFolder folder;
    std::shared_ptr<engine::Application> application = std::make_shared<engine::Application>();
};

} // namespace

TEST_F(RejectionCombineTest, CombineTypesThreeToSixRejectTheOutlierAndHandOverMapsAndShares) {
    for (int combineType : {3, 4, 5, 6}) {
        SCOPED_TRACE(combineType);
        const auto document = combined(combineType);
        // The expected 1004 is frame 0's value at (2, 3), so with the outlier gone each type
        // leaves the result at frame 0's sky.
        EXPECT_NEAR(document->imageArray().at(2, 3), 1000.0 + (2 * 3 + 3) % 5, 0.01);
        const auto high = document->RejectionMapHigh();
        ASSERT_NE(high, nullptr);
        // The high map counts frames rejected high at each pixel; only frame 2 is bright at (2,
        // 3), so the count there is 1.
        EXPECT_EQ(high->imageArray().at(2, 3), 1.0f);
        EXPECT_GT(document->RejectedHighPercent(), 0.0);
        // 8 x 6 = 48 pixels over 12 frames give 576 values, so one rejected value is 100 / 576,
        // about 0.174 %; a second rejected value would fail this check.
        EXPECT_LE(document->RejectedHighPercent(), 100.0 / (48.0 * frameCount) + 1e-9) << "only the bright value";
        EXPECT_NE(document->RejectionMapLow(), nullptr);
    }
    // A plain combine after a rejection one leaves neither maps nor shares behind.
    const auto document = combined(4);
    // Combine type 1 on a document that still has CombineRejectionMaps set must clear the maps and
    // shares left by the earlier combine.
    document->CombineFiles(folder.file("*.fit"), 2, true, 1, true);
    EXPECT_EQ(document->RejectionMapHigh(), nullptr);
    EXPECT_EQ(document->RejectedHighPercent(), 0.0);
    // The average spreads the 5000 over twelve frames: 1004 + 416.67 = 1420.67.
    EXPECT_NEAR(document->imageArray().at(2, 3), 1004.0 + 5000.0 / frameCount, 0.01) << "the average keeps the outlier";
}

TEST_F(RejectionCombineTest, PropertiesAndCodesOutOfRangeRaise5NamingThem) {
    // Each case puts one setting out of range and gives the text that the error description must
    // contain.
    struct Case { int combineType, normalization, weighting; double low; const char *named; };
    for (const Case &c : {Case{7, 0, 0, 3.0, "combineType 7"}, Case{4, 4, 0, 3.0, "CombineNormalization 4"},
                          Case{4, 0, 4, 3.0, "CombineWeighting 4"}, Case{4, 0, 0, 0.0, "kappa 0 / 3"},
                          Case{6, 0, 0, 3.0, "GESD largest outlier fraction 3"}}) {
        SCOPED_TRACE(c.named);
        auto document = application->newDocument();
        document->CombineNormalization = c.normalization;
        document->CombineWeighting = c.weighting;
        document->CombineKappaLow = c.low;
        try {
            document->CombineFiles(folder.file("*.fit"), 2, true, c.combineType, true);
            // Reaching this line means the call raised nothing, which fails the case.
            ADD_FAILURE() << "no error";
        } catch (const AutomationError &error) {
            EXPECT_EQ(error.number(), engine::err::InvalidCall);
            EXPECT_NE(error.description().find(c.named), std::string::npos) << error.description();
        }
    }
}

TEST_F(RejectionCombineTest, SizeFormatThreeSavesEveryValueAsAFloat) {
    auto document = application->newDocument();
    document->CombineFiles(folder.file("*.fit"), 2, true, 1, true);
    const std::string path = folder.file("stack.fts");
    // The last argument is the size format; the same path is used again below for the refused
    // format 4.
    document->SaveFile(path, 3, false, 3);
    int bitpix = 0;
    const std::vector<double> saved = testfits::readPixelsWithCfitsio(path, nullptr, nullptr, &bitpix);
    EXPECT_EQ(bitpix, -32);
    for (std::size_t p = 0; p < saved.size(); ++p)
        ASSERT_EQ(static_cast<float>(saved[p]), document->imageArray().pixels[p]) << p;
    auto reopened = application->newDocument();
    reopened->OpenFile(path);
    // Opening the saved file must give the same pixels again.
    EXPECT_EQ(reopened->imageArray().pixels, document->imageArray().pixels);
    try {
        document->SaveFile(path, 3, false, 4);
        ADD_FAILURE() << "size format 4 accepted";
    } catch (const AutomationError &error) {
        EXPECT_EQ(error.number(), engine::err::InvalidCall);
    }
}
