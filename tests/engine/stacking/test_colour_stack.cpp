/*
 * Checks colour stacking against monochrome stacking, the refusal to mix colour with monochrome
 * frames, and how a file combine treats raw mosaics and three-plane files. colourNight builds five
 * frames of three planes in memory. Each plane carries a single-pixel spike that lies at a
 * different place in every frame, so rejection has outliers to find. A colour stack is compared
 * plane by plane, and in its summed rejection maps, with separate monochrome stacks of the same
 * images and options. The combine test writes FITS files to a temporary folder and reads the
 * stacked document back through an application.
 */
#include "InMemoryFrames.h"
#include "ProcessingFixtures.h"
#include "TemporaryFolder.h"

#include "engine/automation/Application.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/stacking/ImageStack.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

using engine::AlignMethod;
using engine::AutomationError;
using engine::CombineOptions;
using engine::Image;
using engine::Normalisation;
using engine::StackMethod;

namespace {

/// Five frames of three planes: each plane its own sky level and noise, every frame a little
/// brighter than the last, a few hot pixels and cosmic-ray hits for the rejection to find.
std::vector<std::vector<Image>> colourNight() {
    std::vector<std::vector<Image>> night;
    for (unsigned frame = 0; frame < 5; ++frame) {
        std::vector<Image> planes;
        for (unsigned plane = 0; plane < 3; ++plane) {
            // For example, frame 2, plane 1 has a level of 550 and a noise of 7. The seed 17 times
            // frame plus plane plus 1 is distinct for every pair because plane is below 17.
            Image image = proc::noiseImage(40, 30, 300.0 + 200.0 * plane + 25.0 * frame, 4.0 + plane + frame,
                                           17 * frame + plane + 1);
            // The spike moves by 7 px per frame and 5 px per plane, so at any one pixel only one
            // frame is an outlier; it stays inside the 40 by 30 image.
            image.at(static_cast<int>(3 + 7 * frame), static_cast<int>(2 + 5 * plane)) += 5000.0f;
            planes.push_back(std::move(image));
        }
        night.push_back(std::move(planes));
    }
    return night;
}

std::vector<engine::StackFrame> colourFrames(const std::vector<std::vector<Image>> &night) {
    std::vector<engine::StackFrame> frames;
    for (std::size_t i = 0; i < night.size(); ++i)
        frames.push_back({"colour " + std::to_string(i + 1), 40, 30, {}, {}, [planes = night[i]] { return planes; }});
    return frames;
}

} // namespace

// A colour stack is three monochrome stacks with the same method, levelling and rejection:
// plane by plane it equals the stack of that plane's frames.
TEST(ColourStack, EachPlaneIsStackedAsItsOwnMonochromeFramesWouldBe) {
    const auto night = colourNight();
    // Methods 0 to 6 are taken by their numeric values.
    for (int method = 0; method <= 6; ++method) {
        SCOPED_TRACE(method);
        CombineOptions options(static_cast<StackMethod>(method));
        // Five frames: one outlier among them lies at most 1.8 sigmas out.
        options.low = options.high = options.method == StackMethod::Gesd ? 0.3 : 1.5;
        options.rejectionMaps = true;
        // Methods 3 and up are stacked with AdditiveScale levelling, and only their rejection maps
        // are compared.
        const Normalisation normalisation = method >= 3 ? Normalisation::AdditiveScale : Normalisation::Additive;
        const engine::StackResult colour =
            engine::stackFrames(colourFrames(night), AlignMethod::None, normalisation, options);
        // Plane 0 is the result's image and planes 1 and 2 are in colourPlanes, so there are two
        // extras.
        ASSERT_EQ(colour.colourPlanes.size(), 2u);
        Image rejectedLow(40, 30), rejectedHigh(40, 30);
        for (std::size_t p = 0; p < 3; ++p) {
            std::vector<Image> frames;
            for (const auto &planes : night)
                frames.push_back(planes[p]);
            const engine::StackResult mono = engine::stackFrames(inMemory(frames), AlignMethod::None, normalisation, options);
            const Image &plane = p == 0 ? colour.image : colour.colourPlanes[p - 1];
            // Exact equality: the colour path must do the same arithmetic as the monochrome one.
            EXPECT_EQ(proc::maxDifference(plane, mono.image), 0.0) << "plane " << p;
            // Summed across the three planes; a method that makes no rejection map leaves these
            // empty.
            if (!mono.rejectedLow.empty())
                for (std::size_t i = 0; i < rejectedLow.pixels.size(); ++i) {
                    rejectedLow.pixels[i] += mono.rejectedLow.pixels[i];
                    rejectedHigh.pixels[i] += mono.rejectedHigh.pixels[i];
                }
        }
        if (method >= 3) {
            EXPECT_EQ(colour.rejectedLow.pixels, rejectedLow.pixels) << "the planes' rejections together";
            EXPECT_EQ(colour.rejectedHigh.pixels, rejectedHigh.pixels);
            // The spikes must be rejected somewhere.
            EXPECT_GT(colour.report.rejectedHighPercent, 0.0);
        }
        EXPECT_TRUE(engine::isEmpty(colour.header.get("BAYERPAT")));
    }
}

TEST(ColourStack, ColourAndMonochromeFramesDoNotMix) {
    auto frames = colourFrames(colourNight());
    // A one-plane frame is appended after the five colour frames.
    frames.push_back(inMemory({proc::noiseImage(40, 30, 100, 3)}).front());
    try {
        engine::stackFrames(frames, AlignMethod::None, StackMethod::Average, false);
        ADD_FAILURE() << "no error";
    } catch (const AutomationError &error) {
        EXPECT_EQ(error.number(), engine::err::FrameSizeMismatch);
        // The error text must name the frames involved.
        EXPECT_NE(error.description().find("frame 1"), std::string::npos) << error.description();
        EXPECT_NE(error.description().find("colour 1"), std::string::npos) << error.description();
    }
}

// Files whose header names a Bayer pattern are raw mosaics: a combine debayers each one and
// stacks red, green and blue; three-plane files are stacked as they are.
TEST(ColourStack, CombineFilesDebayersRawMosaicsAndTakesColourFilesWhole) {
    TemporaryFolder folder;
    constexpr float Red = 1200.0f, Green = 600.0f, Blue = 300.0f;
    for (int i = 0; i < 3; ++i) {
        // GRBG as stored: green, red / blue, green.
        const Image mosaic = testfits::makeImage(16, 12, [&](int x, int y) {
            // Even x plus y gives green; otherwise an even row is red and an odd row is blue. This
            // is the GRBG layout the header declares.
            const float level = (x + y) % 2 == 0 ? Green : y % 2 == 0 ? Red : Blue;
            // Each raw file is 10 ADU above the previous one; the cube files step by 1.
            return level + 10.0f * static_cast<float>(i);
        });
        testfits::writeFits(folder.file("raw_" + std::to_string(i) + ".fit"), mosaic, -32, {{"BAYERPAT", "'GRBG'"}});
        testfits::writeFitsCube(folder.file("rgb_" + std::to_string(i) + ".fit"),
                                {Image(16, 12, Red + i), Image(16, 12, Green + i), Image(16, 12, Blue + i)});
    }
    const auto application = std::make_shared<engine::Application>();
    for (const char *pattern : {"raw_*.fit", "rgb_*.fit"}) {
        SCOPED_TRACE(pattern);
        const auto document = application->newDocument();
        document->CombineFiles(folder.file(pattern), 2, false, 1, true);
        ASSERT_EQ(document->planeCount(), 3);
        // The middle offset of 0, 10, 20 (raw) or 0, 1, 2 (cubes), which both mean and median
        // give.
        const float step = pattern[0] == 'r' && pattern[1] == 'a' ? 10.0f : 1.0f;
        EXPECT_NEAR(document->plane(0).at(7, 5), Red + step, 1e-3);
        EXPECT_NEAR(document->plane(1).at(8, 5), Green + step, 1e-3);
        EXPECT_NEAR(document->plane(2).at(7, 6), Blue + step, 1e-3);
        // After debayering, the document is no longer a mosaic and carries no Bayer keyword.
        EXPECT_FALSE(document->bayerPattern());
        EXPECT_TRUE(engine::isEmpty(document->GetFITSKey("BAYERPAT")));
        bool saysDebayered = false;
        for (const std::string &card : document->header().cards())
            saysDebayered = saysDebayered || card.find("Raw mosaics debayered") != std::string::npos;
        // Only the raw set, whose pattern has 'a' as its second letter, should leave the
        // debayering note in the header.
        EXPECT_EQ(saysDebayered, pattern[1] == 'a');
    }
}
