/*
 * Checks FitsImageReader and writeFits16 against files written and read by cfitsio through the
 * testfits helpers. Reading covers scaling for each BITPIX and chunked frames compared with
 * cfitsio's own values. It also covers undefined pixels, row ranges, header filtering, extensions,
 * tile compression, trailing bytes, cubes versus colour planes, and the error number for each bad
 * file. Writing covers rounding and clipping to unsigned 16 bits, a data unit identical to
 * cfitsio's, header round trips, and failed or in-place saves.
 */
#include "FolderContents.h"
#include "TemporaryFolder.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/fits/FitsFile.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>

using engine::AutomationError;
using engine::FitsHeader;
using engine::FitsImageReader;
using engine::Image;

namespace {

/// Expects `action` to raise `number` with a description that names `path`.
template <class Action>
void expectError(int number, const std::string &path, Action action) {
    // Fails if the action returns. Errors other than AutomationError are not caught.
    try {
        action();
        ADD_FAILURE() << "no error raised";
    } catch (const AutomationError &error) {
        EXPECT_EQ(error.number(), number);
        EXPECT_NE(error.description().find(path), std::string::npos) << error.description();
    }
}

} // namespace

TEST(FitsRead, AppliesScalingForEveryBitpix) {
    struct Case {
        const char *label;
        int bitpix;
        double bzero, bscale;
        std::vector<float> values;
    };
    // Unsigned 16-bit uses BZERO 32768, so stored -32768..32767 hold 0..65535. The scaled case
    // stores s as 2s + 100: -65436 is 2 x -32768 + 100, and 65634 is 2 x 32767 + 100. 2147483520
    // is 2^31 - 128, the largest float below 2^31.
    const Case cases[] = {
        {"8-bit", 8, 0, 1, {0, 1, 127, 255, 42, 200}},
        {"signed 16-bit", 16, 0, 1, {-32768, -1, 0, 1, 32767, 1234}},
        {"unsigned 16-bit", 16, 32768, 1, {0, 1, 32767, 32768, 65535, 40000}},
        {"scaled 16-bit", 16, 100, 2, {100, 102, -65436, 65634, 0, 4}},
        {"32-bit", 32, 0, 1, {-2147483648.0f, -7, 0, 7, 2147483520.0f, 123456}},
        {"float", -32, 0, 1, {-1.5f, 0.25f, 3.0e10f, 1.0e-20f, 0, 65535.5f}},
        {"double", -64, 0, 1, {-1.5f, 0.125f, 1.0e30f, 7, 0, 1.0e-3f}},
    };
    TemporaryFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const Image written = testfits::makeImage(3, 2, [&](int x, int y) { return c.values[y * 3 + x]; });
        const auto path = folder.file("scaled.fit");
        // The file name is reused, so each case overwrites the last.
        testfits::writeFits(path, written, c.bitpix, {}, c.bzero, c.bscale);

        const FitsImageReader reader(path);
        ASSERT_EQ(reader.width(), 3);
        ASSERT_EQ(reader.height(), 2);
        EXPECT_EQ(reader.readImage().pixels, written.pixels);
    }
}

TEST(FitsRead, FramesOfManyChunksReadAsCfitsioScalesThem) {
    // 300 x 250 pixels: several of the reader's chunks, rows that straddle them.
    struct Case {
        const char *label;
        int bitpix;
        double bzero, bscale;
        double low, high; // the stored values' range, before scaling
    };
    const Case cases[] = {
        {"unsigned 16-bit", 16, 32768, 1, -32768, 32767},
        {"signed 16-bit", 16, 0, 1, -32768, 32767},
        {"16-bit, fractional zero", 16, 0.25, 1, -32768, 32767},
        {"16-bit, scaled", 16, -3.5, 2.5, -32768, 32767},
        {"8-bit, negative zero", 8, -128, 1, 0, 255},
        {"32-bit, past float precision", 32, 2147483648.0, 1, -2147483648.0, 2147483647.0},
    };
    TemporaryFolder folder;
    // A fixed seed keeps the random frames the same on every run.
    std::mt19937 random(3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        std::uniform_real_distribution<double> stored(c.low, c.high);
        const Image written =
            testfits::makeImage(300, 250, [&](int, int) { return std::nearbyint(stored(random)) * c.bscale + c.bzero; });
        const auto path = folder.file("frame.fit");
        testfits::writeFits(path, written, c.bitpix, {}, c.bzero, c.bscale);
        engine::Pixels expected;
        for (const double value : testfits::readPixelsWithCfitsio(path))
            expected.push_back(static_cast<float>(value));

        const FitsImageReader reader(path);
        EXPECT_EQ(reader.readImage().pixels, expected);
        std::vector<float> rows(300 * 120);
        // Rows 100 to 219 are read on their own and must equal the full read from pixel 300 x 100
        // on.
        reader.readRows(100, 120, rows.data());
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), expected.begin() + 300 * 100));
    }
}

TEST(FitsRead, UndefinedPixelsReadAsNaN) {
    struct Case {
        const char *label;
        int bitpix;
        std::vector<testfits::Card> cards;
        float undefined;
        double bzero;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the unsigned case, BLANK 0 with BZERO 32768 marks stored 0, which is physical 32768, so
    // writing 32768 leaves the pixel undefined. For floats, NaN itself is undefined.
    const Case cases[] = {
        {"16-bit BLANK", 16, {{"BLANK", "-32768"}}, -32768.0f, 0},
        {"unsigned 16-bit BLANK", 16, {{"BLANK", "0"}}, 32768.0f, 32768},
        {"8-bit BLANK", 8, {{"BLANK", "255"}}, 255.0f, 0},
        {"float NaN", -32, {}, nan, 0},
    };
    TemporaryFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto path = folder.file("blank.fit");
        // The two pixels where x + y is 1 are undefined; the other two hold 7.
        const Image written = testfits::makeImage(2, 2, [&](int x, int y) { return x + y == 1 ? c.undefined : 7.0f; });
        testfits::writeFits(path, written, c.bitpix, c.cards, c.bzero, 1);
        const Image image = FitsImageReader(path).readImage();
        EXPECT_EQ(image.at(0, 0), 7.0f);
        EXPECT_TRUE(std::isnan(image.at(1, 0)));
        EXPECT_TRUE(std::isnan(image.at(0, 1)));
        EXPECT_EQ(image.at(1, 1), 7.0f);
    }
}

TEST(FitsRead, ReadsRowRangesAndRejectsRowsOutsideTheImage) {
    TemporaryFolder folder;
    const auto path = folder.file("rows.fit");
    const Image written = testfits::makeImage(5, 7, [](int x, int y) { return 10 * y + x; });
    testfits::writeFits(path, written, 16);
    const FitsImageReader reader(path);

    std::vector<float> rows(5 * 3);
    // Rows 2, 3 and 4 give fifteen values starting at row 2 of the written image.
    reader.readRows(2, 3, rows.data());
    EXPECT_EQ(rows, std::vector<float>(written.row(2), written.row(5)));

    // The refused ranges are a negative first row, rows 5 to 7 of a 7-row image, and eight rows
    // from 0.
    for (auto [first, count] : {std::pair{-1, 2}, std::pair{5, 3}, std::pair{0, 8}}) {
        SCOPED_TRACE(first);
        expectError(engine::err::SubscriptOutOfRange, path, [&] { reader.readRows(first, count, rows.data()); });
    }
}

TEST(FitsRead, KeepsHeaderCardsButNotTheDataLayout) {
    TemporaryFolder folder;
    const auto path = folder.file("header.fit");
    testfits::writeFits(path, Image(4, 4, 1.0f), 16,
                        {{"EXPTIME", "300"}, {"OBJECT", "'M 31    '"}, {"BLANK", "-32768"}, {"FILTER", "'Red'"}},
                        32768, 1);
    const FitsHeader header = FitsImageReader(path).header();

    EXPECT_EQ(header.get("EXPTIME"), engine::FitsValue(300.0));
    // Trailing blanks inside OBJECT's quotes are dropped.
    EXPECT_EQ(header.get("OBJECT"), engine::FitsValue(std::string("M 31")));
    EXPECT_EQ(header.get("FILTER"), engine::FitsValue(std::string("Red")));
    // Every kept card is 80 characters, and none counts as data layout by isDataLayoutKeyword.
    for (const auto &card : header.cards()) {
        SCOPED_TRACE(card);
        EXPECT_EQ(card.size(), 80u);
        EXPECT_FALSE(FitsHeader::isDataLayoutKeyword(FitsHeader::keywordOf(card)));
    }
}

TEST(FitsRead, TakesTheImageExtensionWhenThePrimaryIsEmpty) {
    TemporaryFolder folder;
    const auto path = folder.file("extension.fits");
    const Image written = testfits::makeImage(6, 4, [](int x, int y) { return x * 0.5 - y; });
    testfits::writeFitsExtension(path, written);

    const FitsImageReader reader(path);
    EXPECT_EQ(reader.readImage().pixels, written.pixels);
}

TEST(FitsRead, ReadsTileCompressedImagesWithTheirCards) {
    TemporaryFolder folder;
    const auto path = folder.file("light.fits.fz");
    const Image written = testfits::makeImage(300, 200, [](int x, int y) { return 40000 + 7 * x + y; });
    testfits::writeFitsCompressed(path, written, {{"EXPTIME", "30"}});

    const FitsImageReader reader(path);
    EXPECT_EQ(reader.readImage().pixels, written.pixels);
    ASSERT_EQ(reader.header().cards().size(), 1u) << "the compression table's own cards must not show";
    EXPECT_EQ(reader.header().get("EXPTIME"), engine::FitsValue(30.0));
}

TEST(FitsRead, IgnoresBytesAfterTheImage) {
    TemporaryFolder folder;
    const auto path = folder.file("trailing.fit");
    const Image written = testfits::makeImage(6, 4, [](int x, int y) { return x * y; });
    testfits::writeFits(path, written, 16);
    // Text appended after the last unit must not stop the read.
    std::ofstream(path, std::ios::binary | std::ios::app) << "camera junk after the last unit";

    EXPECT_EQ(FitsImageReader(path).readImage().pixels, written.pixels);
}

TEST(FitsRead, TakesTheFirstPlaneOfACubeAndSaysSo) {
    TemporaryFolder folder;
    const auto path = folder.file("cube.fit");
    const Image first = testfits::makeImage(4, 3, [](int x, int y) { return x + 4 * y; });
    // Three planes are a colour image; a cube of any other depth is not.
    testfits::writeFitsCube(path, {first, Image(4, 3, 99.0f), Image(4, 3, -5.0f), Image(4, 3, 7.0f)});

    const FitsImageReader reader(path);
    // Four planes are not a colour image. Only the first is offered, and a HISTORY card says which
    // plane was taken.
    EXPECT_EQ(reader.planeCount(), 1);
    EXPECT_EQ(reader.readImage().pixels, first.pixels);
    ASSERT_EQ(reader.readPlanes().size(), 1u);
    const auto history = reader.header().get("HISTORY");
    ASSERT_TRUE(std::holds_alternative<std::string>(history));
    EXPECT_NE(std::get<std::string>(history).find("Plane 1 of 4"), std::string::npos);
}

TEST(FitsRead, ReadsEveryPlaneOfAColourImage) {
    TemporaryFolder folder;
    const auto path = folder.file("colour.fit");
    const Image red = testfits::makeImage(4, 3, [](int x, int y) { return x + 4 * y; });
    const Image green = testfits::makeImage(4, 3, [](int x, int y) { return 100 + x * y; });
    const Image blue = testfits::makeImage(4, 3, [](int x, int y) { return -x - y; });
    testfits::writeFitsCube(path, {red, green, blue});

    const FitsImageReader reader(path);
    EXPECT_EQ(reader.planeCount(), 3);
    const auto planes = reader.readPlanes();
    ASSERT_EQ(planes.size(), 3u);
    EXPECT_EQ(planes[0].pixels, red.pixels);
    EXPECT_EQ(planes[1].pixels, green.pixels);
    EXPECT_EQ(planes[2].pixels, blue.pixels);
    EXPECT_EQ(reader.readImage().pixels, red.pixels);
    std::vector<float> row(4);
    // Row 2 of plane 2, the blue one, starts at pixel 2 x 4 = 8; plane index 3 is past the last
    // plane.
    reader.readRows(2, 1, row.data(), 2);
    EXPECT_EQ(row, std::vector<float>(blue.pixels.begin() + 8, blue.pixels.end()));
    // Reading a colour image adds no HISTORY card.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(reader.header().get("HISTORY")));
    expectError(engine::err::SubscriptOutOfRange, path, [&] { reader.readRows(0, 1, row.data(), 3); });
}

TEST(FitsRead, BadFilesRaiseTheirNumberNamingTheFile) {
    TemporaryFolder folder;
    const auto valid = folder.file("valid.fit");
    testfits::writeFits(valid, Image(100, 100, 7.0f), 16);
    const std::string validBytes = fileText(valid);

    struct Case {
        const char *name;
        std::optional<std::string> content; // the file's bytes; no file when absent
        int number;
    };
    // The valid file holds 100 x 100 16-bit pixels, 20000 data bytes. truncated-data keeps 5000 of
    // them after the first 2880-byte block, and truncated-header only 400 bytes. Text and empty
    // files are NotFits rather than BadFits.
    const Case cases[] = {
        {"missing.fit", std::nullopt, engine::err::FileNotFound},
        {"text.fit", "This is a shopping list, not an image.\r\n", engine::err::NotFits},
        {"empty.fit", "", engine::err::NotFits},
        {"truncated-data.fit", validBytes.substr(0, 2880 + 5000), engine::err::BadFits},
        {"truncated-header.fit", validBytes.substr(0, 400), engine::err::BadFits},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder.file(c.name);
        if (c.content)
            std::ofstream(path, std::ios::binary) << *c.content;
        expectError(c.number, path, [&] { FitsImageReader reader(path); });
    }

    const auto tableOnly = folder.file("table.fits");
    testfits::writeFitsTableOnly(tableOnly);
    expectError(engine::err::NoImage, tableOnly, [&] { FitsImageReader reader(tableOnly); });
    // Opening a folder as a file raises PathFileAccess.
    expectError(engine::err::PathFileAccess, folder.path().string(),
                [&] { FitsImageReader reader(folder.path().string()); });
}

TEST(FitsWrite, RoundsAndClipsToUnsigned16Bits) {
    TemporaryFolder folder;
    const auto path = folder.file("clipped.fit");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Halves go to the even neighbour, as nearbyint rounds.
    const std::vector<float> values = {-5.0f, -0.4f, 0.4f,     0.6f,     1.5f,  1234.49f, 65534.6f,
                                       70000.0f, nan, 65535.0f, 2.5f, 65534.5f, inf, -inf};
    // -0.4 and 0.4 store 0, 0.6 stores 1, 1.5 and 2.5 store 2, and 65534.6 rounds up to 65535. NaN
    // and -inf store 0; inf and 70000 store 65535.
    const std::vector<double> expected = {0, 0, 0, 1, 2, 1234, 65535, 65535, 0, 65535, 2, 65534, 65535, 0};
    Image image(7, 2);
    image.pixels.assign(values.begin(), values.end());

    engine::writeFits16(path, image, {}, 0, 65535);

    int width = 0, height = 0, bitpix = 0;
    EXPECT_EQ(testfits::readPixelsWithCfitsio(path, &width, &height, &bitpix), expected);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(bitpix, 16);
    // Stored as signed 16 bits with BZERO 32768 and BSCALE 1, the unsigned layout cfitsio reads.
    EXPECT_EQ(testfits::readKeywordWithCfitsio(path, "BZERO"), "32768");
    EXPECT_EQ(testfits::readKeywordWithCfitsio(path, "BSCALE"), "1");
}

TEST(FitsWrite, SixteenBitDataUnitIsTheOneCfitsioWrites) {
    // Whole 16-bit values of the full range, so that both writers store the same numbers:
    // the data units, their padding included, must match byte for byte. Over two megabytes of
    // them, more than the save hands to the system in one piece.
    TemporaryFolder folder;
    constexpr int width = 1201, height = 997;
    // The two multipliers, taken mod 65536, spread values over the whole 0..65535 range.
    const Image image = testfits::makeImage(width, height, [](int x, int y) { return (x * 7919 + y * 104729) % 65536; });
    const auto ours = folder.file("ours.fit");
    const auto theirs = folder.file("theirs.fit");
    engine::writeFits16(ours, image, {}, 0, 65535);
    testfits::writeFits(theirs, image, 16, {}, 32768);

    const std::string ourBytes = fileText(ours), theirBytes = fileText(theirs);
    // The data unit is the pixel bytes rounded up to whole 2880-byte blocks: 1201 x 997 x 2 =
    // 2394794 bytes, which needs 832 blocks, or 2396160 bytes. The headers differ, so only that
    // many bytes at the end of each file are compared.
    const std::size_t dataUnit = (width * height * 2 + 2879) / 2880 * 2880;
    ASSERT_EQ(ourBytes.size() % 2880, 0u);
    ASSERT_GT(ourBytes.size(), dataUnit);
    ASSERT_GT(theirBytes.size(), dataUnit);
    EXPECT_TRUE(ourBytes.compare(ourBytes.size() - dataUnit, dataUnit, theirBytes, theirBytes.size() - dataUnit,
                                 dataUnit) == 0);
}

TEST(FitsWrite, EveryPixelSurvivesARoundTrip) {
    TemporaryFolder folder;
    const auto path = folder.file("full-range.fit");
    // Every 16-bit value once, in a 256 x 256 image.
    const Image written = testfits::makeImage(256, 256, [](int x, int y) { return y * 256 + x; });
    engine::writeFits16(path, written, {}, 0, 65535);

    std::vector<double> expected(written.pixels.begin(), written.pixels.end());
    EXPECT_EQ(testfits::readPixelsWithCfitsio(path), expected);
    EXPECT_EQ(FitsImageReader(path).readImage().pixels, written.pixels);
}

TEST(FitsWrite, KeepsHeaderCardsAndReplacesDisplayLimits) {
    TemporaryFolder folder;
    const auto source = folder.file("source.fit");
    testfits::writeFits(source, Image(8, 8, 100.0f), -32,
                        {{"EXPTIME", "300"}, {"CCD-TEMP", "-19.5"}, {"OBSERVER", "'O''Brien'"},
                         {"CBLACK", "12"}, {"CWHITE", "4000"}, {"NOVALUE", ""}});
    FitsHeader header = FitsImageReader(source).header();
    // The 150-character value with quotes spans continuation cards, and the HISTORY card is
    // appended as raw text.
    header.set("LONGTEXT", std::string(150, 'x') + "'end'");
    header.appendCard("HISTORY calibrated");

    const auto saved = folder.file("saved.fit");
    engine::writeFits16(saved, Image(8, 8, 100.0f), header, 50, 60000);
    // Saved twice more: nothing may be added or repeated by a round trip.
    engine::writeFits16(saved, Image(8, 8, 100.0f), FitsImageReader(saved).header(), 50, 60000);
    const FitsHeader reread = FitsImageReader(saved).header();

    // cfitsio's raw value text shows the number and the quoted text kept as they were read.
    EXPECT_EQ(testfits::readKeywordWithCfitsio(saved, "EXPTIME"), "300");
    EXPECT_EQ(testfits::readKeywordWithCfitsio(saved, "OBSERVER"), "'O''Brien'");
    EXPECT_EQ(reread.get("CCD-TEMP"), engine::FitsValue(-19.5));
    EXPECT_EQ(reread.get("OBSERVER"), engine::FitsValue(std::string("O'Brien")));
    EXPECT_EQ(reread.get("LONGTEXT"), engine::FitsValue(std::string(150, 'x') + "'end'"));
    EXPECT_TRUE(engine::isEmpty(reread.get("NOVALUE")));
    EXPECT_EQ(reread.get("CBLACK"), engine::FitsValue(50.0));
    EXPECT_EQ(reread.get("CWHITE"), engine::FitsValue(60000.0));

    // The reread cards must equal the edited header with only CBLACK and CWHITE replaced. Nothing
    // may be added, dropped or repeated by saving twice, and NOVALUE stays empty.
    FitsHeader expected = header;
    expected.set("CBLACK", 50.0);
    expected.set("CWHITE", 60000.0);
    EXPECT_EQ(reread.cards(), expected.cards());
}

TEST(FitsWrite, SavingOverTheSourceFileReplacesItCleanly) {
    TemporaryFolder folder;
    const auto path = folder.file("light.fit");
    testfits::writeFits(path, testfits::makeImage(20, 10, [](int x, int y) { return x * y; }), 16, {{"EXPTIME", "60"}});

    // The reader stays open while its own file is saved over.
    FitsImageReader reader(path);
    Image image = reader.readImage();
    for (float &v : image.pixels)
        v += 1000.0f;
    engine::writeFits16(path, image, reader.header(), 1000, 1200);

    EXPECT_EQ(FitsImageReader(path).readImage().pixels, image.pixels);
    EXPECT_EQ(testfits::readKeywordWithCfitsio(path, "EXPTIME"), "60");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"light.fit"}) << "temporary file left behind";
}

TEST(FitsWrite, FailedSaveRaises75AndLeavesFilesAsTheyWere) {
    TemporaryFolder folder;
    const auto existing = folder.file("existing.fit");
    testfits::writeFits(existing, Image(4, 4, 1.0f), 16);
    const std::string existingBytes = fileText(existing);
    std::filesystem::create_directory(folder.file("subfolder"));
    std::ofstream(folder.file("subfolder/kept.txt")) << "kept";

    // Three targets that cannot be written, each for the reason noted beside it.
    const std::string targets[] = {
        folder.file("no such folder/out.fit"), // folder does not exist
        folder.file("subfolder"),              // target is a folder
        existing + "/out.fit",                 // "folder" is a file
    };
    for (const auto &target : targets) {
        SCOPED_TRACE(target);
        expectError(engine::err::PathFileAccess, target,
                    [&] { engine::writeFits16(target, Image(4, 4, 9.0f), {}, 0, 10); });
    }
    // After the failures, the existing file and the folder contents are unchanged, and no new
    // entry appears in either folder.
    EXPECT_EQ(fileText(existing), existingBytes);
    EXPECT_EQ(fileText(folder.file("subfolder/kept.txt")), "kept");
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"existing.fit", "subfolder"}));
    EXPECT_EQ(folderEntries(folder.file("subfolder")), std::vector<std::string>{"kept.txt"});
}
