/*
 * Checks that a document holding red, green and blue planes survives a FITS save and reopen as
 * 16-bit whole numbers and as 32-bit floats. It also checks that a single image stays a two-axis
 * file, and that plane sets which make no image are refused with InvalidCall without touching the
 * document. Stretch is checked to use one factor for all planes. colourPlanes builds planes that
 * differ everywhere, so a swapped or shifted plane shows up. errorNumber turns a thrown
 * AutomationError into its number.
 */
#include "TemporaryFolder.h"

#include "engine/automation/Application.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/fits/FitsFile.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

#include <functional>

using engine::AutomationError;
using engine::Document;
using engine::FitsHeader;
using engine::Image;

namespace {

/// Red, green and blue planes of 5 x 4 whose pixels differ per plane and per place; whole
/// numbers within 16 bits, so that both sizes store them exactly.
std::vector<Image> colourPlanes() {
    std::vector<Image> planes;
    // Plane c at (x, y) holds 1000 * (c + 1) + 10 * y + x. For example, blue at (4, 3) is 3000 +
    // 30 + 4 = 3034, far inside 16 bits.
    for (int c = 0; c < 3; ++c)
        planes.push_back(testfits::makeImage(5, 4, [c](int x, int y) { return 1000 * (c + 1) + 10 * y + x; }));
    return planes;
}

// Returns 0 when the action throws nothing. Exceptions other than AutomationError pass through to
// the test.
int errorNumber(const std::function<void()> &action) {
    try {
        action();
    } catch (const AutomationError &error) {
        return error.number();
    }
    return 0;
}

} // namespace

TEST(ColourDocument, ThreePlanesSurviveASaveAndOpenInBothSizes) {
    TemporaryFolder folder;
    const auto application = std::make_shared<engine::Application>();
    // The cases expect size format 1 to store BITPIX 16 and size format 3 to store BITPIX -32.
    for (const int sizeFormat : {1, 3}) {
        SCOPED_TRACE(sizeFormat);
        const auto document = application->newDocument();
        FitsHeader header;
        header.set("OBJECT", std::string("M42"));
        document->assignPlanes(colourPlanes(), header);
        ASSERT_EQ(document->planeCount(), 3);
        const auto path = folder.file("colour" + std::to_string(sizeFormat) + ".fit");
        document->SaveFile(path, 3, false, sizeFormat);
        // NAXIS 3 with NAXIS3 3 means the three planes go out as one cube in a single image.
        EXPECT_EQ(testfits::readKeywordWithCfitsio(path, "NAXIS"), "3");
        EXPECT_EQ(testfits::readKeywordWithCfitsio(path, "NAXIS3"), "3");
        EXPECT_EQ(testfits::readKeywordWithCfitsio(path, "BITPIX"), sizeFormat == 1 ? "16" : "-32");

        const auto reopened = application->newDocument();
        reopened->OpenFile(path);
        ASSERT_EQ(reopened->planeCount(), 3);
        const auto planes = colourPlanes();
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(reopened->plane(c).pixels, planes[static_cast<std::size_t>(c)].pixels) << "plane " << c;
        // For a colour document, imageArray gives the first plane.
        EXPECT_EQ(reopened->imageArray().pixels, planes[0].pixels);
        EXPECT_EQ(std::get<std::string>(reopened->GetFITSKey("OBJECT")), "M42");
        // Three separate planes are read as colour already, not as a Bayer mosaic.
        EXPECT_FALSE(reopened->bayerPattern());
    }
}

TEST(ColourDocument, AMonochromeImageStaysOnePlaneWithoutAThirdAxis) {
    TemporaryFolder folder;
    const auto application = std::make_shared<engine::Application>();
    const auto path = folder.file("mono.fit");
    const Image image = testfits::makeImage(5, 4, [](int x, int y) { return 7 * x + y; });
    testfits::writeFits(path, image, 16, {}, 32768, 1);
    const auto document = application->newDocument();
    document->OpenFile(path);
    EXPECT_EQ(document->planeCount(), 1);
    EXPECT_FALSE(document->bayerPattern());
    // One plane means index 1 is past the end, so the call raises SubscriptOutOfRange.
    EXPECT_EQ(errorNumber([&] { document->plane(1); }), engine::err::SubscriptOutOfRange);

    const auto saved = folder.file("saved.fit");
    document->SaveFile(saved, 3, false, 1);
    EXPECT_EQ(testfits::readKeywordWithCfitsio(saved, "NAXIS"), "2");
    // An absent keyword reads back as an empty string.
    EXPECT_EQ(testfits::readKeywordWithCfitsio(saved, "NAXIS3"), "");
    // The reader returns doubles, so the float pixels are widened for the comparison.
    std::vector<double> expected(image.pixels.begin(), image.pixels.end());
    EXPECT_EQ(testfits::readPixelsWithCfitsio(saved), expected);

    // A colour document given one plane again is monochrome again.
    document->assignPlanes(colourPlanes(), {});
    // Assigning one image drops all three earlier planes.
    document->assign(image, {});
    EXPECT_EQ(document->planeCount(), 1);
}

TEST(ColourDocument, RefusesPlanesThatMakeNoImage) {
    const auto application = std::make_shared<engine::Application>();
    const auto document = application->newDocument();
    auto planes = colourPlanes();
    // Two planes are neither one image nor three.
    planes.pop_back();
    EXPECT_EQ(errorNumber([&] { document->assignPlanes(planes, {}); }), engine::err::InvalidCall);
    planes = colourPlanes();
    // A 4 x 4 third plane against 5 x 4 planes cannot form one cube.
    planes[2] = Image(4, 4);
    EXPECT_EQ(errorNumber([&] { document->assignPlanes(planes, {}); }), engine::err::InvalidCall);
    EXPECT_EQ(errorNumber([&] { document->XSize(); }), engine::err::ObjectNotSet); // left as it was

    TemporaryFolder folder;
    const Image one(3, 3), two(3, 3);
    // The FITS writer refuses a pair of planes itself, not only through the document.
    EXPECT_EQ(errorNumber([&] { engine::writeFits16(folder.file("two.fit"), {&one, &two}, {}, 0, 1); }),
              engine::err::InvalidCall);
}

TEST(ColourDocument, StretchScalesEveryPlaneByOneFactor) {
    const auto application = std::make_shared<engine::Application>();
    const auto document = application->newDocument();
    std::vector<Image> planes{Image(2, 2, 100.0f), Image(2, 2, 200.0f), Image(2, 2, 400.0f)};
    document->assignPlanes(planes, {});
    // Stretch uses one factor, 65535 over the brightest pixel of all planes: 65535 / 400. The red
    // 100 then becomes 65535 / 4 rather than 65535, which it would if each plane were scaled
    // alone.
    document->Stretch(0, 1, 2, 0);
    EXPECT_FLOAT_EQ(document->plane(0).at(0, 0), 65535.0f / 4);
    EXPECT_FLOAT_EQ(document->plane(1).at(1, 1), 65535.0f / 2);
    EXPECT_FLOAT_EQ(document->plane(2).at(1, 0), 65535.0f);
}
