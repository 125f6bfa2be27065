/*
 * Tests colour documents. Each document member must treat every plane exactly as a monochrome
 * document would treat it. Flip and Mirror of a Bayer mosaic must keep each pixel's colour by
 * updating the pattern. Resizing a raw mosaic must throw InvalidCall and leave the pixels as they
 * were. skyPlane gives each seed its own level, star brightness and noise, plus a saturated
 * column, so every plane differs and the bloom repairs have work to do.
 */
#include "ProcessingFixtures.h"

#include "engine/automation/Application.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/fits/BayerPattern.h"
#include "engine/plugins/QuillonPlugin.h"
#include "engine/plugins/RemoveBloomingPlugin.h"
#include "engine/plugins/ScrubberPlugin.h"

#include <gtest/gtest.h>

#include <functional>

using engine::AutomationError;
using engine::BayerPattern;
using engine::Document;
using engine::FitsHeader;
using engine::Image;

namespace {

/// A plane of sky and stars with a bloom-like saturated column; each seed gives another.
Image skyPlane(double level, unsigned seed) {
    Image image = proc::noiseImage(48, 40, level, 5.0, seed);
    proc::addStar(image, 12.3, 10.7, 3000.0 + seed * 100.0, 1.6);
    proc::addStar(image, 30.5, 25.2, 1500.0, 2.0);
    // Column 35, rows 5 to 29, is set to 65535: the saturated column.
    for (int y = 5; y < 30; ++y)
        image.at(35, y) = 65535.0f;
    return image;
}

} // namespace

// Every member works on a colour document's planes alike: each plane comes out as that
// plane alone in a monochrome document would.
TEST(ColourProcessing, EveryMemberTreatsEachPlaneAsAMonochromeImage) {
    struct Case {
        const char *member;
        std::function<void(Document &)> apply;
    };
    const Case cases[] = {
        {"KernelFilter median", [](Document &d) { d.KernelFilter(7, 3); }},
        {"KernelFilter hot pixels", [](Document &d) { d.KernelFilter(5, 50); }},
        {"FlattenBackground", [](Document &d) { d.FlattenBackground(); }},
        {"RemoveGradient", [](Document &d) { d.RemoveGradient(); }},
        {"Flip", [](Document &d) { d.Flip(); }},
        {"Mirror", [](Document &d) { d.Mirror(); }},
        {"DoubleSize", [](Document &d) { d.DoubleSize(); }},
        {"Resize", [](Document &d) { d.Resize(30, 17); }},
        {"DDP", [](Document &d) { d.DDP(1, true, true, 0, 0, 50); }},
        {"FFTFilter", [](Document &d) { d.FFTFilter(1, "40", "80"); }},
        {"UnsharpMask", [](Document &d) { d.UnsharpMask(2, 50, false, 50); }},
        {"Scrubber", [](Document &d) { engine::ScrubberPlugin().scrub(d); }},
        {"RemoveBlooms", [](Document &d) {
             // RemoveBlooms takes flag by reference, so it needs a named int.
             int flag = 0;
             engine::RemoveBloomingPlugin().RemoveBlooms(60000, 10, 2, flag, d);
         }},
        {"Quillon", [](Document &d) { engine::QuillonPlugin().quillonize(d); }},
    };
    const auto application = std::make_shared<engine::Application>();
    const std::vector<Image> planes{skyPlane(400, 1), skyPlane(900, 2), skyPlane(250, 3)};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member);
        const auto colour = application->newDocument();
        // The three planes go into one colour document. Each is then run alone below, and the
        // results must match exactly.
        colour->assignPlanes(planes, {});
        c.apply(*colour);
        ASSERT_EQ(colour->planeCount(), 3);
        for (int p = 0; p < 3; ++p) {
            const auto mono = application->newDocument();
            mono->assign(planes[static_cast<std::size_t>(p)], {});
            c.apply(*mono);
            EXPECT_EQ(proc::maxDifference(colour->plane(p), mono->imageArray()), 0.0) << "plane " << p;
        }
    }
}

// Flip and Mirror move the pattern with the pixels: every pixel keeps its colour, whatever the
// row order and however odd the sides.
TEST(ColourProcessing, FlipAndMirrorOfARawMosaicKeepEachPixelsColour) {
    const auto application = std::make_shared<engine::Application>();
    // 2 patterns x 3 row orders x 2 sizes x 2 operations = 24 runs. The 5 x 3 size gives odd
    // sides.
    for (const char *name : {"RGGB", "GBRG"})
        for (const char *rowOrder : {"", "TOP-DOWN", "BOTTOM-UP"})
            for (const auto &[width, height] : {std::pair{6, 4}, std::pair{5, 3}})
                for (const bool flip : {true, false}) {
                    SCOPED_TRACE(std::string(name) + " " + rowOrder + " " + std::to_string(width) + "x" +
                                 std::to_string(height) + (flip ? " flip" : " mirror"));
                    FitsHeader header;
                    // An empty row order leaves ROWORDER out of the header.
                    if (*rowOrder)
                        header.set("ROWORDER", std::string(rowOrder));
                    header.set("BAYERPAT", std::string(name));
                    const auto document = application->newDocument();
                    document->assign(Image(width, height), header);
                    const BayerPattern before = *document->bayerPattern();
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            document->image().at(x, y) = static_cast<float>(before.colourAt(x, y));
                    flip ? document->Flip() : document->Mirror();
                    const BayerPattern after = *document->bayerPattern();
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            ASSERT_EQ(document->imageArray().at(x, y), static_cast<float>(after.colourAt(x, y)))
                                << "pixel " << x << ", " << y;
                    const engine::FitsValue order = document->GetFITSKey("ROWORDER");
                    // ROWORDER must read back exactly as set, or empty when it was never set.
                    EXPECT_EQ(engine::isEmpty(order) ? std::string() : std::get<std::string>(order), rowOrder)
                        << "the row order stays as stored";
                }
}

TEST(ColourProcessing, ResizingARawMosaicIsRefusedAndLeavesItAsItWas) {
    const auto application = std::make_shared<engine::Application>();
    const auto document = application->newDocument();
    FitsHeader header;
    header.set("BAYERPAT", std::string("RGGB"));
    const Image mosaic = proc::noiseImage(8, 6, 100, 3);
    document->assign(mosaic, header);
    // The description must name the document by this display name.
    document->setDisplayName("raw.fit");
    for (const auto &resize : std::vector<std::function<void()>>{[&] { document->DoubleSize(); },
                                                                 [&] { document->Resize(4, 3); }}) {
        try {
            resize();
            ADD_FAILURE() << "no error";
        } catch (const AutomationError &error) {
            EXPECT_EQ(error.number(), engine::err::InvalidCall);
            EXPECT_NE(error.description().find("raw.fit"), std::string::npos) << error.description();
            EXPECT_NE(error.description().find("resize after debayering"), std::string::npos) << error.description();
        }
        // After each refused call the pixels must be unchanged from the mosaic.
        EXPECT_EQ(document->imageArray().pixels, mosaic.pixels);
    }
}
