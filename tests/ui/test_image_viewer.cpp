/*
 * Tests display stretching and the ImageViewer window. toGrey maps pixels linearly between two
 * limits to 8-bit grey, and shrink averages blocks into a smaller image. automaticDisplayLimits
 * picks limits that ignore extreme pixels, and the viewer uses a document's own limits unless they
 * are equal. documentWith and ramp build the inputs. openViewers and closeAllViewers find and
 * close the visible top-level viewers, so tests of showInViewer start and end with none open.
 */
#include "engine/DisplayLimits.h"
#include "engine/Document.h"
#include "engine/Image.h"
#include "ui/DisplayStretch.h"
#include "ui/ImageViewer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The image is moved into the document; the limits set afterwards are what the viewer reads as its
// stretch.
std::shared_ptr<engine::Document> documentWith(engine::Image image, double low, double high) {
    auto document = std::make_shared<engine::Document>();
    document->assign(std::move(image), {});
    document->SetStretchMin(low);
    document->SetStretchMax(high);
    return document;
}

// Pixel (x, y) holds y * width + x, so on a 64-wide ramp pixel (10, 3) holds 202.
engine::Image ramp(int width, int height) {
    engine::Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = static_cast<float>(y * width + x);
    return image;
}

QList<ImageViewer *> openViewers() {
    QList<ImageViewer *> viewers;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *viewer = qobject_cast<ImageViewer *>(window); viewer && !viewer->testAttribute(Qt::WA_WState_Hidden))
            viewers << viewer;
    return viewers;
}

void closeAllViewers() {
    for (ImageViewer *viewer : openViewers())
        viewer->close();
    // Delivers pending deleteLater calls so that closed viewers are destroyed and release their
    // documents before use counts are checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(DisplayStretch, MapsTheLimitsToBlackAndWhiteLinearly) {
    engine::Image image(6, 1);
    const float values[] = {-50, 100, 150, 200, 300, std::numeric_limits<float>::quiet_NaN()};
    std::copy(std::begin(values), std::end(values), image.pixels.begin());
    const QImage grey = displaystretch::toGrey(image, 100, 200);
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
    // -50 and 100 sit at or below black and give 0. 150 is halfway, so 127.5 rounds to 128. 200
    // and 300 give 255, and NaN shows black.
    const int expected[] = {0, 0, 128, 255, 255, 0};
    for (int x = 0; x < 6; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(grey.constScanLine(0)[x], expected[x]);
    }
}

TEST(DisplayStretch, ShrinkAveragesBlocksIncludingTheSmallerEdgeBlocks) {
    QImage grey(5, 3, QImage::Format_Grayscale8);
    const uchar rows[3][5] = {{0, 10, 20, 30, 200}, {40, 50, 60, 70, 100}, {255, 255, 1, 3, 7}};
    for (int y = 0; y < 3; ++y)
        std::copy(rows[y], rows[y] + 5, grey.scanLine(y));
    // A factor of 2 on 5 x 3 gives 3 x 2. The right column averages pairs, the bottom row averages
    // two pixels or one, and the corner is one pixel alone.
    const QImage small = displaystretch::shrink(grey, 2);
    ASSERT_EQ(small.size(), QSize(3, 2));
    const int expected[2][3] = {{25, 45, 150}, {255, 2, 7}}; // (0+10+40+50)/4, ..., (200+100)/2
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(small.constScanLine(y)[x], expected[y][x]);
        }
}

TEST(DisplayStretch, AutomaticLimitsIgnoreTheExtremesAndNeverCollapse) {
    engine::Image image = ramp(100, 100); // 0 .. 9999
    image.at(5, 5) = 1e9f;                // one hot pixel
    image.at(6, 6) = std::numeric_limits<float>::infinity();
    // The expected 50 and 9950 lie half a percent in from each end of the 0..9999 ramp, so neither
    // the 1e9 pixel nor infinity widens them.
    const auto [low, high] = engine::automaticDisplayLimits(image);
    EXPECT_NEAR(low, 50, 2);
    EXPECT_NEAR(high, 9950, 2);

    // Even a flat image must get low below and high above its one value, so the limits keep low <
    // high.
    const auto [flatLow, flatHigh] = engine::automaticDisplayLimits(engine::Image(10, 10, 42.0f));
    EXPECT_LT(flatLow, 42.0);
    EXPECT_GT(flatHigh, 42.0);
}

TEST(ImageViewer, ShowsTheDocumentBetweenItsLimitsOrAnAutomaticStretch) {
    auto limited = documentWith(ramp(64, 32), 100, 1000);
    ImageViewer viewer(limited);
    EXPECT_EQ(viewer.stretchLow(), 100);
    EXPECT_EQ(viewer.stretchHigh(), 1000);
    EXPECT_EQ(viewer.greyImage().size(), QSize(64, 32));
    // With limits 100..1000, ramp value 0 is black and the last value, 2047, is white.
    EXPECT_EQ(viewer.greyImage().constScanLine(0)[0], 0);
    EXPECT_EQ(viewer.greyImage().constScanLine(31)[63], 255);

    // The equal limits 500 and 500 are not used: the viewer computes automatic ones, near 10 for
    // this 2048-value ramp.
    auto automatic = documentWith(ramp(64, 32), 500, 500);
    ImageViewer autoViewer(automatic);
    EXPECT_LT(autoViewer.stretchLow(), autoViewer.stretchHigh());
    EXPECT_NEAR(autoViewer.stretchLow(), 10, 2);
}

TEST(ImageViewer, ZoomsToFitAndToActualSize) {
    ImageViewer viewer(documentWith(ramp(2000, 1000), 0, 2e6));
    // The window is smaller than 2000 x 1000, so fitting must shrink the image.
    viewer.resize(600, 500);
    viewer.show();
    viewer.zoomToFit();
    EXPECT_TRUE(viewer.fitsWindow());
    EXPECT_LT(viewer.zoom(), 1.0);
    auto *area = viewer.findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    EXPECT_LE(area->widget()->width(), area->maximumViewportSize().width());
    EXPECT_LE(area->widget()->height(), area->maximumViewportSize().height());

    viewer.zoomActualSize();
    EXPECT_FALSE(viewer.fitsWindow());
    EXPECT_EQ(viewer.zoom(), 1.0);
    EXPECT_EQ(area->widget()->size(), QSize(2000, 1000));
}

TEST(ImageViewer, StatusLineShowsThePixelUnderTheMouse) {
    ImageViewer viewer(documentWith(ramp(64, 32), 0, 2047));
    viewer.show();
    viewer.zoomActualSize();
    QWidget *canvas = viewer.findChild<QScrollArea *>()->widget();
    // At 1:1, the point (10.5, 3.5) lies inside pixel (10, 3), which holds 3 * 64 + 10 = 202.
    QMouseEvent move(QEvent::MouseMove, QPointF(10.5, 3.5), canvas->mapToGlobal(QPointF(10.5, 3.5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    EXPECT_EQ(viewer.statusText(), "X: 10  Y: 3  Value: 202");
    // x 64 is one past the last column, 63, so the status line is emptied.
    viewer.showPixelAt({64, 0});
    EXPECT_EQ(viewer.statusText(), "");
}

TEST(ImageViewer, OneViewerPerDocumentAndClosingDropsOnlyItsCopy) {
    closeAllViewers();
    auto first = documentWith(ramp(16, 16), 0, 255);
    auto second = documentWith(ramp(16, 16), 0, 255);
    QWidget parent;
    showInViewer(&parent, first);
    // The second call for the same document reuses its viewer. The count of 2 is this test's copy
    // plus that one viewer's.
    showInViewer(&parent, first);
    EXPECT_EQ(openViewers().size(), 1);
    EXPECT_EQ(first.use_count(), 2);
    showInViewer(&parent, second);
    EXPECT_EQ(openViewers().size(), 2);

    closeAllViewers();
    EXPECT_TRUE(openViewers().isEmpty());
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second.use_count(), 1);
    EXPECT_EQ(first->XSize(), 16); // the document itself lives on
}
