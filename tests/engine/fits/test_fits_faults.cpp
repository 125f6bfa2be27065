// Regression tests for faults found running real and hostile FITS files through the reader and writer.
#include "FolderContents.h"
#include "TemporaryFolder.h"
#include "fits/RawFits.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/fits/FitsFile.h"
#include "fits/SyntheticFits.h"

#include <fitsio.h>
#include <sys/resource.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

using engine::AutomationError;
using engine::FitsHeader;
using engine::FitsImageReader;
using engine::Image;

namespace {

/// Expects `action` to raise `number` with a description that names `path`.
template <class Action>
void expectError(int number, const std::string &path, Action action) {
    // Fails the test if the action returns. Only AutomationError is caught, so any other exception
    // type escapes and fails the test.
    try {
        action();
        ADD_FAILURE() << "no error raised";
    } catch (const AutomationError &error) {
        EXPECT_EQ(error.number(), number);
        // The path must appear in the description, not just the error number.
        EXPECT_NE(error.description().find(path), std::string::npos) << error.description();
    }
}

// Pads or cuts the keyword to eight columns and adds "= ", the fixed layout of a valued card. For
// example, card("NAXIS1", "2") gives "NAXIS1  = 2".
std::string card(const std::string &keyword, const std::string &value) {
    std::string text = keyword;
    text.resize(8, ' ');
    return text + "= " + value;
}

/// An empty primary HDU whose header carries `cards`, then a float image extension with its own.
void writeExtensionFrame(const std::string &path, const std::vector<std::string> &primaryCards,
                         const std::vector<std::string> &extensionCards, const Image &image) {
    // cfitsio routines do nothing once status is nonzero, so the whole chain runs and the one
    // assertion at the end catches any failed step. The first image has no axes and only holds the
    // primary cards; the second create_img appends an IMAGE extension carrying the pixels.
    fitsfile *file = nullptr;
    int status = 0;
    fits_create_diskfile(&file, path.c_str(), &status);
    fits_create_img(file, FLOAT_IMG, 0, nullptr, &status);
    for (const auto &text : primaryCards)
        fits_write_record(file, text.c_str(), &status);
    long axes[2] = {image.width, image.height};
    fits_create_img(file, FLOAT_IMG, 2, axes, &status);
    for (const auto &text : extensionCards)
        fits_write_record(file, text.c_str(), &status);
    // The pixels go to cfitsio from a separate float buffer. Pixel index 1 is cfitsio's one-based
    // start.
    std::vector<float> values(image.pixels.begin(), image.pixels.end());
    fits_write_img(file, TFLOAT, 1, static_cast<LONGLONG>(values.size()), values.data(), &status);
    fits_close_file(file, &status);
    ASSERT_EQ(status, 0);
}

} // namespace

// Each size overflows 64 bits or dwarfs the file. 2^32 x 2^32 one-byte pixels is 2^64 bytes, as
// are 2^31 x 2^30 eight-byte pixels and 2^16 x 2^16 x 2^31 two-byte pixels. Meanwhile 65536 x
// 65536 four-byte pixels need 16 GiB and 100000 x 100000 two-byte pixels 20 GB, from a file of a
// header and one zero block.
TEST(FitsFaults, AxesThatOverflowOrExceedTheFileAreRefusedBeforeAllocating) {
    struct Case {
        const char *label;
        int bitpix;
        std::vector<std::string> axes;
    };
    const Case cases[] = {
        {"8-bit plane wrapping to 2^64", 8, {"4294967296", "4294967296"}},
        {"64-bit pixels wrapping past 2^64", 64, {"2147483648", "1073741824"}},
        {"cube whose third axis wraps", 16, {"65536", "65536", "2147483648"}},
        {"65536 x 65536 on a tiny file", 32, {"65536", "65536"}},
        {"100000 x 100000 on a tiny file", 16, {"100000", "100000"}},
    };
    TemporaryFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> cards = {card("SIMPLE", "T"), card("BITPIX", std::to_string(c.bitpix)),
                                          card("NAXIS", std::to_string(c.axes.size()))};
        for (std::size_t i = 0; i < c.axes.size(); ++i)
            cards.push_back(card("NAXIS" + std::to_string(i + 1), c.axes[i]));
        const std::string path = folder.file("hostile axes.fit");
        rawfits::write(path, rawfits::header(cards) + rawfits::zeroData(rawfits::BlockSize));
        // Only the constructor runs, so the sizes must be refused when the file is opened.
        expectError(engine::err::BadFits, path, [&] { FitsImageReader reader(path); });
    }
}

TEST(FitsFaults, ImageExtensionInheritsThePrimaryHeader) {
    struct Case {
        const char *label;
        std::vector<std::string> extensionCards;
        bool inherits;
    };
    const Case cases[] = {
        {"no INHERIT card", {card("OBJECT", "'M 51 ext'")}, true},
        {"INHERIT = T", {card("INHERIT", "T"), card("OBJECT", "'M 51 ext'")}, true},
        {"INHERIT = F", {card("INHERIT", "F"), card("OBJECT", "'M 51 ext'")}, false},
    };
    // The primary carries its own OBJECT and a long string continued on a CONTINUE card. Merging
    // must therefore join the continued text and let the extension's OBJECT win.
    const std::vector<std::string> primary = {
        card("EXPTIME", "300."), card("IMAGETYP", "'Light Frame'"), card("DATE-OBS", "'2024-03-01T21:00:00'"),
        card("CCD-TEMP", "-19.5"), card("OBJECT", "'M 51'"),
        card("LONGNOTE", "'a note long enough to need a continuation card because it goes on&'"),
        "CONTINUE  'and on'"};
    TemporaryFolder folder;
    const Image image = testfits::makeImage(4, 3, [](int x, int y) { return x + 10 * y; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder.file(std::string(c.label) + ".fits");
        writeExtensionFrame(path, primary, c.extensionCards, image);
        const FitsImageReader reader(path);
        const FitsHeader &header = reader.header();
        EXPECT_EQ(header.get("OBJECT"), engine::FitsValue(std::string("M 51 ext")));
        if (c.inherits) {
            EXPECT_EQ(header.get("EXPTIME"), engine::FitsValue(300.0));
            EXPECT_EQ(header.get("IMAGETYP"), engine::FitsValue(std::string("Light Frame")));
            EXPECT_EQ(header.get("DATE-OBS"), engine::FitsValue(std::string("2024-03-01T21:00:00")));
            EXPECT_EQ(header.get("CCD-TEMP"), engine::FitsValue(-19.5));
            // The & ending the first piece is dropped and the CONTINUE text is appended directly
            // after it.
            EXPECT_EQ(header.get("LONGNOTE"),
                      engine::FitsValue(std::string("a note long enough to need a continuation card because it "
                                                    "goes onand on")));
            // Exactly one OBJECT card may remain: the primary's is replaced by the extension's
            // rather than kept beside it.
            EXPECT_EQ(std::count_if(header.cards().begin(), header.cards().end(),
                                    [](const std::string &text) { return FitsHeader::keywordOf(text) == "OBJECT"; }),
                      1);
        } else {
            // With INHERIT = F, the primary's keywords stay out of the header, while the pixels
            // still come from the extension.
            EXPECT_TRUE(engine::isEmpty(header.get("EXPTIME")));
        }
        EXPECT_EQ(reader.readImage().pixels, image.pixels);
    }
}

TEST(FitsFaults, ExtensionsOfUnknownTypeAreNotTakenForTheImage) {
    const std::vector<std::string> primary = {card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "0"),
                                              card("EXTEND", "T")};
    // Builds an extension header of the given XTENSION type holding a 2 x 2 16-bit image, so its
    // data is 8 bytes whatever the type.
    auto extension = [](const std::string &type) {
        return rawfits::header({card("XTENSION", "'" + type + "'"), card("BITPIX", "16"), card("NAXIS", "2"),
                                card("NAXIS1", "2"), card("NAXIS2", "2"), card("PCOUNT", "0"), card("GCOUNT", "1")});
    };
    // Big-endian 16-bit pixels 1, 2, 3, 4.
    const std::string pixels = rawfits::padToBlock(std::string("\0\1\0\2\0\3\0\4", 8), '\0');
    TemporaryFolder folder;

    const std::string both = folder.file("unknown then image.fits");
    // The unknown extension comes first. The reader must step over it by its declared size and
    // take the IMAGE extension after it, whose type value is blank-padded to eight characters.
    rawfits::write(both, rawfits::header(primary) + extension("XZQ-EXTN") + rawfits::zeroData(8) +
                             extension("IMAGE   ") + pixels);
    EXPECT_EQ(FitsImageReader(both).readImage().pixels, (engine::Pixels{1, 2, 3, 4}));

    const std::string onlyUnknown = folder.file("unknown only.fits");
    rawfits::write(onlyUnknown, rawfits::header(primary) + extension("XZQ-EXTN") + pixels);
    // With only the unknown extension present, its pixel bytes are not taken for an image, and the
    // reader raises NoImage.
    expectError(engine::err::NoImage, onlyUnknown, [&] { FitsImageReader reader(onlyUnknown); });
}

TEST(FitsFaults, ReadsGzipCompressedFitsAndRefusesACutOffOne) {
    TemporaryFolder folder;
    const Image image = testfits::makeImage(64, 48, [](int x, int y) { return 1000 + x * 7 + y * 300; });
    const std::string path = folder.file("archive frame.fits.gz");
    testfits::writeFits(path, image, 16, {{"EXPTIME", "120"}}, 32768);
    const FitsImageReader reader(path);
    EXPECT_EQ(reader.readImage().pixels, image.pixels);
    EXPECT_EQ(reader.header().get("EXPTIME"), engine::FitsValue(120.0));

    const std::string bytes = fileText(path);
    const std::string cut = folder.file("cut off.fits.gz");
    // Keeps half of the compressed bytes. The lambda both opens and reads, so the error may come
    // from either step, but it must be BadFits naming the path.
    rawfits::write(cut, bytes.substr(0, bytes.size() / 2));
    expectError(engine::err::BadFits, cut, [&] { FitsImageReader(cut).readImage(); });

    // The unpacked size in the last four bytes is what cfitsio allocates up front, 4 GiB
    // more when it is below the packed size.
    for (const std::string &claim :
         {std::string("\x00\x00\x00\x80", 4), std::string(4, '\0'), std::string("\x10\x00\x00\x00", 4)}) {
        const std::string claimsTooMuch = folder.file("claims too much.fits.gz");
        // Only the trailing size field of the gzip stream changes, each claim rewriting the same
        // file. Every claim must be refused when the reader is constructed.
        rawfits::write(claimsTooMuch, bytes.substr(0, bytes.size() - 4) + claim);
        expectError(engine::err::BadFits, claimsTooMuch, [&] { FitsImageReader reader(claimsTooMuch); });
    }
}

TEST(FitsFaults, AReaderKeepsItsFileThroughARenameAndRaisesWhenItIsCutShort) {
    TemporaryFolder folder;
    const Image first = testfits::makeImage(300, 200, [](int x, int y) { return x + y; });
    const std::string path = folder.file("light.fit");
    // Covers an integer frame stored with BZERO 32768 and a float frame without scaling.
    for (const int bitpix : {16, -32}) {
        SCOPED_TRACE(bitpix);
        testfits::writeFits(path, first, bitpix, {}, bitpix > 0 ? 32768 : 0);
        {
            // Another frame saved under the name (a temporary file renamed over it).
            const FitsImageReader reader(path);
            const std::string other = folder.file("other.fit");
            testfits::writeFits(other, Image(300, 200, 7.0f), bitpix, {}, bitpix > 0 ? 32768 : 0);
            // The rename replaces the directory entry only. The reader that opened the first file
            // must still return its pixels, not the 7.0 frame now under the name.
            std::filesystem::rename(other, path);
            EXPECT_EQ(reader.readImage().pixels, first.pixels);
        }
        testfits::writeFits(path, first, bitpix, {}, bitpix > 0 ? 32768 : 0);
        const FitsImageReader reader(path);
        // The file is halved after the reader has opened and checked it, so the shortfall only
        // shows while reading. readImage must then raise BadFits naming the path rather than
        // return part of the image.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2); // cut while it is open
        try {
            reader.readImage();
            ADD_FAILURE() << "no error raised";
        } catch (const AutomationError &error) {
            EXPECT_EQ(error.number(), engine::err::BadFits);
            EXPECT_NE(error.description().find(path), std::string::npos) << error.description();
        }
    }
}

TEST(FitsFaults, AsManyFramesOpenAtOnceUnderALowDescriptorLimit) {
    // A master's frames are all open at once. Readers that read plain files on descriptors
    // of their own must leave cfitsio room for one a frame, as before they had them.
    TemporaryFolder folder;
    const Image image = testfits::makeImage(40, 30, [](int x, int y) { return x * y; });
    const std::string path = folder.file("bias.fit");
    testfits::writeFits(path, image, 16, {}, 32768);
    // Only the soft limit is lowered, to 96, and the hard limit is left alone so the saved value
    // can be restored. Sixty readers fit at one descriptor each, but not at two, which would need
    // 120.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 96;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<FitsImageReader> readers;
    std::string failure;
    // A failure to open is recorded instead of thrown, so the limit is restored before any
    // expectation runs. The loop stops at the first failure.
    try {
        while (readers.size() < 60)
            readers.emplace_back(path);
    } catch (const AutomationError &error) {
        failure = error.description();
    }
    bool allRead = true;
    for (const FitsImageReader &reader : readers)
        allRead = allRead && reader.readImage().pixels == image.pixels;
    const std::size_t opened = readers.size();
    // Closing the readers releases their descriptors before the limit goes back up.
    readers.clear();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(opened, 60u);
    EXPECT_TRUE(allRead);
}

TEST(FitsFaults, InfinitePixelsSurviveReadingAndEverySixteenBitClipIsRecorded) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    TemporaryFolder folder;
    const std::string source = folder.file("special.fits");
    const Image image = testfits::makeImage(6, 1, [&](int x, int) {
        return std::vector<float>{nan, inf, -inf, -5.0f, 70000.0f, 100.0f}[static_cast<std::size_t>(x)];
    });
    testfits::writeFits(source, image, -32);
    const Image read = FitsImageReader(source).readImage();
    EXPECT_TRUE(std::isnan(read.pixels[0]));
    EXPECT_EQ(read.pixels[1], inf);
    EXPECT_EQ(read.pixels[2], -inf);

    const std::string saved = folder.file("saved.fit");
    // The last two arguments are not the clip range. The clean save below passes 1 and keeps 200
    // unclipped, so storing clips to 0..65535 regardless.
    engine::writeFits16(saved, read, FitsHeader(), 0, 65535);
    // NaN, -inf and -5 store 0; inf and 70000 store 65535; 100 is kept. The history counts 1 blank
    // (NaN), 2 negative (-inf, -5) and 2 above 65535 (inf, 70000).
    EXPECT_EQ(testfits::readPixelsWithCfitsio(saved), (std::vector<double>{0, 65535, 0, 0, 65535, 100}));
    EXPECT_NE(fileText(saved).find("HISTORY 16-bit save: 1 blank and 2 negative pixels stored as 0, 2 above 65535"),
              std::string::npos);

    const std::string clean = folder.file("clean.fit");
    // Values 0, 100 and 200 need no clipping, so no history line is written.
    engine::writeFits16(clean, testfits::makeImage(3, 2, [](int x, int) { return x * 100; }), FitsHeader(), 0, 1);
    EXPECT_EQ(fileText(clean).find("16-bit save"), std::string::npos);
}

TEST(FitsFaults, SixteenBitSaveRoundsHalvesToEvenAndClipsEveryPlane) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        float stored;
    };
    // Six pixels in each of three planes, in the planes' order.
    const std::vector<Case> cases{
        {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.49f, 3}, {32767.5f, 32768}, {32768.5f, 32768},
        {-0.0f, 0}, {1e-40f, 0}, {65534.5f, 65534}, {65535.4f, 65535}, {65535.6f, 65535}, {1e30f, 65535},
        {-1e30f, 0}, {-nan, 0}, {nan, 0}, {inf, 65535}, {-inf, 0}, {-0.4f, 0}};
    std::vector<Image> planes;
    for (std::size_t p = 0; p < 3; ++p)
        planes.push_back(testfits::makeImage(3, 2, [&](int x, int y) { return cases[p * 6 + y * 3 + x].value; }));
    TemporaryFolder folder;
    const std::string saved = folder.file("colour.fit");
    // Halves round to even: 2.5 to 2, both 32767.5 and 32768.5 to 32768, and 65534.5 to 65534. The
    // counts are 2 blank (-nan, nan), 3 negative (-1e30, -inf, -0.4) and 4 above (65535.4,
    // 65535.6, 1e30, inf).
    engine::writeFits16(saved, {&planes[0], &planes[1], &planes[2]}, FitsHeader(), 0, 65535);

    // Three planes read back as a colour image, so readPlanes returns all of them.
    const std::vector<Image> read = FitsImageReader(saved).readPlanes();
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(read[i / 6].pixels[i % 6], cases[i].stored) << "pixel " << i << " of value " << cases[i].value;
    // -0 is not below 0; 65535.4 is above 65535 although it rounds to it.
    EXPECT_NE(fileText(saved).find("HISTORY 16-bit save: 2 blank and 3 negative pixels stored as 0, 4 above 65535"),
              std::string::npos);
}

TEST(FitsFaults, SixteenBitSaveOfWideRowsStoresAndCountsEveryPixelAlike) {
    // Rows wide enough for the conversion's vectors (up to sixteen pixels) and their
    // leftovers: each special value at many places in a row (23 of them, cycled along rows of
    // 35), stored and counted as a single pixel would be.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Twenty-three values cycle along rows of 35, both odd, so each value falls at many different
    // positions relative to a sixteen-pixel vector and the leftover pixels.
    const std::vector<float> specials{0.5f,    1.5f,      2.5f, -0.0f, 1e-40f,   65534.5f, 65535.4f, 65535.6f, 1e30f,
                                      -1e30f, -nan,      nan,  inf,   -inf,     -0.4f,    -3.0f,    32767.5f, 1234.49f,
                                      7.0f,   40000.25f, 0.0f, 65535.0f, 3.5f};
    const Image image = testfits::makeImage(35, 16, [&](int x, int y) { return specials[(x + 35 * y) % specials.size()]; });
    std::vector<double> expected;
    std::size_t blank = 0, below = 0, above = 0;
    for (const float v : image.pixels) {
        // NaN compares false either way, so -nan counts only as blank. -0.0 is not below zero, and
        // 1e-40 counts as neither negative nor above.
        blank += std::isnan(v);
        below += v < 0.0f;
        above += v > 65535.0f;
        // NaN is tested first because clamping NaN returns NaN. nearbyint in the default rounding
        // mode takes halves to even.
        expected.push_back(std::isnan(v) ? 0.0 : std::nearbyint(std::clamp(static_cast<double>(v), 0.0, 65535.0)));
    }
    TemporaryFolder folder;
    const std::string saved = folder.file("wide.fit");
    engine::writeFits16(saved, image, FitsHeader(), 0, 65535);
    EXPECT_EQ(testfits::readPixelsWithCfitsio(saved), expected);
    const std::string history = "HISTORY 16-bit save: " + std::to_string(blank) + " blank and " + std::to_string(below) +
                                " negative pixels stored as 0, " + std::to_string(above) + " above 65535";
    EXPECT_NE(fileText(saved).find(history), std::string::npos) << history;
}

TEST(FitsFaults, SavingOverAReadOnlyFileIsRefusedWith75) {
    TemporaryFolder folder;
    const std::string path = folder.file("kept.fit");
    testfits::writeFits(path, testfits::makeImage(4, 4, [](int, int) { return 7; }), 16, {}, 32768);
    const std::string before = fileText(path);
    // Only read permission is left for owner, group and others.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // The refusal must be PathFileAccess naming the path. The old bytes must stay, and the folder
    // must still hold a single entry, so no temporary file is left.
    expectError(engine::err::PathFileAccess, path, [&] {
        engine::writeFits16(path, testfits::makeImage(4, 4, [](int, int) { return 9; }), FitsHeader(), 0, 1);
    });
    EXPECT_EQ(fileText(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(FitsFaults, HierarchKeywordsAreFoundByTheirFullName) {
    FitsHeader header;
    // Lookups ignore case and accept a name with or without HIERARCH. The doubled blank in the
    // second card's name collapses. A name that is only the start of a longer one finds nothing.
    header.appendCard("HIERARCH ESO DET TEMP = -120.5 / detector temperature");
    header.appendCard("HIERARCH ESO  INS FILT1 NAME='R_SPECIAL' / filter");
    header.appendCard("EXPTIME =                  300");
    struct Case {
        const char *keyword;
        engine::FitsValue expected;
    };
    for (const auto &c : {Case{"HIERARCH ESO DET TEMP", -120.5}, Case{"hierarch eso det temp", -120.5},
                          Case{"ESO DET TEMP", -120.5}, Case{"HIERARCH ESO INS FILT1 NAME", std::string("R_SPECIAL")},
                          Case{"EXPTIME", 300.0}, Case{"HIERARCH ESO DET", engine::FitsValue()}}) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(header.get(c.keyword), c.expected);
    }

    // As cfitsio writes them.
    TemporaryFolder folder;
    const std::string path = folder.file("eso.fits");
    testfits::writeFits(path, testfits::makeImage(2, 2, [](int, int) { return 1; }), -32,
                        {{"EXPTIME", "10"}});
    fitsfile *file = nullptr;
    int status = 0;
    double temperature = -110.25;
    // The file is reopened for writing so that cfitsio adds a HIERARCH card in its own layout,
    // which the reader's header must then parse.
    fits_open_diskfile(&file, path.c_str(), READWRITE, &status);
    fits_write_key(file, TDOUBLE, "HIERARCH ESO DET TEMP", &temperature, "detector", &status);
    fits_close_file(file, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(FitsImageReader(path).header().get("HIERARCH ESO DET TEMP"), engine::FitsValue(-110.25));
}
