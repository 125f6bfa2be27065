/*
 * Tests the application's calibration set: frames are added with CalAddBias, CalAddDark and
 * CalAddFlat, and CalSet (or a request for a master) combines them into master documents. The
 * masters are checked against a by-hand median or mean, and flats against their common level.
 * Frames of mismatched size must raise a calibration error naming the file. Unreadable files must
 * be refused. Header counts, exposures and temperatures must pass to the master, and a saved
 * master, added back as a frame, must give the same calibration as its raw frames.
 */
#include "CalibrationFixture.h"

#include "engine/core/AutomationError.h"
#include "engine/core/ErrorNumbers.h"

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace calibrationtest;
using engine::Image;

namespace {

/// Each pixel's median (sorted, middle or mean of the middle two) or mean over the frames.
Image combinedByHand(const std::vector<Image> &frames, bool median) {
    // The output takes its size from the first frame, so frames must be non-empty and all the same
    // size. The median and the mean are both worked in double before rounding to float.
    Image out(frames.front().width, frames.front().height);
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        std::vector<double> values;
        for (const Image &frame : frames)
            values.push_back(frame.pixels[i]);
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        double sum = 0.0;
        for (double v : values)
            sum += v;
        out.pixels[i] = static_cast<float>(median ? (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2)
                                                  : sum / static_cast<double>(n));
    }
    return out;
}

/// Frame i of a kind: the pattern plus a per-frame offset, with one cosmic-ray hit in frame 2.
std::vector<Image> noisyFrames(const Image &pattern, int count) {
    std::vector<Image> frames;
    for (int i = 0; i < count; ++i) {
        Image frame = pattern;
        for (std::size_t p = 0; p < frame.pixels.size(); ++p)
            frame.pixels[p] += static_cast<float>((p * 5 + static_cast<std::size_t>(i) * 3) % 7);
        if (i == 2)
            frame.at(4, 2) += 5000.0f;
        frames.push_back(frame);
    }
    return frames;
}

void expectImage(const Image &actual, const Image &expected, double tolerance) {
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    for (std::size_t i = 0; i < expected.pixels.size(); ++i)
        ASSERT_NEAR(actual.pixels[i], expected.pixels[i], tolerance) << "pixel " << i % width << ", " << i / width;
}

} // namespace

TEST_F(CalibrationTest, MastersAreTheMedianOrAverageOfTheirFrames) {
    // The bias follows the dark's setting; 3 bias frames (odd) and 4 darks (even count).
    const std::vector<Image> biases = noisyFrames(biasPattern(), 3);
    const std::vector<Image> darks = noisyFrames(mix(1.0, biasPattern(), 300.0, darkCurrentPattern()), 4);
    for (bool median : {true, false}) {
        SCOPED_TRACE(median ? "median" : "average");
        app_->CalClear();
        app_->CalMedianDark = median;
        for (std::size_t i = 0; i < biases.size(); ++i)
            ASSERT_TRUE(app_->CalAddBias(write("bias" + std::to_string(i) + ".fit", biases[i])));
        for (std::size_t i = 0; i < darks.size(); ++i)
            ASSERT_TRUE(app_->CalAddDark(write("dark" + std::to_string(i) + ".fit", darks[i])));
        app_->CalSet();
        // The master dark is expected to equal the straight combination of the dark frames, with
        // their bias still in.
        expectImage(app_->CalMasterBias()->imageArray(), combinedByHand(biases, median), 1e-3);
        expectImage(app_->CalMasterDark()->imageArray(), combinedByHand(darks, median), 1e-3);
        EXPECT_EQ(app_->CalMasterFlat(), nullptr) << "no flat frames, no master flat";
    }
}

TEST_F(CalibrationTest, FlatsAtDifferentLevelsCombineAtTheirCommonLevel) {
    // Flats at 1000, 2000 and 6000 ADU above the bias: scaled to the mean of their medians
    // (3000 times the vignette's median) whatever the method; the bias stays unscaled.
    const Image bias = biasPattern();
    const Image vignette = vignettePattern();
    // Worked out: each flat's median is its level times the vignette's median. Their mean is 3000
    // times that median, so the gains are 3, 1.5 and 0.5, and every flat becomes bias + 3000 ×
    // vignette.
    const Image expected = mix(1.0, bias, 3000.0, vignette);
    for (bool median : {true, false}) {
        SCOPED_TRACE(median ? "median" : "average");
        app_->CalClear();
        app_->CalMedianFlat = median;
        app_->CalAddBias(write("bias.fit", bias));
        for (double level : {1000.0, 2000.0, 6000.0})
            app_->CalAddFlat(write("flat" + std::to_string(int(level)) + ".fit", mix(1.0, bias, level, vignette)));
        app_->CalSet();
        expectImage(app_->CalMasterFlat()->imageArray(), expected, 0.05);

        const Image light = mix(1.0, bias, 500.0, vignette);
        const auto document = calibrate(write("light.fit", light));
        for (float v : document->imageArray().pixels)
            ASSERT_NEAR(v, 500.0 * meanOf(vignette), 0.01) << "a flat light comes out flat";
    }
}

TEST_F(CalibrationTest, RaisesWhenFrameSizesDifferNamingTheFile) {
    app_->CalAddBias(write("bias.fit", biasPattern()));
    app_->CalAddDark(write("dark.fit", biasPattern()));
    // This frame has one more row than the others. The error text is expected to name both sizes,
    // 8 x 7 and 8 x 6, together with this file's path.
    const std::string odd = write("odd-dark.fit", Image(width, height + 1, 300.0f));
    app_->CalAddDark(odd);
    try {
        app_->CalSet();
        FAIL() << "CalSet accepted frames of two sizes";
    } catch (const engine::AutomationError &error) {
        EXPECT_EQ(error.number(), engine::err::Calibration);
        EXPECT_NE(error.description().find(odd), std::string::npos) << error.description();
        EXPECT_NE(error.description().find("8 x 7"), std::string::npos) << error.description();
        EXPECT_NE(error.description().find("8 x 6"), std::string::npos) << error.description();
    }
    // A failed CalSet must leave no prepared calibration behind.
    EXPECT_EQ(app_->preparedCalibration(), nullptr);
}

TEST_F(CalibrationTest, AddRefusesFilesThatAreNotFitsImages) {
    const std::string text = folder_.file("notes.fit");
    std::ofstream(text) << "not a FITS file\n";
    struct Case {
        const char *label;
        std::string path;
        bool usable;
    };
    const Case cases[] = {
        {"missing", folder_.file("missing.fit"), false},
        {"not FITS", text, false},
        {"no image", write("empty.fit", Image()), false},
        {"16-bit frame", [&] {
             const std::string path = folder_.file("int.fit");
             testfits::writeFits(path, biasPattern(), 16, {}, 32768.0);
             return path;
         }(),
         true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(app_->CalAddBias(test.path), test.usable);
        EXPECT_EQ(app_->CalAddDark(test.path), test.usable);
        EXPECT_EQ(app_->CalAddFlat(test.path), test.usable);
    }
    app_->CalSet();
    // Of the four files, only one should count toward the master bias.
    EXPECT_EQ(engine::toText(app_->CalMasterBias()->GetFITSKey("NCOMBINE")), "1") << "only the usable frame was added";
}

TEST_F(CalibrationTest, MastersCarryCountExposureAndTemperatureOfTheirFrames) {
    app_->CalAddDark(write("dark1.fit", biasPattern(),
                           {{"IMAGETYP", "'Dark Frame'"}, {"EXPTIME", "100"}, {"CCD-TEMP", "-10"}, {"OBSERVER", "'Ana'"}}));
    app_->CalAddDark(write("dark2.fit", biasPattern(), {{"EXPTIME", "120"}, {"CCD-TEMP", "-12"}}));
    // This frame names its exposure and temperature under other keywords, EXPOSURE and TEMPERAT,
    // and they are still expected to count.
    app_->CalAddDark(write("dark3.fit", biasPattern(), {{"EXPOSURE", "110"}, {"TEMPERAT", "-11"}}));
    const auto master = app_->CalMasterDark(); // without a CalSet first: the master prepares the set

    ASSERT_NE(master, nullptr);
    EXPECT_EQ(engine::toText(master->GetFITSKey("NCOMBINE")), "3");
    // The frames give 100, 120 and 110, and 110 is both their mean and their median. The same
    // holds for the temperatures, -10, -12 and -11, giving -11.
    EXPECT_EQ(engine::toText(master->GetFITSKey("EXPTIME")), "110");
    EXPECT_EQ(engine::toText(master->GetFITSKey("CCD-TEMP")), "-11");
    EXPECT_EQ(engine::toText(master->GetFITSKey("IMAGETYP")), "Dark Frame") << "the first frame's cards travel";
    EXPECT_EQ(engine::toText(master->GetFITSKey("OBSERVER")), "Ana");
    EXPECT_EQ(app_->CalMasterBias(), nullptr);
    // Only the master dark exists, since no bias frames were added, so the application holds
    // exactly one document.
    EXPECT_EQ(app_->Documents().Count(), 1) << "the master is a document of the application";
}

TEST_F(CalibrationTest, ASavedMasterAddedAgainGivesTheSameCalibration) {
    // Whole-numbered frames with a median master, so the 16-bit save is exact.
    const Image bias = biasPattern();
    const std::vector<Image> darks = noisyFrames(mix(1.0, bias, 1000.0, darkCurrentPattern()), 3);
    std::vector<Image> roundedDarks;
    // Rounding makes every frame whole-numbered. The median of three whole numbers is one of them,
    // so the master survives the 16-bit save without loss.
    for (Image dark : darks) {
        for (float &v : dark.pixels)
            v = std::round(v);
        roundedDarks.push_back(dark);
    }
    app_->CalMedianDark = true;
    app_->CalScaleType = 1;
    app_->CalAddBias(write("bias.fit", bias));
    for (std::size_t i = 0; i < roundedDarks.size(); ++i)
        app_->CalAddDark(write("dark" + std::to_string(i) + ".fit", roundedDarks[i], {{"EXPTIME", "100"}}));
    app_->CalSet();
    // The light's EXPTIME is twice the darks' EXPTIME.
    const std::string lightPath = write("light.fit", mix(1.0, bias, 2000.0, darkCurrentPattern()), {{"EXPTIME", "200"}});
    const Image fromFrames = calibrate(lightPath)->imageArray();
    const std::string masterPath = folder_.file("master_DARK.fit");
    app_->CalMasterDark()->SaveFile(masterPath, 3, false, 1);

    app_->CalClear();
    app_->CalAddBias(write("bias.fit", bias));
    // The saved master is added as a single dark frame, in place of the three raw frames.
    ASSERT_TRUE(app_->CalAddDark(masterPath));
    app_->CalSet();
    expectImage(calibrate(lightPath)->imageArray(), fromFrames, 1e-3);
    const auto master = app_->CalMasterDark();
    // The count read back is expected to be 3, the number of raw frames, not 1 for the one file
    // added.
    EXPECT_EQ(engine::toText(master->GetFITSKey("NCOMBINE")), "3") << "one master stands for its raw frames";
    expectImage(master->imageArray(), combinedByHand(roundedDarks, true), 1e-3);
}
