// Batch runs through the real engine's processing operations, checked on the saved pixels.

#include "NightFixture.h"

#include "forms/ProcessingWindow.h"
#include "state/StatusLog.h"
#include "toolkit/OptionButtons.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Short names for the fixture's frame size, used when indexing saved pixels.
constexpr int W = Night::kWidth;
constexpr int H = Night::kHeight;

// A saved output's pixels, row by row; empty when the file has another size.
std::vector<double> savedPixels(const Night &night, const QString &name) {
    // The output's width and height are compared with the fixture's size before any pixel is
    // indexed.
    int width = 0, height = 0;
    std::vector<double> pixels =
        testfits::readPixelsWithCfitsio((night.outputFolder + name).toStdString(), &width, &height);
    if (width != W || height != H)
        return {};
    return pixels;
}

// Pixels are stored row by row, so (x, y) is at y * W + x; the cast keeps that product in size_t.
double at(const std::vector<double> &pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y) * W + x];
}

// One light whose calibrated value is signalAt(x, y), processed with the options chosen.
struct ProcessedLight {
    // Writes one light named M42_001.fit with the given calibrated values, applies the chosen
    // processing options, and runs the batch, all inside the constructor; the test then only reads
    // night.
    ProcessedLight(const std::function<double(int, int)> &signalAt, const std::function<void(ProcessingWindow &)> &choose)
        : night(0) {
        night.writeLight(QStringLiteral("M42_001.fit"), signalAt);
        night.refreshInput();
        // Options must be chosen before process so the run uses them.
        choose(*night.program().frmProcess);
        night.process();
    }
    Night night;
};

// All four steps enabled together on a two-light night: both outputs must exist with the right
// size, and the log must show the steps in the order HotPix, flatten BG, flip, DDPed.
TEST(BatchRunProcessedPixels, FlattenFlipHotPixelsAndDigitalDevelopmentRunOnEveryLight) {
    Night night(2);
    ProcessingWindow &options = *night.program().frmProcess;
    setOption(*options.optBG_Flatten, true);
    options.chkMisc_Flip->setChecked(true);
    options.chkKernel_Hot->setChecked(true);
    // Same hot-pixel threshold as the dedicated hot-pixel test below.
    options.txtKernel_thresholdHot->setText(QStringLiteral("20"));
    setOption(*options.optSharp_DDP, true);
    night.process();

    EXPECT_TRUE(night.dialogs().messages.empty()) << night.dialogs().lastMessage().toStdString();
    // DDP adds the _DDP suffix after _CAL; the other steps leave the name alone.
    ASSERT_EQ(night.outputFiles(),
              (QStringList{QStringLiteral("M42_001_CAL_DDP.fit"), QStringLiteral("M42_002_CAL_DDP.fit")}));
    for (const QString &name : night.outputFiles())
        EXPECT_FALSE(savedPixels(night, name).empty()) << name.toStdString();
    EXPECT_TRUE(statuslog::text(night.program())
                    .startsWith(QStringLiteral(
                        "Processing image #2 of 2... calibrating... done... HotPix... flatten BG... flip... DDPed...")))
        << statuslog::text(night.program()).toStdString();
}

// Flip alone leaves the _CAL name; the saved row y must hold calibrated row H - 1 - y, so row 0
// carries the bottom row's values.
TEST(BatchRunProcessedPixels, FlipSavesTheTopBottomMirrorOfTheCalibratedLight) {
    ProcessedLight light([](int x, int y) { return Night::signal(0, x, y); },
                         [](ProcessingWindow &w) { w.chkMisc_Flip->setChecked(true); });
    EXPECT_TRUE(light.night.dialogs().messages.empty()) << light.night.dialogs().lastMessage().toStdString();
    const std::vector<double> pixels = savedPixels(light.night, QStringLiteral("M42_001_CAL.fit"));
    ASSERT_FALSE(pixels.empty());
    double worst = 0.0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            worst = std::max(worst, std::abs(at(pixels, x, y) - Night::signal(0, x, H - 1 - y)));
    EXPECT_LE(worst, 0.5);
}

TEST(BatchRunProcessedPixels, HotPixelRepairReplacesOnlyThePlantedPixel) {
    constexpr int hotX = 7, hotY = 5;
    // One pixel raised 20000 above its signal, far past the threshold of 20 set below.
    const auto signal = [](int x, int y) { return Night::signal(0, x, y) + (x == hotX && y == hotY ? 20000.0 : 0.0); };
    ProcessedLight light(signal, [](ProcessingWindow &w) {
        w.chkKernel_Hot->setChecked(true);
        w.txtKernel_thresholdHot->setText(QStringLiteral("20"));
    });
    EXPECT_TRUE(light.night.dialogs().messages.empty()) << light.night.dialogs().lastMessage().toStdString();
    const std::vector<double> pixels = savedPixels(light.night, QStringLiteral("M42_001_CAL.fit"));
    ASSERT_FALSE(pixels.empty());

    // The eight pixels around the planted one, at their calibrated values; the repaired value must
    // lie within their range, widened by 0.5.
    std::vector<double> neighbours;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                neighbours.push_back(Night::signal(0, hotX + dx, hotY + dy));
    const auto [lowest, highest] = std::minmax_element(neighbours.begin(), neighbours.end());
    EXPECT_GE(at(pixels, hotX, hotY), *lowest - 0.5);
    EXPECT_LE(at(pixels, hotX, hotY), *highest + 0.5);

    // Every other pixel must keep its calibrated value within 0.5, so the repair touched only the
    // planted pixel.
    double worstElsewhere = 0.0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x != hotX || y != hotY)
                worstElsewhere = std::max(worstElsewhere, std::abs(at(pixels, x, y) - Night::signal(0, x, y)));
    EXPECT_LE(worstElsewhere, 0.5);
}

// A ramp rising 40 per column has no bright spots, so DDP should change values without reversing
// their order along a row.
TEST(BatchRunProcessedPixels, DigitalDevelopmentChangesTheImageAndKeepsTheOrderOfASmoothRamp) {
    const auto ramp = [](int x, int) { return 600.0 + 40.0 * x; };
    ProcessedLight light(ramp, [](ProcessingWindow &w) { setOption(*w.optSharp_DDP, true); });
    EXPECT_TRUE(light.night.dialogs().messages.empty()) << light.night.dialogs().lastMessage().toStdString();
    const std::vector<double> pixels = savedPixels(light.night, QStringLiteral("M42_001_CAL_DDP.fit"));
    ASSERT_FALSE(pixels.empty());

    double largestChange = 0.0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            largestChange = std::max(largestChange, std::abs(at(pixels, x, y) - ramp(x, y)));
    // More than 2 from the ramp somewhere, so DDP really changed the data and did not just pass it
    // through.
    EXPECT_GT(largestChange, 2.0);

    // Away from the border, where the blur sees only the ramp, brighter stays brighter.
    for (int y = 1; y < H - 1; ++y) {
        SCOPED_TRACE(y);
        // Each pixel from column 2 to W - 2 must be at least as bright as the one to its left.
        for (int x = 2; x < W - 1; ++x)
            EXPECT_GE(at(pixels, x, y), at(pixels, x - 1, y)) << x;
        // Over the whole interior the ramp must still rise: column W - 2 strictly above column 1.
        EXPECT_GT(at(pixels, W - 2, y), at(pixels, 1, y));
    }
}

} // namespace
