// Odd and hostile files as a user's disk holds them: each opens, or is refused with a
// numbered error that names the file; none crashes or allocates what the file cannot hold.
#include "RawFits.h"
#include "TemporaryFolder.h"

#include "engine/Document.h"
#include "engine/ErrorNumbers.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using engine::AutomationError;
using engine::Document;
using engine::Image;

namespace {

// Formats a header card as the keyword padded to eight characters, then "= " and the value, so the
// equals sign falls in the ninth column.
std::string card(const std::string &keyword, const std::string &value) {
    std::string text = keyword;
    text.resize(8, ' ');
    return text + "= " + value;
}

// Cards for a primary image: SIMPLE, BITPIX, NAXIS with the axis count, then NAXIS1, NAXIS2 and so
// on with the given sizes as text.
std::vector<std::string> imageCards(int bitpix, const std::vector<std::string> &axes) {
    std::vector<std::string> cards = {card("SIMPLE", "T"), card("BITPIX", std::to_string(bitpix)),
                                      card("NAXIS", std::to_string(axes.size()))};
    for (std::size_t i = 0; i < axes.size(); ++i)
        cards.push_back(card("NAXIS" + std::to_string(i + 1), axes[i]));
    return cards;
}

} // namespace

TEST(HostileFiles, EachOpensOrIsRefusedWithAnErrorNamingIt) {
    // Ramp values x + 8y run from 0 to 47, e.g. (7, 5) gives 47, so every BITPIX including 8 holds
    // them exactly and each round trip can compare pixels for equality.
    const Image ramp = testfits::makeImage(8, 6, [](int x, int y) { return x + 8 * y; });
    struct Case {
        const char *name;
        std::function<void(const std::string &)> write;
        int error; // 0: opens
        // Runs only when the file opens, on the opened document; refused cases pass noCheck.
        std::function<void(const Document &)> check;
    };
    const auto noCheck = [](const Document &) {};
    // SIMPLE through NAXIS2, followed by 10000 cards K10000 to K19999 holding 0 to 9999, so the
    // card read back lies far into the header.
    std::vector<std::string> manyCards = imageCards(16, {"2", "2"});
    for (int i = 0; i < 10000; ++i)
        manyCards.push_back(card("K" + std::to_string(10000 + i), std::to_string(i)));
    const Case cases[] = {
        {"zero length.fit", [](const std::string &p) { rawfits::write(p, ""); }, engine::err::NotFits, noCheck},
        {"notes.fit", [](const std::string &p) { rawfits::write(p, "observing notes\n"); }, engine::err::NotFits,
         noCheck},
        {"truncated.fit",
         [](const std::string &p) {
             // The header declares 512 × 512 16-bit pixels, 524288 bytes of data; the file named
             // as truncated carries only zeroData(4000) after it.
             rawfits::write(p, rawfits::header(imageCards(16, {"512", "512"})) + rawfits::zeroData(4000));
         },
         engine::err::BadFits, noCheck},
        {"claims 100000 x 100000.fit",
         [](const std::string &p) {
             // 100000 × 100000 16-bit pixels would be 2e10 bytes; the file must be refused with
             // BadFits rather than opened.
             rawfits::write(p, rawfits::header(imageCards(16, {"100000", "100000"})) + rawfits::zeroData(10));
         },
         engine::err::BadFits, noCheck},
        {"bitpix 8.fit", [&](const std::string &p) { testfits::writeFits(p, ramp, 8); }, 0,
         [&](const Document &d) { EXPECT_EQ(d.imageArray().pixels, ramp.pixels); }},
        {"bitpix 32.fit", [&](const std::string &p) { testfits::writeFits(p, ramp, 32); }, 0,
         [&](const Document &d) { EXPECT_EQ(d.imageArray().pixels, ramp.pixels); }},
        {"bitpix 64.fit", [&](const std::string &p) { testfits::writeFits(p, ramp, 64); }, 0,
         [&](const Document &d) { EXPECT_EQ(d.imageArray().pixels, ramp.pixels); }},
        {"bitpix -64.fit", [&](const std::string &p) { testfits::writeFits(p, ramp, -64); }, 0,
         [&](const Document &d) { EXPECT_EQ(d.imageArray().pixels, ramp.pixels); }},
        {"nan and inf.fit",
         [](const std::string &p) {
             testfits::writeFits(p, testfits::makeImage(2, 1, [](int x, int) {
                 // x = 0 gives NaN and x = 1 infinity, and both must come back as the same special
                 // values.
                 return x ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
             }));
         },
         0,
         [](const Document &d) {
             EXPECT_TRUE(std::isnan(d.imageArray().pixels[0]));
             EXPECT_TRUE(std::isinf(d.imageArray().pixels[1]));
         }},
        {"cube.fit",
         [&](const std::string &p) { testfits::writeFitsCube(p, {ramp, ramp, ramp}); }, 0,
         [](const Document &d) { EXPECT_EQ(d.XSize(), 8); }},
        {"one pixel.fit", [](const std::string &p) { testfits::writeFits(p, Image(1, 1, 42.0f), 16); }, 0,
         [](const Document &d) { EXPECT_EQ(d.imageArray().pixels, std::vector<float>{42.0f}); }},
        {"hierarch and continue.fit",
         [](const std::string &p) {
             auto cards = imageCards(8, {"1", "1"});
             cards.push_back("HIERARCH ESO DET TEMP = -120.5");
             cards.push_back("NOTE    = 'a long note&'");
             // The trailing & on NOTE continues its string into this CONTINUE card, so the value
             // read is the two parts joined.
             cards.push_back("CONTINUE  ' that goes on'");
             rawfits::write(p, rawfits::header(cards) + rawfits::zeroData(1));
         },
         0,
         [](const Document &d) {
             EXPECT_EQ(d.GetFITSKey("HIERARCH ESO DET TEMP"), engine::FitsValue(-120.5));
             EXPECT_EQ(d.GetFITSKey("NOTE"), engine::FitsValue(std::string("a long note that goes on")));
         }},
        {"equals in the wrong column.fit",
         [](const std::string &p) {
             auto cards = imageCards(8, {"1", "1"});
             // EXPTIME puts its equals sign in column 10, while CCD-TEMP fills all eight keyword
             // columns with no space after the equals sign; CCD-TEMP must still read as the number
             // -20.
             cards.push_back("EXPTIME  = 30");
             cards.push_back("CCD-TEMP=-20");
             rawfits::write(p, rawfits::header(cards) + rawfits::zeroData(1));
         },
         0, [](const Document &d) { EXPECT_EQ(d.GetFITSKey("CCD-TEMP"), engine::FitsValue(-20.0)); }},
        {"10000 cards.fit",
         [&](const std::string &p) { rawfits::write(p, rawfits::header(manyCards) + rawfits::zeroData(8)); }, 0,
         [](const Document &d) { EXPECT_EQ(d.GetFITSKey("K19999"), engine::FitsValue(9999.0)); }},
    };
    TemporaryFolder folder;
    // Each case gets its own file in the temporary folder; names with spaces check that the full
    // path reaches the error text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        c.write(path);
        Document document;
        try {
            document.OpenFile(path);
            // An expected error that does not occur fails here, and the check runs only after a
            // successful open.
            EXPECT_EQ(c.error, 0) << "opened";
            c.check(document);
        } catch (const AutomationError &error) {
            // Both the error number and the full path in the description must match; an exception
            // of another type escapes the loop and fails the test.
            EXPECT_EQ(error.number(), c.error) << error.description();
            EXPECT_NE(error.description().find(path), std::string::npos) << error.description();
        }
    }
}
