/*
 * Checks how the automation document behaves. Opening a FITS light loads pixels, file name, header
 * and display limits, and a failed open leaves the earlier state. Saving writes keywords and
 * limits and renames the document, and only one format code is accepted. Keyword names are
 * checked, and members that need an image raise 91 when there is none. Stretch and assign are
 * covered, as is how the application's document list shrinks on Close, CloseAll and release of the
 * last reference. The fixture gives each test its own temporary folder, application and document,
 * all dropped with the test.
 */
#include "TemporaryFolder.h"

#include "engine/automation/Application.h"
#include "engine/core/ErrorNumbers.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using engine::AutomationError;
using engine::Document;
using engine::FitsValue;
using engine::Image;

namespace {

// Each test gets its own fixture, so files and documents never carry over from one test to the
// next.
class DocumentTest : public ::testing::Test {
protected:
    /// A 4 x 3 light whose pixels run from 100 to 1200, with the given extra cards.
    std::string writeLight(const std::string &name, const std::vector<testfits::Card> &cards = {}) {
        // The pixel at (x, y) is 100 * (1 + x + 4 * y). So (0, 0) is 100 and (3, 2) is 100 * (1 +
        // 3 + 8) = 1200.
        const auto path = folder.file(name);
        testfits::writeFits(path, testfits::makeImage(4, 3, [](int x, int y) { return 100 * (1 + x + 4 * y); }), 16,
                            cards, 32768, 1);
        return path;
    }

    // Returns 0 when the action raises nothing.
    template <class Action>
    static int errorNumber(Action action) {
        try {
            action();
        } catch (const AutomationError &error) {
            return error.number();
        }
        return 0;
    }

    TemporaryFolder folder;
    std::shared_ptr<engine::Application> application = std::make_shared<engine::Application>();
    // Members are built in the order they are declared, so application must stay above document,
    // which is made from it.
    std::shared_ptr<Document> document = application->newDocument();
};

} // namespace

TEST_F(DocumentTest, OpenFileLoadsPixelsNameAndHeader) {
    // EXPTIME is written as the text 300 but must come back as the number 300.0.
    document->OpenFile(writeLight("M42_001.fit", {{"EXPTIME", "300"}}));

    EXPECT_EQ(document->DisplayName(), "M42_001.fit");
    EXPECT_EQ(document->XSize(), 4);
    EXPECT_EQ(document->YSize(), 3);
    EXPECT_EQ(document->imageArray().at(3, 2), 1200.0f);
    EXPECT_EQ(document->GetFITSKey("EXPTIME"), FitsValue(300.0));
    // A keyword the file lacks gives an empty value rather than raising.
    EXPECT_TRUE(engine::isEmpty(document->GetFITSKey("FILTER")));
}

TEST_F(DocumentTest, DisplayLimitsComeFromTheFileElseFromAnAutomaticStretch) {
    struct Case {
        const char *label;
        std::vector<testfits::Card> cards;
        double min, max;
    };
    const Case cases[] = {
        // Without limits of its own, 0.5 % and 99.5 % of the twelve pixels 100..1200.
        {"no limits in the file", {}, 100, 1100},
        {"both limits", {{"CBLACK", "150"}, {"CWHITE", "900"}}, 150, 900},
        {"black only", {{"CBLACK", "150"}}, 150, 1100},
    };
    // Every case reopens the same file name into the same document. This also shows that limits
    // from an earlier case don't linger: in "black only", white falls back to the automatic 1100.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        document->OpenFile(writeLight("limits.fit", c.cards));
        EXPECT_EQ(document->StretchMin(), c.min);
        EXPECT_EQ(document->StretchMax(), c.max);
    }
}

TEST_F(DocumentTest, FailedOpenLeavesTheDocumentAsItWas) {
    document->OpenFile(writeLight("good.fit", {{"EXPTIME", "60"}}));
    const auto missing = folder.file("missing.fit");
    try {
        document->OpenFile(missing);
        ADD_FAILURE() << "opened a missing file";
    } catch (const AutomationError &error) {
        // Number 53 goes with a description that holds the missing path.
        EXPECT_EQ(error.number(), 53);
        EXPECT_EQ(error.description(), "File not found: " + missing);
    }
    EXPECT_EQ(document->DisplayName(), "good.fit");
    EXPECT_EQ(document->filePath(), folder.file("good.fit"));
    EXPECT_EQ(document->XSize(), 4);
    EXPECT_EQ(document->GetFITSKey("EXPTIME"), FitsValue(60.0));
}

TEST_F(DocumentTest, SaveFileWritesKeywordsAndLimitsAndRenames) {
    document->OpenFile(writeLight("light.fit", {{"CCD-TEMP", "-20"}}));
    document->SetFITSKey("EXPTIME", 300.0);
    // An empty value removes the keyword, so the reopened file lacks CCD-TEMP.
    document->SetFITSKey("CCD-TEMP", FitsValue{});
    // The trailing spaces don't survive the round trip, and the value reads back as BIAS.
    document->SetFITSKey("IMAGETYP", std::string("BIAS    "));
    // The apostrophe is also FITS's string quote, so it must be written so that it reads back
    // unchanged.
    document->SetFITSKey("OBSERVER", std::string("O'Neil"));
    document->SetStretchMin(200);
    document->SetStretchMax(1000);

    const auto saved = folder.file("light_CAL.fit");
    // Saving also moves the document to the new path and name.
    document->SaveFile(saved, 3, false, 1);
    EXPECT_EQ(document->DisplayName(), "light_CAL.fit");
    EXPECT_EQ(document->filePath(), saved);

    const auto reopened = application->newDocument();
    reopened->OpenFile(saved);
    EXPECT_EQ(reopened->GetFITSKey("EXPTIME"), FitsValue(300.0));
    EXPECT_TRUE(engine::isEmpty(reopened->GetFITSKey("CCD-TEMP")));
    EXPECT_EQ(reopened->GetFITSKey("IMAGETYP"), FitsValue(std::string("BIAS")));
    EXPECT_EQ(reopened->GetFITSKey("OBSERVER"), FitsValue(std::string("O'Neil")));
    EXPECT_EQ(reopened->StretchMin(), 200);
    EXPECT_EQ(reopened->StretchMax(), 1000);
    // The whole-number pixels 100..1200 fit 16 bits exactly, so the reread pixels equal the
    // document's.
    EXPECT_EQ(reopened->imageArray().pixels, document->imageArray().pixels);
    EXPECT_EQ(testfits::readKeywordWithCfitsio(saved, "BITPIX"), "16");
}

TEST_F(DocumentTest, SaveFileAcceptsOnlyFits16BitCodes) {
    document->OpenFile(writeLight("light.fit"));
    struct Case {
        int format;
        bool stretch;
        int sizeFormat;
    };
    // Each case changes one argument from the accepted 3, false, 1. Each must raise 5 and create
    // no file.
    for (const auto &c : {Case{2, false, 1}, Case{3, true, 1}, Case{3, false, 0}, Case{3, false, 2}}) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.stretch) + " " + std::to_string(c.sizeFormat));
        const auto path = folder.file("other-format.fit");
        EXPECT_EQ(errorNumber([&] { document->SaveFile(path, c.format, c.stretch, c.sizeFormat); }), 5);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(DocumentTest, SetFITSKeyRejectsKeywordsFitsDoesNotAllow) {
    // The first keyword is longer than the eight characters FITS allows. The others hold a space
    // or a slash, which FITS keywords can't contain.
    for (const std::string keyword : {"EXPOSURETIME", "EXP TIME", "EXP/TIME"}) {
        SCOPED_TRACE(keyword);
        EXPECT_EQ(errorNumber([&] { document->SetFITSKey(keyword, 1.0); }), 5);
    }
}

TEST_F(DocumentTest, MembersThatNeedAnImageRaise91OnAnEmptyDocument) {
    // Each of these needs an image, so on a fresh document each raises 91. DisplayName and
    // GetFITSKey still answer with empty values.
    const std::pair<const char *, std::function<void()>> members[] = {
        {"XSize", [&] { document->XSize(); }},
        {"YSize", [&] { document->YSize(); }},
        {"imageArray", [&] { document->imageArray(); }},
        {"StretchMin", [&] { document->StretchMin(); }},
        {"SetStretchMax", [&] { document->SetStretchMax(1); }},
        {"Stretch", [&] { document->Stretch(0, 1, 2, 0); }},
        {"SaveFile", [&] { document->SaveFile(folder.file("empty.fit"), 3, false, 1); }},
    };
    for (const auto &[name, call] : members) {
        SCOPED_TRACE(name);
        EXPECT_EQ(errorNumber(call), 91);
    }
    EXPECT_EQ(document->DisplayName(), "");
    EXPECT_TRUE(engine::isEmpty(document->GetFITSKey("EXPTIME")));
    // A refused save must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.file("empty.fit")));
}

TEST_F(DocumentTest, StretchBringsTheBrightestPixelTo65535) {
    Image image(3, 1);
    image.pixels = {-100.0f, 50000.0f, 100000.0f};
    document->assign(image, {});
    const double minBefore = document->StretchMin(), maxBefore = document->StretchMax();
    // The brightest pixel is 100000, so the factor is 0.65535. -100 becomes -65.535, 50000 becomes
    // 32767.5 and 100000 becomes 65535, and negative pixels get the same factor.
    document->Stretch(0, 1, 2, 0);

    const double factor = 65535.0 / 100000.0;
    EXPECT_EQ(document->imageArray().pixels, (engine::Pixels{static_cast<float>(-100 * factor),
                                                                  static_cast<float>(50000 * factor), 65535.0f}));
    // The display keeps showing the same part of the range.
    EXPECT_FLOAT_EQ(document->StretchMin(), minBefore * factor);
    EXPECT_FLOAT_EQ(document->StretchMax(), maxBefore * factor);

    // Only 0 is accepted as the first argument.
    EXPECT_EQ(errorNumber([&] { document->Stretch(1, 1, 2, 0); }), 5);

    // All pixels are -3, so there is no positive maximum to scale from, and the pixels stay as
    // they were.
    document->assign(Image(2, 2, -3.0f), {});
    document->Stretch(0, 1, 2, 0);
    EXPECT_EQ(document->imageArray().pixels, engine::Pixels(4, -3.0f)) << "nothing bright to stretch";
}

TEST_F(DocumentTest, AssignTakesLimitsFromTheNewPixels) {
    document->OpenFile(writeLight("light.fit", {{"CBLACK", "0"}, {"CWHITE", "65535"}}));
    engine::FitsHeader header = document->header();
    // Pixels 10, 11, 12, 13: the automatic 0.5 % and 99.5 % points, not the file's limits.
    document->assign(testfits::makeImage(2, 2, [](int x, int y) { return 10 + x + 2 * y; }), header);
    EXPECT_EQ(document->StretchMin(), 10);
    EXPECT_EQ(document->StretchMax(), 12);
    EXPECT_EQ(document->filePath(), ""); // new pixels are no longer the file's
}

// The list follows live documents. It counts a document only while someone outside still holds it,
// or until it is closed.
TEST(Documents, ListsOpenDocumentsUntilClosedOrReleased) {
    auto application = std::make_shared<engine::Application>();
    auto first = application->newDocument();
    auto second = application->newDocument();
    auto third = application->newDocument();
    EXPECT_EQ(application->Documents().Count(), 3);
    // Item is zero-based, so the second document sits at 1.
    EXPECT_EQ(application->Documents().Item(1), second);

    // Once the last shared pointer goes, the list stops counting the document, and later ones move
    // down an index.
    second.reset(); // the last reference goes
    EXPECT_EQ(application->Documents().Count(), 2);
    EXPECT_EQ(application->Documents().Item(1), third);

    // Close removes the document from the list even though first still refers to it.
    application->Documents().Close(0);
    EXPECT_EQ(application->Documents().Count(), 1);
    EXPECT_EQ(application->Documents().Item(0), third);

    // With one document left, -1 and 1 are both out of range and raise 9.
    for (int index : {-1, 1}) {
        try {
            application->Documents().Item(index);
            ADD_FAILURE() << index << " accepted";
        } catch (const AutomationError &error) {
            EXPECT_EQ(error.number(), 9);
        }
    }

    auto fourth = application->newDocument();
    // CloseAll empties the list even though third and fourth are still held.
    application->Documents().CloseAll();
    EXPECT_EQ(application->Documents().Count(), 0) << "closing all must leave none open, even if still referenced";
}
