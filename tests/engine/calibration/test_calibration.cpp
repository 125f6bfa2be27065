/*
 * Checks calibration of a light by the bias, dark and flat sets that the application holds. Darks
 * are scaled by exposure, by exposure and temperature, or by a manual factor. Dark current comes
 * out of flats only with CalAutoFlat. Pixels without positive flat signal are left unflattened.
 * Failures raise err::Calibration naming the light and what is missing or mismatched, and leave
 * the light unchanged. CalAdd* collects frames, CalSet prepares the set, and Document::Calibrate
 * applies it. referenceCalibration recomputes the expected result in doubles.
 */
#include "CalibrationFixture.h"

#include "engine/core/AutomationError.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/display/DisplayLimits.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace calibrationtest;
using engine::Image;

namespace {

/// Calibration written out pixel by pixel in doubles from its definition:
/// (L - B - k * d) / f with d = D - B (D without bias), f = (F - B - a * d) / mean.
std::vector<double> referenceCalibration(const Image &light, const Image *bias, const Image *dark, const Image *flat,
                                         double k, double a) {
    // Without a flat, every factor stays 1.0, so the light is only bias- and dark-subtracted.
    const std::size_t n = light.pixels.size();
    std::vector<double> flatField(n, 1.0);
    if (flat) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double b = bias ? bias->pixels[i] : 0.0;
            const double d = dark ? dark->pixels[i] - b : 0.0;
            flatField[i] = flat->pixels[i] - b - a * d;
            sum += flatField[i];
        }
        // Dividing by the mean, sum / n, makes the flat average 1, so flattening keeps the overall
        // level of the light.
        for (double &f : flatField)
            f /= sum / static_cast<double>(n);
    }
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double b = bias ? bias->pixels[i] : 0.0;
        const double d = dark ? dark->pixels[i] - b : 0.0;
        const double value = light.pixels[i] - b - k * d;
        // A flat value of zero or below would blow up or flip the sign, so such pixels keep the
        // subtracted value undivided.
        out[i] = flatField[i] > 0.0 ? value / flatField[i] : value;
    }
    return out;
}

void expectPixels(const Image &actual, const std::vector<double> &expected, double tolerance) {
    ASSERT_EQ(actual.pixels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(actual.pixels[i], expected[i], tolerance) << "pixel " << i % width << ", " << i / width;
}

// Returns the raised description, or "no error". number is written only when something was raised.
std::string describe(const std::function<void()> &call, int *number = nullptr) {
    try {
        call();
    } catch (const engine::AutomationError &error) {
        if (number)
            *number = error.number();
        return error.description();
    }
    return "no error";
}

} // namespace

TEST_F(CalibrationTest, ScalesDarkCurrentByExposureAndTemperature) {
    // Darks of 100 s at -16 C. The light holds k times the dark's current, so with the right
    // k the result is exactly the sky, flattened.
    struct Case {
        const char *label;
        int scaleType;
        double manualScale;
        std::vector<testfits::Card> lightCards;
        bool withBias;
        double k;
    };
    const std::vector<testfits::Card> light200{{"EXPTIME", "200"}, {"CCD-TEMP", "-10"}};
    // The cases imply that dark current doubles for each 6 C of warming. 200 s at -10 C against
    // 100 s darks at -16 C gives 2 x 2 = 4. 100 s at -22 C gives 1 x 0.5. EXPOSURE counts when
    // EXPTIME is absent, so 50 s gives 0.5. Without a bias the dark can't be split from the bias,
    // so it is subtracted whole whatever the scale type.
    const Case cases[] = {
        {"none", 0, 1.0, light200, true, 1.0},
        {"exposure", 1, 1.0, light200, true, 2.0},
        {"exposure, EXPOSURE keyword", 1, 1.0, {{"EXPOSURE", "50"}}, true, 0.5},
        {"exposure and temperature", 2, 1.0, light200, true, 4.0},
        {"exposure and TEMPERAT keyword", 2, 1.0, {{"EXPTIME", "100"}, {"TEMPERAT", "-22"}}, true, 0.5},
        {"manual", 3, 0.25, light200, true, 0.25},
        {"no bias: dark applied whole", 1, 1.0, light200, false, 1.0},
    };
    const Image vignette = vignettePattern();
    const Image sky = testfits::makeImage(width, height, [](int x, int y) { return 1000 + 10 * x - 7 * y; });
    // Scaling by one over the vignette's mean means that dividing by the mean-normalised flat
    // gives the sky back exactly.
    const Image skyThroughOptics = mix(1.0 / meanOf(vignette), [&] {
        Image product = sky;
        for (std::size_t i = 0; i < product.pixels.size(); ++i)
            product.pixels[i] *= vignette.pixels[i];
        return product;
    }());
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        app_->CalClear();
        app_->CalScaleType = test.scaleType;
        app_->CalManualScale = test.manualScale;
        // A zero bias lets the no-bias case build its dark and light with the same sums as the
        // others.
        const Image bias = test.withBias ? biasPattern() : Image(width, height, 0.0f);
        const Image darkCurrent = mix(100.0, darkCurrentPattern());
        if (test.withBias) {
            ASSERT_TRUE(app_->CalAddBias(write("bias.fit", bias)));
        }
        ASSERT_TRUE(app_->CalAddDark(
            write("dark.fit", mix(1.0, bias, 1.0, darkCurrent), {{"EXPTIME", "100"}, {"CCD-TEMP", "-16"}})));
        ASSERT_TRUE(app_->CalAddFlat(write("flat.fit", mix(1.0, bias, 20000.0, vignette), {{"EXPTIME", "2"}})));
        app_->CalSet();

        const Image light = mix(1.0, mix(1.0, bias, test.k, darkCurrent), 1.0, skyThroughOptics);
        const auto document = calibrate(write("light.fit", light, test.lightCards));
        expectPixels(document->imageArray(), std::vector<double>(sky.pixels.begin(), sky.pixels.end()), 0.02);
        // CALSTAT lists which of bias, dark and flat were applied.
        EXPECT_EQ(engine::toText(document->GetFITSKey("CALSTAT")), test.withBias ? "BDF" : "DF");
    }
}

TEST_F(CalibrationTest, TakesDarkCurrentOutOfFlatsOnlyWithAutoFlat) {
    // Flats of 10 s hold a tenth of the 100 s darks' current.
    struct Case {
        bool autoFlat;
        bool withBias;
        double flatDarkShare; // a in f = F - B - a * d
    };
    const Image darkCurrent = mix(100.0, darkCurrentPattern());
    // With a bias, 10 s flats against 100 s darks give a share of 0.1. Without a bias the dark
    // goes out of the flat whole, and without auto flat none of it does.
    for (const Case &test : {Case{true, true, 0.1}, Case{false, true, 0.0}, Case{true, false, 1.0},
                             Case{false, false, 0.0}}) {
        SCOPED_TRACE(std::string(test.autoFlat ? "auto flat" : "plain flat") + (test.withBias ? ", bias" : ", no bias"));
        app_->CalClear();
        app_->CalAutoFlat = test.autoFlat;
        const Image bias = biasPattern();
        const Image dark = mix(1.0, bias, 1.0, darkCurrent);
        const Image flat = mix(1.0, mix(1.0, bias, 0.1, darkCurrent), 20000.0, vignettePattern());
        if (test.withBias)
            app_->CalAddBias(write("bias.fit", bias));
        app_->CalAddDark(write("dark.fit", dark, {{"EXPTIME", "100"}}));
        app_->CalAddFlat(write("flat.fit", flat, {{"EXPTIME", "10"}}));
        app_->CalSet();
        // The light and the darks are both 100 s, so the dark goes in at a factor of 1.
        const Image light = mix(1.0, dark, 3000.0, vignettePattern());

        const auto document = calibrate(write("light.fit", light, {{"EXPTIME", "100"}}));
        expectPixels(document->imageArray(),
                     referenceCalibration(light, test.withBias ? &bias : nullptr, &dark, &flat, 1.0,
                                          test.flatDarkShare),
                     0.02);
    }
}

TEST_F(CalibrationTest, LeavesPixelsWithoutFlatSignalUnflattened) {
    Image flat = mix(1000.0, vignettePattern());
    flat.at(2, 3) = 0.0f;
    // One flat pixel with no signal and one below zero. Both must stay unflattened.
    flat.at(5, 1) = -50.0f;
    app_->CalAddFlat(write("flat.fit", flat));
    app_->CalSet();
    const Image light = testfits::makeImage(width, height, [](int x, int y) { return 500 + x * y; });

    const auto document = calibrate(write("light.fit", light));
    expectPixels(document->imageArray(), referenceCalibration(light, nullptr, nullptr, &flat, 1.0, 0.0), 0.01);
    EXPECT_FLOAT_EQ(document->imageArray().at(2, 3), light.at(2, 3));
    EXPECT_FLOAT_EQ(document->imageArray().at(5, 1), light.at(5, 1));
    EXPECT_EQ(engine::toText(document->GetFITSKey("CALSTAT")), "F");
    EXPECT_FLOAT_EQ(document->StretchMax(), engine::automaticDisplayLimits(document->imageArray()).second)
        << "the display limits follow the calibrated levels";
}

TEST_F(CalibrationTest, RaisesWhenAScaleNeedsWhatAHeaderDoesNotGive) {
    struct Case {
        const char *label;
        int scaleType;
        bool autoFlat;
        std::vector<testfits::Card> darkCards, lightCards;
        const char *named; // what the description must name
    };
    // The auto-flat case needs the darks' exposure to size their share of the flat even with
    // scaling off, so it names dark.fit. A zero dark exposure would divide by zero, so it is
    // refused as not positive.
    const Case cases[] = {
        {"light without exposure", 1, false, {{"EXPTIME", "100"}}, {}, "EXPTIME"},
        {"darks without exposure", 1, false, {}, {{"EXPTIME", "100"}}, "dark.fit"},
        {"light without temperature", 2, false, {{"EXPTIME", "100"}, {"CCD-TEMP", "-10"}}, {{"EXPTIME", "100"}},
         "CCD-TEMP"},
        {"darks of no exposure", 1, false, {{"EXPTIME", "0"}}, {{"EXPTIME", "100"}}, "positive exposure"},
        {"flat dark share without dark exposure", 0, true, {}, {}, "dark.fit"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        app_->CalClear();
        app_->CalScaleType = test.scaleType;
        app_->CalAutoFlat = test.autoFlat;
        app_->CalAddBias(write("bias.fit", biasPattern()));
        app_->CalAddDark(write("dark.fit", mix(1.0, biasPattern(), 50.0, darkCurrentPattern()), test.darkCards));
        app_->CalAddFlat(write("flat.fit", mix(1.0, biasPattern(), 9000.0, vignettePattern()), {{"EXPTIME", "5"}}));
        app_->CalSet();
        const Image light = mix(1.0, biasPattern(), 2.0, vignettePattern());
        const std::string path = write("light.fit", light, test.lightCards);
        auto document = app_->newDocument();
        document->OpenFile(path);

        int number = 0;
        const std::string description = describe([&] { document->Calibrate(); }, &number);
        EXPECT_EQ(number, engine::err::Calibration);
        EXPECT_NE(description.find("light.fit"), std::string::npos) << description;
        EXPECT_NE(description.find(test.named), std::string::npos) << description;
        // A failed calibration leaves the light exactly as it was, without even partial
        // subtraction.
        EXPECT_EQ(document->imageArray().pixels, light.pixels) << "a failed calibration leaves the light as it was";
    }
}

TEST_F(CalibrationTest, RaisesWhenTheLightDoesNotMatchTheSet) {
    app_->CalAddBias(write("bias.fit", biasPattern()));
    app_->CalAddDark(write("dark.fit", biasPattern()));
    app_->CalSet();
    auto document = app_->newDocument();
    // A 10 x 6 light against an 8 x 6 set. The description must give both sizes and name the frame
    // of the set.
    document->OpenFile(write("wide.fit", Image(width + 2, height, 500.0f)));

    int number = 0;
    const std::string description = describe([&] { document->Calibrate(); }, &number);
    EXPECT_EQ(number, engine::err::Calibration);
    EXPECT_NE(description.find("wide.fit"), std::string::npos) << description;
    EXPECT_NE(description.find("10 x 6"), std::string::npos) << description;
    EXPECT_NE(description.find("bias.fit is 8 x 6"), std::string::npos) << description;
}

TEST_F(CalibrationTest, RaisesWhenNoSetWasPrepared) {
    const std::string light = write("light.fit", Image(width, height, 500.0f));
    app_->CalAddBias(write("bias.fit", biasPattern()));
    auto document = app_->newDocument();
    document->OpenFile(light);
    int number = 0;
    // Frames were added but CalSet was never called.
    EXPECT_EQ(describe([&] { document->Calibrate(); }, &number), "calibration set not prepared");
    EXPECT_EQ(number, engine::err::Calibration);

    // A frame added after CalSet makes the prepared set stale until the next CalSet.
    app_->CalSet();
    app_->CalAddBias(write("bias2.fit", biasPattern()));
    EXPECT_EQ(describe([&] { document->Calibrate(); }), "calibration set not prepared");
    app_->CalSet();
    // After a fresh CalSet, a set of bias frames alone calibrates without error.
    EXPECT_EQ(describe([&] { document->Calibrate(); }), "no error");
}

namespace {

// CalSet on no frames succeeds, but Calibrate then raises. The light is unchanged, and no CALSTAT
// is written that would mark it as calibrated.
TEST_F(CalibrationTest, AnEmptySetRaisesInsteadOfPassingTheLightOffAsCalibrated) {
    app_->CalSet();
    auto document = app_->newDocument();
    document->OpenFile(write("light.fit", Image(width, height, 500.0f)));
    int number = 0;
    EXPECT_EQ(describe([&] { document->Calibrate(); }, &number), "no calibration frames are set");
    EXPECT_EQ(number, engine::err::Calibration);
    EXPECT_EQ(document->imageArray().at(0, 0), 500.0f);
    EXPECT_TRUE(engine::isEmpty(document->GetFITSKey("CALSTAT")));
}

} // namespace
