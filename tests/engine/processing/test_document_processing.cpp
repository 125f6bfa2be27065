/*
 * Exercises the Document's processing members as automation calls them: out-of-range or unreadable
 * arguments raise numbered errors that name the argument and leave the pixels untouched, bad-pixel
 * maps are read from the application's map folder, members refuse with 91 when there is no image,
 * blank pixels keep their places, FFT texts read either decimal mark, size changes show in XSize
 * and YSize, and display limits that no longer show the pixels turn automatic. The fixture points
 * the application's MapFolder at a temporary folder and writes two map files there before each
 * test; documentWith gives a fresh document of that application holding a copy of an image with an
 * empty header.
 */
#include "ProcessingFixtures.h"
#include "TemporaryFolder.h"

#include "engine/automation/Application.h"
#include "engine/display/DisplayLimits.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using engine::Document;
using engine::Image;

namespace {

class DocumentProcessing : public ::testing::Test {
protected:
    DocumentProcessing() {
        // RemoveBadPixels is given bare names such as "Map1" and reads the matching .map file in
        // this folder, as the missing-map description below shows.
        application->MapFolder = folder.path().string() + "/";
        // After the comment line, one "x y" pair per line: the pixels (3, 4) and (10, 2) that the
        // bad-pixel test makes hot and cold.
        std::ofstream(folder.file("Map1.map")) << "# two hot pixels\n3 4\n10 2\n";
        std::ofstream(folder.file("Broken.map")) << "3 4\n\n3 x\n";
    }

    std::shared_ptr<Document> documentWith(const Image &image) {
        auto document = application->newDocument();
        document->assign(image, {});
        return document;
    }

    TemporaryFolder folder;
    std::shared_ptr<engine::Application> application = std::make_shared<engine::Application>();
};

struct Member {
    const char *label;
    std::function<void(Document &)> call;
};

/// Every processing member that keeps the image's size, with valid arguments.
const std::vector<Member> &sizeKeepingMembers() {
    // Built once and returned by reference; a test that needs more members copies the list rather
    // than appending to it.
    static const std::vector<Member> members{
        {"RemoveBadPixels", [](Document &d) { d.RemoveBadPixels("Map1", 1); }},
        {"KernelFilter 0", [](Document &d) { d.KernelFilter(0); }},
        {"KernelFilter 3", [](Document &d) { d.KernelFilter(3); }},
        {"KernelFilter 4", [](Document &d) { d.KernelFilter(4, 80); }},
        {"KernelFilter 5", [](Document &d) { d.KernelFilter(5, 20); }},
        {"KernelFilter 6", [](Document &d) { d.KernelFilter(6, 5); }},
        {"KernelFilter 7", [](Document &d) { d.KernelFilter(7, 7); }},
        {"KernelFilter 8", [](Document &d) { d.KernelFilter(8, 3); }},
        {"KernelFilter 9", [](Document &d) { d.KernelFilter(9, 5); }},
        {"FlattenBackground", [](Document &d) { d.FlattenBackground(); }},
        {"RemoveGradient", [](Document &d) { d.RemoveGradient(); }},
        {"DDP", [](Document &d) { d.DDP(0, true, true, 0, 0, 5); }},
        {"FFTFilter", [](Document &d) { d.FFTFilter(0, "50", "30"); }},
        {"UnsharpMask", [](Document &d) { d.UnsharpMask(2, 50, true, 5); }},
    };
    return members;
}

} // namespace

TEST_F(DocumentProcessing, ArgumentsOutOfRangeRaiseTheirErrorNamingTheArgument) {
    struct Case {
        const char *label;
        std::function<void(Document &)> call;
        int error;
        std::string named;
    };
    // Error 5 is for a number out of range and 13 for a text that does not read as a number, whose
    // description quotes that text; kernel size 4 (for type 6) and 3.5 (for type 7) are refused,
    // as is "nan" for a weight.
    const Case cases[] = {
        {"kernel type 10", [](Document &d) { d.KernelFilter(10); }, 5, "type"},
        {"kernel type -1", [](Document &d) { d.KernelFilter(-1, 3); }, 5, "type"},
        {"kernel size 4", [](Document &d) { d.KernelFilter(6, 4); }, 5, "size"},
        {"kernel size 3.5", [](Document &d) { d.KernelFilter(7, 3.5); }, 5, "size"},
        {"kernel size missing", [](Document &d) { d.KernelFilter(8); }, 5, "size"},
        {"threshold missing", [](Document &d) { d.KernelFilter(5); }, 5, "threshold"},
        {"threshold -5", [](Document &d) { d.KernelFilter(4, -5); }, 5, "threshold"},
        {"resize width 0", [](Document &d) { d.Resize(0, 10); }, 5, "width"},
        {"resize height 40000", [](Document &d) { d.Resize(10, 40000); }, 5, "height"},
        {"DDP filter 3", [](Document &d) { d.DDP(3, true, true, 0, 0, 5); }, 5, "filter"},
        {"DDP cutoff 101", [](Document &d) { d.DDP(0, true, true, 0, 0, 101); }, 5, "cutoff"},
        {"DDP mid level -1", [](Document &d) { d.DDP(1, true, false, 0, -1, 5); }, 5, "mid level"},
        {"FFT type 2", [](Document &d) { d.FFTFilter(2, "50", "50"); }, 5, "type"},
        {"FFT cutoff text", [](Document &d) { d.FFTFilter(0, "abc", "50"); }, 13, "cutoff \"abc\""},
        {"FFT weight empty", [](Document &d) { d.FFTFilter(1, "50", ""); }, 13, "weight \"\""},
        {"FFT weight 5x", [](Document &d) { d.FFTFilter(1, "50", "5x"); }, 13, "weight \"5x\""},
        {"FFT weight nan", [](Document &d) { d.FFTFilter(1, "50", "nan"); }, 13, "weight"},
        {"FFT cutoff 150", [](Document &d) { d.FFTFilter(0, "150", "50"); }, 5, "cutoff"},
        {"unsharp weight 100", [](Document &d) { d.UnsharpMask(1, 100, false, 5); }, 5, "weight"},
        {"unsharp filter 3", [](Document &d) { d.UnsharpMask(3, 50, false, 5); }, 5, "filter"},
        {"bad-pixel mode 2", [](Document &d) { d.RemoveBadPixels("Map1", 2); }, 5, "mode"},
    };
    const Image original = proc::noiseImage(40, 30, 1000.0, 10.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto document = documentWith(original);
        std::string description;
        EXPECT_EQ(proc::errorNumber([&] { c.call(*document); }, &description), c.error);
        EXPECT_NE(description.find(c.named), std::string::npos) << description;
        // A refused call must not have touched a single pixel, so the difference has to be exactly
        // 0.
        EXPECT_EQ(proc::maxDifference(document->imageArray(), original), 0.0) << "the image is left as it was";
    }
}

TEST_F(DocumentProcessing, BadPixelMapsComeFromTheApplicationsMapFolder) {
    Image image = proc::noiseImage(16, 8, 500.0, 5.0);
    // A hot and a cold pixel at the two places Map1 lists; after removal each must sit within 20
    // of the 500 level.
    image.at(3, 4) = 20000.0f;
    image.at(10, 2) = -100.0f;
    const auto document = documentWith(image);
    document->RemoveBadPixels("Map1", 1);
    EXPECT_NEAR(document->imageArray().at(3, 4), 500.0, 20.0);
    EXPECT_NEAR(document->imageArray().at(10, 2), 500.0, 20.0);

    std::string description;
    // 53 for a map that is not there, its description giving the full path it looked for.
    EXPECT_EQ(proc::errorNumber([&] { document->RemoveBadPixels("Map4", 1); }, &description), 53);
    EXPECT_NE(description.find(folder.file("Map4.map")), std::string::npos) << description;
    // 13 for a map that cannot be read, its description giving the file and the failing line.
    EXPECT_EQ(proc::errorNumber([&] { document->RemoveBadPixels("Broken", 1); }, &description), 13);
    EXPECT_NE(description.find(folder.file("Broken.map") + ", line 3"), std::string::npos) << description;

    // A Document built directly belongs to no application, so no map folder can be found and the
    // call raises 91.
    Document orphan; // no application, so no map folder
    orphan.assign(image, {});
    EXPECT_EQ(proc::errorNumber([&] { orphan.RemoveBadPixels("Map1", 1); }), 91);
}

TEST_F(DocumentProcessing, MembersOnADocumentWithoutAnImageRaise91) {
    // A copy, so the shared list stays as it is; the size-changing members are added only for this
    // test.
    auto members = sizeKeepingMembers();
    members.push_back({"Flip", [](Document &d) { d.Flip(); }});
    members.push_back({"Mirror", [](Document &d) { d.Mirror(); }});
    members.push_back({"DoubleSize", [](Document &d) { d.DoubleSize(); }});
    members.push_back({"Resize", [](Document &d) { d.Resize(10, 10); }});
    for (const Member &member : members) {
        SCOPED_TRACE(member.label);
        // newDocument without assign gives a document that holds no image.
        const auto empty = application->newDocument();
        EXPECT_EQ(proc::errorNumber([&] { member.call(*empty); }), 91);
    }
}

TEST_F(DocumentProcessing, BlankPixelsStayWhereTheyAreAndDoNotSpread) {
    Image image = proc::noiseImage(64, 48, 1000.0, 10.0);
    proc::addStar(image, 40.0, 20.0, 5000.0, 2.0);
    // A 4 x 4 block of blanks in the middle, plus one at the top right corner of the 64 x 48 frame
    // to reach the edge handling.
    for (int y = 30; y < 34; ++y)
        for (int x = 8; x < 12; ++x)
            image.at(x, y) = std::numeric_limits<float>::quiet_NaN();
    image.at(63, 0) = std::numeric_limits<float>::quiet_NaN();
    for (const Member &member : sizeKeepingMembers()) {
        SCOPED_TRACE(member.label);
        const auto document = documentWith(image);
        member.call(*document);
        const Image &result = document->imageArray();
        // The blank mask must match pixel for pixel: no blank filled in, none spread to a
        // neighbour.
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            ASSERT_EQ(std::isnan(result.pixels[i]), std::isnan(image.pixels[i])) << "pixel " << i;
        for (const float v : result.pixels)
            ASSERT_FALSE(std::isinf(v));
    }
}

TEST_F(DocumentProcessing, FftTextsReadWithAPointOrACommaAlike) {
    const Image image = proc::noiseImage(32, 32, 1000.0, 50.0);
    const auto reference = documentWith(image);
    reference->FFTFilter(1, "12.5", "40");
    // A comma as the decimal mark, surrounding spaces, an exponent, a leading plus and a trailing
    // zero must all read as 12.5 and 40 and give identical pixels.
    for (const auto &[cutoff, weight] : {std::pair{"12,5", "40"}, {" 12.5 ", "4e1"}, {"+12,50", "40,0"}}) {
        SCOPED_TRACE(std::string(cutoff) + " / " + weight);
        const auto document = documentWith(image);
        document->FFTFilter(1, cutoff, weight);
        EXPECT_EQ(proc::maxDifference(document->imageArray(), reference->imageArray()), 0.0);
    }
}

TEST_F(DocumentProcessing, SizeChangesShowInXSizeAndYSize) {
    const auto document = documentWith(proc::noiseImage(30, 20, 100.0, 1.0));
    document->DoubleSize();
    EXPECT_EQ(document->XSize(), 60);
    EXPECT_EQ(document->YSize(), 40);
    // 765.4 gives 765 and 510.5 gives 511: fractional sizes are rounded to the nearest, a half
    // upward.
    document->Resize(765.4, 510.5);
    EXPECT_EQ(document->XSize(), 765);
    EXPECT_EQ(document->YSize(), 511);
}

TEST_F(DocumentProcessing, DisplayLimitsThatNoLongerShowThePixelsBecomeAutomatic) {
    struct Case {
        const char *label;
        double low, high;
        bool kept;
    };
    // The image is about 1000 with a spread of 10: limits that cover the pixels are kept exactly,
    // limits above them all or reversed are replaced by the automatic ones of the processed image.
    const Case cases[] = {
        {"inside the range", 980.0, 1030.0, true},
        {"wider than the range", 0.0, 65535.0, true},
        {"above every pixel", 5000.0, 6000.0, false},
        {"reversed", 1030.0, 980.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto document = documentWith(proc::noiseImage(64, 64, 1000.0, 10.0));
        document->SetStretchMin(c.low);
        document->SetStretchMax(c.high);
        // Any processing step serves here; the limits are checked after it.
        document->KernelFilter(2);
        const auto [autoLow, autoHigh] = engine::automaticDisplayLimits(document->imageArray());
        EXPECT_EQ(document->StretchMin(), c.kept ? c.low : autoLow);
        EXPECT_EQ(document->StretchMax(), c.kept ? c.high : autoHigh);
    }
}
