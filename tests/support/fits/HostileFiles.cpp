/*
 * Builds the shared table of hostile files. Each entry pairs a name with a writer, the engine's
 * expected error and image size, and a check to run on the opened document. Files the engine must
 * refuse are hand-made bytes from rawfits. Files that must open are mostly written by the cfitsio
 * helpers and checked against cfitsio's own reading or against known values.
 */
#include "fits/HostileFiles.h"

#include "engine/core/ErrorNumbers.h"
#include "fits/RawFits.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

namespace hostilefiles {
namespace {

using engine::Document;
using engine::Image;

// Pads the keyword to 8 columns, so the equals sign falls in column 9 and the value starts in
// column 11: card("NAXIS1", "512") gives "NAXIS1  = 512".
std::string card(const std::string &keyword, const std::string &value) {
    std::string text = keyword;
    text.resize(8, ' ');
    return text + "= " + value;
}

// The mandatory primary cards in their required order; axes are strings so a header can claim any
// size at all.
std::vector<std::string> imageCards(int bitpix, const std::vector<std::string> &axes) {
    std::vector<std::string> cards = {card("SIMPLE", "T"), card("BITPIX", std::to_string(bitpix)),
                                      card("NAXIS", std::to_string(axes.size()))};
    for (std::size_t i = 0; i < axes.size(); ++i)
        cards.push_back(card("NAXIS" + std::to_string(i + 1), axes[i]));
    return cards;
}

// A BITPIX 8 image of the sample's size, all zero, after the given extra cards.
std::string zeroImageWithCards(const Image &sample, const std::vector<std::string> &extraCards) {
    // BITPIX 8 takes one byte per pixel, so width times height zero bytes fill the data unit
    // exactly.
    auto cards = imageCards(8, {std::to_string(sample.width), std::to_string(sample.height)});
    cards.insert(cards.end(), extraCards.begin(), extraCards.end());
    return rawfits::header(cards) +
           rawfits::zeroData(static_cast<std::size_t>(sample.width) * static_cast<std::size_t>(sample.height));
}

// A real tile-compressed file (one tile a row, cfitsio's default) whose header then claims a
// 100000 x 100000 image in as many tiles as the file holds rows, so that cfitsio accepts it:
// the value fields of ZNAXISn and ZTILEn are overwritten in place.
void writeCompressedClaimingHugeImage(const std::string &path, const Image &sample) {
    testfits::writeFitsCompressed(path, sample);
    const long claimed = 100000;
    // Rounds up so the tiles cover the claimed height: with 64 rows, (100000 + 63) / 64 = 1563,
    // and 64 tiles of 1563 rows reach 100032.
    const long tileHeight = (claimed + sample.height - 1) / sample.height;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // The whole file is read once and searched for each keyword; the changes are then written in
    // place through the same stream.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::pair<const char *, long> values[] = {
        {"ZNAXIS1 =", claimed}, {"ZNAXIS2 =", claimed}, {"ZTILE1  =", claimed}, {"ZTILE2  =", tileHeight}};
    for (const auto &[keyword, number] : values) {
        const std::size_t at = bytes.find(keyword);
        // A card starts on an 80-byte boundary, so a match elsewhere is text inside another card;
        // throwing makes the test setup fail loudly.
        if (at == std::string::npos || at % 80 != 0)
            throw std::runtime_error(std::string("no ") + keyword + " card in " + path);
        std::string value = std::to_string(number);
        // Twenty characters exactly replace the old value field: 100000 becomes fourteen spaces
        // and "100000", and seekp(at + 10) lands on column 11.
        value.insert(0, 20 - value.size(), ' '); // right-justified in columns 11 to 30
        file.seekp(static_cast<std::streamoff>(at + 10));
        file.write(value.data(), static_cast<std::streamsize>(value.size()));
    }
}

// What an opened document must hold: the file's pixels exactly as cfitsio reads them.
std::function<void(const Document &, const std::string &)> pixelsAsCfitsioReadsThem(const std::string &name) {
    // The file is read back by cfitsio, scaling included, and each pixel must equal that value
    // cast to float.
    return [name](const Document &document, const std::string &path) {
        const std::vector<double> expected = testfits::readPixelsWithCfitsio(path);
        const engine::Pixels &pixels = document.imageArray().pixels;
        ASSERT_EQ(pixels.size(), expected.size()) << name;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], static_cast<float>(expected[i])) << name << " pixel " << i;
    };
}

} // namespace

std::vector<HostileFile> table(const Image &sample) {
    const int w = sample.width, h = sample.height;
    // Refused files open no document, so there is nothing to check.
    const auto noCheck = [](const Document &, const std::string &) {};
    std::vector<HostileFile> files = {
        {"zero length.fit", [](const std::string &p) { rawfits::write(p, ""); }, engine::err::NotFits, 0, 0, noCheck},
        {"notes.fit", [](const std::string &p) { rawfits::write(p, "observing notes\n"); }, engine::err::NotFits, 0, 0,
         noCheck},
        {"truncated.fit",
         [](const std::string &p) {
             // A 512 x 512 16-bit image needs 524288 data bytes, but only 4000 are written, padded
             // to two blocks (5760 bytes).
             rawfits::write(p, rawfits::header(imageCards(16, {"512", "512"})) + rawfits::zeroData(4000));
         },
         engine::err::BadFits, 0, 0, noCheck},
        {"claims 100000 x 100000.fit",
         [](const std::string &p) {
             // The header claims 20 billion data bytes while the file holds ten, padded to a
             // single block.
             rawfits::write(p, rawfits::header(imageCards(16, {"100000", "100000"})) + rawfits::zeroData(10));
         },
         engine::err::BadFits, 0, 0, noCheck},
        {"compressed claims 100000 x 100000.fit",
         [sample](const std::string &p) { writeCompressedClaimingHugeImage(p, sample); }, engine::err::BadFits, 0, 0,
         noCheck},
    };

    // Every BITPIX, as cameras write them: 16 bits unsigned through BZERO, 8 bits scaled
    // through BSCALE when the sample does not fit a byte.
    const float largest = *std::max_element(sample.pixels.begin(), sample.pixels.end());
    // The smallest whole scale that brings the largest pixel to at most 255: a largest value of
    // 1000 gives ceil(3.92) = 4, stored as 250. Values below 255 keep a scale of 1.
    const double byteScale = std::max(1.0, std::ceil(largest / 255.0));
    // The 16-bit entry stores unsigned pixels with BZERO 32768; the other types are written
    // without scaling.
    const struct {
        int bitpix;
        double bzero, bscale;
    } types[] = {{8, 0, byteScale}, {16, 32768, 1}, {32, 0, 1}, {64, 0, 1}, {-32, 0, 1}, {-64, 0, 1}};
    for (const auto &type : types) {
        const std::string name = "bitpix " + std::to_string(type.bitpix) + ".fit";
        // Each of these opens with no error at the sample's size and must match cfitsio pixel for
        // pixel.
        files.push_back({name,
                         [sample, type](const std::string &p) {
                             testfits::writeFits(p, sample, type.bitpix, {}, type.bzero, type.bscale);
                         },
                         0, w, h, pixelsAsCfitsioReadsThem(name)});
    }

    Image blanks = sample;
    // The first three pixels become NaN, +inf and -inf, which is why the sample needs at least
    // three pixels; the rest must stay the sample's.
    blanks.pixels[0] = std::numeric_limits<float>::quiet_NaN();
    blanks.pixels[1] = std::numeric_limits<float>::infinity();
    blanks.pixels[2] = -std::numeric_limits<float>::infinity();
    files.push_back({"nan and inf.fit", [blanks](const std::string &p) { testfits::writeFits(p, blanks); }, 0, w, h,
                     [sample](const Document &d, const std::string &) {
                         const engine::Pixels &pixels = d.imageArray().pixels;
                         EXPECT_TRUE(std::isnan(pixels[0]));
                         EXPECT_EQ(pixels[1], std::numeric_limits<float>::infinity());
                         EXPECT_EQ(pixels[2], -std::numeric_limits<float>::infinity());
                         EXPECT_TRUE(std::equal(pixels.begin() + 3, pixels.end(), sample.pixels.begin() + 3));
                     }});

    // Four planes: a cube of three is a colour image.
    Image second = sample, third = sample, fourth = sample;
    // Offsets of 1000, 2000 and 3000 make any plane but the first visible, since the check expects
    // the first plane only.
    for (float &v : second.pixels)
        v += 1000.0f;
    for (float &v : third.pixels)
        v += 2000.0f;
    for (float &v : fourth.pixels)
        v += 3000.0f;
    files.push_back({"cube.fit",
                     [=](const std::string &p) { testfits::writeFitsCube(p, {sample, second, third, fourth}); }, 0,
                     w, h, [sample](const Document &d, const std::string &) {
                         EXPECT_EQ(d.imageArray().pixels, sample.pixels);
                     }});

    // A single 16-bit pixel of 42, the smallest image the engine must open.
    files.push_back({"one pixel.fit", [](const std::string &p) { testfits::writeFits(p, Image(1, 1, 42.0f), 16); }, 0,
                     1, 1, [](const Document &d, const std::string &) {
                         EXPECT_EQ(d.imageArray().pixels, engine::Pixels{42.0f});
                     }});

    files.push_back({"hierarch and continue.fit",
                     [sample](const std::string &p) {
                         // A HIERARCH keyword longer than eight characters and a string continued
                         // over two cards; the check expects the parts joined without the "&".
                         rawfits::write(p, zeroImageWithCards(sample, {"HIERARCH ESO DET TEMP = -120.5",
                                                                       "NOTE    = 'a long note&'",
                                                                       "CONTINUE  ' that goes on'"}));
                     },
                     0, w, h,
                     [](const Document &d, const std::string &) {
                         EXPECT_EQ(d.GetFITSKey("HIERARCH ESO DET TEMP"), engine::FitsValue(-120.5));
                         EXPECT_EQ(d.GetFITSKey("NOTE"), engine::FitsValue(std::string("a long note that goes on")));
                     }});
    files.push_back({"equals in the wrong column.fit",
                     [sample](const std::string &p) {
                         // EXPTIME has its equals sign one column late, and CCD-TEMP has no blank
                         // after its equals sign; only the CCD-TEMP value is checked.
                         rawfits::write(p, zeroImageWithCards(sample, {"EXPTIME  = 30", "CCD-TEMP=-20"}));
                     },
                     0, w, h, [](const Document &d, const std::string &) {
                         EXPECT_EQ(d.GetFITSKey("CCD-TEMP"), engine::FitsValue(-20.0));
                     }});

    std::vector<std::string> manyCards;
    // Keywords K10000 to K19999 with values 0 to 9999, some 800000 bytes of header, so the last
    // card lies hundreds of blocks past the first.
    for (int i = 0; i < 10000; ++i)
        manyCards.push_back(card("K" + std::to_string(10000 + i), std::to_string(i)));
    files.push_back({"10000 cards.fit",
                     [sample, manyCards](const std::string &p) {
                         rawfits::write(p, zeroImageWithCards(sample, manyCards));
                     },
                     0, w, h, [](const Document &d, const std::string &) {
                         EXPECT_EQ(d.GetFITSKey("K19999"), engine::FitsValue(9999.0));
                     }});
    return files;
}

} // namespace hostilefiles
