/*
 * Tests the viewer on three-plane documents. colourRamp builds red, green and blue planes scaled
 * 1, 0.5 and 0.25, so each channel is a fixed fraction of red. A linked stretch puts one black and
 * white pair on all channels and keeps those ratios. The unlinked box gives each channel its own
 * points under the document-limits and automatic presets, which turns these proportional channels
 * grey. Histograms and statistics are kept per channel and also pooled, and a one-plane document
 * keeps the grey display with the colour controls hidden.
 */
#include "engine/automation/Document.h"
#include "engine/core/Image.h"
#include "viewer/DisplayStretch.h"
#include "viewer/HistogramWidget.h"
#include "viewer/ImageViewer.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// A ramp from 0 to 2047 scaled per channel: red full, green half, blue a quarter.
std::shared_ptr<engine::Document> colourRamp(double low, double high) {
    // Plane order is red, green, blue, each a 64 x 32 ramp from 0 to 2047 times its scale.
    std::vector<engine::Image> planes;
    for (const float scale : {1.0f, 0.5f, 0.25f}) {
        engine::Image plane(64, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                plane.at(x, y) = scale * static_cast<float>(y * 64 + x);
        planes.push_back(std::move(plane));
    }
    auto document = std::make_shared<engine::Document>();
    // The three planes become one document, and its limits are set afterwards as for a grey image.
    document->assignPlanes(std::move(planes), {});
    document->SetStretchMin(low);
    document->SetStretchMax(high);
    return document;
}

QColor shownAt(const ImageViewer &viewer, int x, int y) {
    // For colour the shown image is RGB32, so pixelColor gives each channel separately.
    return viewer.shownImage().pixelColor(x, y);
}

TEST(ColourViewer, LinkedStretchKeepsTheChannelsRatios) {
    ImageViewer viewer(colourRamp(0, 2048));
    ASSERT_EQ(viewer.shownImage().format(), QImage::Format_RGB32);
    EXPECT_EQ(viewer.stretchLow(), 0);
    EXPECT_EQ(viewer.stretchHigh(), 2048);
    // Pixel 1000 (x 40, y 15): 1000, 500 and 250 between one black and one white point.
    const QColor pixel = shownAt(viewer, 40, 15);
    // Expected about 124.5 for red, 62.3 for green and 31.1 for blue out of 255.
    EXPECT_NEAR(pixel.red(), 1000.0 / 2048 * 255, 1);
    EXPECT_NEAR(pixel.green(), 500.0 / 2048 * 255, 1);
    EXPECT_NEAR(pixel.blue(), 250.0 / 2048 * 255, 1);
}

TEST(ColourViewer, UnlinkedStretchesEachChannelByItsOwnLevels) {
    ImageViewer viewer(colourRamp(0, 2048));
    auto *box = viewer.findChild<QCheckBox *>(QStringLiteral("unlinkedStretch"));
    ASSERT_TRUE(box);
    // The box must be visible for a colour document, and the viewer must open linked.
    EXPECT_FALSE(box->isHidden());
    EXPECT_FALSE(viewer.unlinked());
    // A stack opens at its document limits, one pair for the three channels: unlinked, each
    // channel takes its own automatic points, as it does under the automatic preset.
    for (const auto preset : {displaystretch::Preset::DocumentLimits, displaystretch::Preset::Automatic}) {
        SCOPED_TRACE(static_cast<int>(preset));
        // Each preset is first applied linked, so the linked colours reflect the preset's single
        // pair.
        box->setChecked(false);
        viewer.applyPreset(preset);
        const QColor linked = shownAt(viewer, 40, 15);
        EXPECT_GT(linked.red(), linked.green());
        EXPECT_GT(linked.green(), linked.blue());

        // Each channel is the others scaled: stretched on their own they show the same grey.
        box->setChecked(true);
        // The three points are spread over the ramp, so the grey balance is checked at low, middle
        // and high levels.
        for (const QPoint at : {QPoint(40, 15), QPoint(10, 5), QPoint(60, 30)}) {
            SCOPED_TRACE(at.x());
            const QColor balanced = shownAt(viewer, at.x(), at.y());
            EXPECT_NEAR(balanced.red(), balanced.green(), 1);
            EXPECT_NEAR(balanced.green(), balanced.blue(), 1);
        }
    }
    // The user's own points hold for the three channels alike.
    viewer.applyPreset(displaystretch::Preset::Custom);
    viewer.setStretch(0, 2048);
    const QColor custom = shownAt(viewer, 40, 15);
    EXPECT_GT(custom.red(), custom.green());
    EXPECT_GT(custom.green(), custom.blue());
    box->setChecked(false);
    EXPECT_EQ(shownAt(viewer, 40, 15), custom);
}

TEST(ColourViewer, HistogramStatisticsAndPixelValuesPerChannel) {
    ImageViewer viewer(colourRamp(0, 2048));
    ASSERT_EQ(viewer.histogram().channels().size(), 3u);
    // The same bins for each: red spreads over them all, blue over the lowest quarter.
    const auto &channels = viewer.histogram().channels();
    // Counts the bins that hold at least one pixel.
    const auto filled = [](const std::vector<std::size_t> &counts) {
        return std::count_if(counts.begin(), counts.end(), [](std::size_t n) { return n > 0; });
    };
    EXPECT_EQ(channels[0].size(), channels[2].size());
    // Blue's values reach only 511.75 of the shared range that red fills up to 2047, so red must
    // occupy more than three times as many bins.
    EXPECT_GT(filled(channels[0]), 3 * filled(channels[2]));

    // Each maximum is 2047 times the plane's scale: 2047, 1023.5 and 511.75, all exact in float,
    // so exact comparison holds.
    EXPECT_EQ(viewer.channelStatistics()[0].maximum, 2047);
    EXPECT_EQ(viewer.channelStatistics()[1].maximum, 1023.5);
    EXPECT_EQ(viewer.channelStatistics()[2].maximum, 511.75);
    EXPECT_EQ(viewer.statistics().maximum, 2047) << "over the three planes together";
    // The pooled figures count 3 * 64 * 32 = 6144 values.
    EXPECT_EQ(viewer.statistics().pixels, 3u * 64 * 32);
    const auto *maximum = viewer.findChild<QLabel *>(QStringLiteral("statMaximum"));
    ASSERT_TRUE(maximum);
    // The label shows one maximum per channel, joined by " / ".
    EXPECT_EQ(maximum->text().split(QStringLiteral(" / ")).size(), 3);
    const auto *channelRow = viewer.findChild<QLabel *>(QStringLiteral("statChannels"));
    ASSERT_TRUE(channelRow);
    EXPECT_FALSE(channelRow->isHidden());

    viewer.showPixelAt(QPoint(40, 15));
    // Pixel (40, 15) is 15 * 64 + 40 = 1000 in red, halved in green and quartered in blue.
    EXPECT_TRUE(viewer.statusText().endsWith(QStringLiteral("Value: 1000 / 500 / 250"))) << viewer.statusText().toStdString();
}

TEST(ColourViewer, MonochromeImagesShowAsBefore) {
    auto document = std::make_shared<engine::Document>();
    document->assign(engine::Image(16, 8, 100.0f), {});
    ImageViewer viewer(document);
    // One plane keeps the grey format and a single histogram channel.
    EXPECT_EQ(viewer.shownImage().format(), QImage::Format_Grayscale8);
    EXPECT_TRUE(viewer.findChild<QCheckBox *>(QStringLiteral("unlinkedStretch"))->isHidden());
    EXPECT_TRUE(viewer.findChild<QLabel *>(QStringLiteral("statChannels"))->isHidden());
    EXPECT_EQ(viewer.histogram().channels().size(), 1u);
}

TEST(ColourViewer, ShrinkAveragesEachColourChannel) {
    QImage colour(3, 2, QImage::Format_RGB32);
    colour.setPixel(0, 0, qRgb(200, 0, 10));
    colour.setPixel(1, 0, qRgb(100, 40, 10));
    colour.setPixel(0, 1, qRgb(0, 80, 10));
    colour.setPixel(1, 1, qRgb(100, 0, 10));
    colour.setPixel(2, 0, qRgb(1, 2, 3));
    colour.setPixel(2, 1, qRgb(3, 4, 5));
    const QImage small = displaystretch::shrink(colour, 2);
    ASSERT_EQ(small.size(), QSize(2, 1));
    // The left block averages four pixels: red (200+100+0+100)/4 = 100, green (0+40+80+0)/4 = 30,
    // blue 10.
    EXPECT_EQ(small.pixel(0, 0), qRgb(100, 30, 10));
    EXPECT_EQ(small.pixel(1, 0), qRgb(2, 3, 4)) << "the edge block of one column";
}

} // namespace
