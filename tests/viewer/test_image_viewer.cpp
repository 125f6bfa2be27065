/*
 * Tests the viewer window and its display helpers. Covered are stretching through a curve's lookup
 * table, shrinking, automatic limits and the choice of preset at opening, and zoom by fit, keys
 * and wheel. Also covered are the statistics panel for the whole image and a right-dragged area,
 * presets, histogram markers and curves, state kept across resizes and between side-by-side
 * viewers, and star counts by frame type. The rest checks locale-aware numbers, histogram binning
 * and window placement. Events reach widgets through QApplication::sendEvent, so they are handled
 * at once, and only explicit processEvents or sendPostedEvents calls run anything queued.
 */
#include "engine/TemporaryFolder.h"
#include "engine/automation/Document.h"
#include "engine/core/Image.h"
#include "engine/display/DisplayLimits.h"
#include "engine/display/ImageStatistics.h"
#include "viewer/DisplayStretch.h"
#include "viewer/HistogramWidget.h"
#include "viewer/ImageView.h"
#include "viewer/ImageViewer.h"
#include "viewer/StatisticsPanel.h"
#include "viewer/WindowPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The image is moved into the document; the limits set afterwards are the document's own stretch,
// and equal limits stand for none.
std::shared_ptr<engine::Document> documentWith(engine::Image image, double low, double high) {
    auto document = std::make_shared<engine::Document>();
    document->assign(std::move(image), {});
    document->SetStretchMin(low);
    document->SetStretchMax(high);
    return document;
}

// Pixel (x, y) holds y * width + x, so a 100 x 100 ramp spans 0..9999 and row r starts at r * 100.
engine::Image ramp(int width, int height) {
    engine::Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = static_cast<float>(y * width + x);
    return image;
}

QList<ImageViewer *> openViewers() {
    // Hidden viewers, such as closed ones awaiting deletion, are left out.
    QList<ImageViewer *> viewers;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *viewer = qobject_cast<ImageViewer *>(window); viewer && !viewer->testAttribute(Qt::WA_WState_Hidden))
            viewers << viewer;
    return viewers;
}

/// Sends a mouse event at `at` (widget coordinates) with `button` changing and `held` down.
void sendMouse(QWidget &widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    // The global position is mapped from the widget point, so handlers reading either coordinate
    // see the same place.
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void sendKey(QWidget &widget, int key) {
    // Only a press is sent; the zoom keys must act on the press alone.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The canvas inside the scroll area receives mouse events in canvas coordinates, which equal pixel
// coordinates at 1:1.
QWidget &canvasOf(ImageViewer &viewer) { return *viewer.view().widget(); }

QString labelText(const QWidget &parent, const char *name) {
    const auto *label = parent.findChild<QLabel *>(QLatin1String(name));
    // A missing label yields a text naming it instead of a null dereference, so the test fails
    // with a readable mismatch.
    return label ? label->text() : QStringLiteral("(no label %1)").arg(QLatin1String(name));
}

void closeAllViewers() {
    for (ImageViewer *viewer : openViewers())
        viewer->close();
    // Runs the pending deleteLater calls so that closed viewers release their documents before use
    // counts are read.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(DisplayStretch, MapsTheLimitsToBlackAndWhiteThroughTheCurve) {
    engine::Image image(6, 1);
    const float values[] = {-50, 100, 125, 200, 300, std::numeric_limits<float>::quiet_NaN()};
    std::copy(std::begin(values), std::end(values), image.pixels.begin());
    struct Case {
        engine::StretchCurve curve;
        int quarter; // the grey a quarter of the way up
    };
    // The grey a quarter of the way from 100 to 200 (at 125): linear gives 0.25 * 255, about 64;
    // square root gives sqrt(0.25) = 0.5, about 128.
    for (const Case &c : {Case{engine::StretchCurve::Linear, 64}, Case{engine::StretchCurve::SquareRoot, 128}}) {
        SCOPED_TRACE(static_cast<int>(c.curve));
        const QImage grey = displaystretch::toGrey(image, 100, 200, engine::displayLut(c.curve));
        ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
        // Values at or below 100 give 0, values at or above 200 give 255, and NaN gives 0,
        // whatever the curve.
        const int expected[] = {0, 0, c.quarter, 255, 255, 0};
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(x);
            EXPECT_NEAR(grey.constScanLine(0)[x], expected[x], 1);
        }
    }
}

TEST(DisplayStretch, ShrinkAveragesBlocksIncludingTheSmallerEdgeBlocks) {
    QImage grey(5, 3, QImage::Format_Grayscale8);
    const uchar rows[3][5] = {{0, 10, 20, 30, 200}, {40, 50, 60, 70, 100}, {255, 255, 1, 3, 7}};
    for (int y = 0; y < 3; ++y)
        std::copy(rows[y], rows[y] + 5, grey.scanLine(y));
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
    // The expected 50 and 9950 lie half a percent in from each end of the ramp, untouched by the
    // 1e9 pixel and infinity.
    const auto [low, high] = engine::automaticDisplayLimits(image);
    EXPECT_NEAR(low, 50, 2);
    EXPECT_NEAR(high, 9950, 2);

    const auto [flatLow, flatHigh] = engine::automaticDisplayLimits(engine::Image(10, 10, 42.0f));
    EXPECT_LT(flatLow, 42.0);
    EXPECT_GT(flatHigh, 42.0);
}

TEST(ImageViewer, ShowsTheDocumentBetweenItsLimitsOrAnAutomaticStretch) {
    auto limited = documentWith(ramp(64, 32), 100, 1000);
    ImageViewer viewer(limited);
    EXPECT_EQ(viewer.stretchLow(), 100);
    EXPECT_EQ(viewer.stretchHigh(), 1000);
    EXPECT_EQ(viewer.shownImage().size(), QSize(64, 32));
    EXPECT_EQ(viewer.shownImage().constScanLine(0)[0], 0);
    EXPECT_EQ(viewer.shownImage().constScanLine(31)[63], 255);

    // Median 1023.5 and robust sigma 759 put the black point below the minimum: it stays there.
    auto automatic = documentWith(ramp(64, 32), 500, 500);
    ImageViewer autoViewer(automatic);
    // The automatic black point, median − 2.8 × noise, is 1023.5 − 2.8 × 759, about −1102. This is
    // below the data, so it is expected at the minimum 0, with white at the maximum 2047.
    EXPECT_EQ(autoViewer.stretchLow(), 0);
    EXPECT_EQ(autoViewer.stretchHigh(), 2047);
}

TEST(ImageViewer, AFrameWithoutLimitsOfItsOwnOpensWithTheAutomaticStretch) {
    // A raw frame: a sky of 1000 (noise from the pattern), a few bright stars.
    engine::Image raw(120, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            raw.at(x, y) = static_cast<float>(1000 + (x * 7 + y * 13) % 41 - 20);
    for (int star = 0; star < 6; ++star) {
        raw.at(10 + 18 * star, 10 + 12 * star) = 60000.0f;
        raw.at(12 + 18 * star, 30 + 9 * star) = 900.0f; // cold pixels: the black point is above them
    }
    // A document whose limits are the full 16-bit range, or exactly the automatic percentile
    // limits, counts as having none of its own and opens with the automatic preset.
    const auto percentiles = engine::automaticDisplayLimits(raw);
    const engine::ImageStatistics statistics = engine::imageStatistics(raw);
    struct Case {
        const char *label;
        double low, high;
        displaystretch::Preset opensWith;
    };
    for (const Case &c : {Case{"the whole 16-bit range", 0, 65535, displaystretch::Preset::Automatic},
                          Case{"no limits in the file", percentiles.first, percentiles.second,
                               displaystretch::Preset::Automatic},
                          Case{"limits of its own", 950, 1200, displaystretch::Preset::DocumentLimits}}) {
        SCOPED_TRACE(c.label);
        ImageViewer viewer(documentWith(raw, c.low, c.high));
        // The combo's index must equal the preset's enum value.
        EXPECT_EQ(viewer.findChild<QComboBox *>("stretchPreset")->currentIndex(), static_cast<int>(c.opensWith));
        if (c.opensWith != displaystretch::Preset::Automatic)
            continue;
        // The black point is median − 2.8 × noise, and the white point is the brightest star,
        // 60000.
        EXPECT_DOUBLE_EQ(viewer.stretchLow(), statistics.median - 2.8 * statistics.noise);
        EXPECT_DOUBLE_EQ(viewer.stretchHigh(), 60000);
        // The sky shows at a quarter of the grey range on every curve, not black, not white.
        QPoint skyPixel(-1, -1);
        // Searches row 50 for a pixel exactly at the median, so its shown grey can be checked.
        for (int x = 0; x < raw.width && skyPixel.x() < 0; ++x)
            if (raw.at(x, 50) == statistics.median)
                skyPixel = QPoint(x, 50);
        ASSERT_GE(skyPixel.x(), 0) << "a pixel at the median level";
        for (const auto curve : {engine::StretchCurve::Linear, engine::StretchCurve::SquareRoot,
                                 engine::StretchCurve::Logarithmic, engine::StretchCurve::Asinh}) {
            SCOPED_TRACE(static_cast<int>(curve));
            viewer.setCurve(curve);
            EXPECT_NEAR(viewer.shownImage().pixelColor(skyPixel).value(), 64, 2);
            EXPECT_DOUBLE_EQ(viewer.stretchHigh(), 60000);
        }
    }
}

TEST(ImageViewer, ShowsTheZoomLevelAndFitEnlargesASmallImage) {
    ImageViewer viewer(documentWith(ramp(40, 30), 0, 1199));
    viewer.resize(900, 600);
    viewer.show();
    viewer.zoomToFit();
    // A 40 x 30 image in a 900 x 600 window must be enlarged by fit, with zoom above 1.
    EXPECT_GT(viewer.zoom(), 1.0);
    EXPECT_TRUE(viewer.fitsWindow());
    // The label shows the zoom as a whole percentage followed by " %".
    EXPECT_EQ(labelText(viewer, "zoomLevel"), QString::number(std::lround(viewer.zoom() * 100)) + " %");
    viewer.zoomActualSize();
    EXPECT_EQ(viewer.zoom(), 1.0);
    EXPECT_FALSE(viewer.fitsWindow());
    EXPECT_EQ(labelText(viewer, "zoomLevel"), "100 %");
    sendKey(viewer, Qt::Key_Minus); // 1:1 is the least for an image that fit enlarges
    EXPECT_EQ(viewer.zoom(), 1.0);
    // Key 0 returns to fit, enlarging again.
    sendKey(viewer, Qt::Key_0);
    EXPECT_TRUE(viewer.fitsWindow());
    EXPECT_GT(viewer.zoom(), 1.0);
}

TEST(ImageViewer, ZoomsToFitAndToActualSize) {
    ImageViewer viewer(documentWith(ramp(2000, 1000), 0, 2e6));
    viewer.resize(600, 500);
    viewer.show();
    viewer.zoomToFit();
    EXPECT_TRUE(viewer.fitsWindow());
    EXPECT_LT(viewer.zoom(), 1.0);
    auto *area = viewer.findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    // Fitted, the canvas must not exceed the viewport in either direction.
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
    QMouseEvent move(QEvent::MouseMove, QPointF(10.5, 3.5), canvas->mapToGlobal(QPointF(10.5, 3.5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    // Pixel (10, 3) holds 3 * 64 + 10 = 202.
    EXPECT_EQ(viewer.statusText(), "X: 10  Y: 3  Value: 202");
    viewer.showPixelAt({64, 0});
    EXPECT_EQ(viewer.statusText(), "");
}

TEST(ImageViewer, OneViewerPerDocumentAndClosingDropsOnlyItsCopy) {
    closeAllViewers();
    auto first = documentWith(ramp(16, 16), 0, 255);
    auto second = documentWith(ramp(16, 16), 0, 255);
    QWidget parent;
    showInViewer(&parent, first);
    showInViewer(&parent, first);
    EXPECT_EQ(openViewers().size(), 1);
    // The count of 2 is this test's copy plus the single viewer's.
    EXPECT_EQ(first.use_count(), 2);
    showInViewer(&parent, second);
    EXPECT_EQ(openViewers().size(), 2);

    closeAllViewers();
    EXPECT_TRUE(openViewers().isEmpty());
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second.use_count(), 1);
    EXPECT_EQ(first->XSize(), 16); // the document itself lives on
}

TEST(ImageViewer, StatisticsOfTheImageAndOfARightDraggedRectangle) {
    engine::Image image = ramp(64, 48);
    // One NaN and one value of 70000 must show as one blank and one saturated pixel.
    image.at(2, 2) = std::numeric_limits<float>::quiet_NaN();
    image.at(40, 30) = 70000;
    ImageViewer viewer(documentWith(image, 0, 3071));
    viewer.show();
    viewer.zoomActualSize();

    const engine::ImageStatistics whole = engine::imageStatistics(image);
    EXPECT_EQ(viewer.statistics().median, whole.median);
    EXPECT_EQ(labelText(viewer, "statArea"), "Whole image");
    EXPECT_EQ(labelText(viewer, "statBlank"), "1");
    EXPECT_EQ(labelText(viewer, "statSaturated"), "1");
    // The maximum is printed with two decimals.
    EXPECT_EQ(labelText(viewer, "statMaximum"), "70000.00");

    // Right button from pixel (30, 20) to pixel (45, 35) at 1:1.
    QWidget &canvas = canvasOf(viewer);
    sendMouse(canvas, QEvent::MouseButtonPress, {30.5, 20.5}, Qt::RightButton, Qt::RightButton);
    sendMouse(canvas, QEvent::MouseMove, {38.5, 28.5}, Qt::NoButton, Qt::RightButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, {45.5, 35.5}, Qt::RightButton, Qt::NoButton);
    // Press at pixel (30, 20) and release at (45, 35) give a rectangle that includes both corner
    // pixels; the move between them does not set a corner.
    EXPECT_EQ(viewer.view().selection(), QRect(QPoint(30, 20), QPoint(45, 35)));
    // The rectangle is given as x, y, width, height: 16 x 16 = 256 pixels.
    const engine::ImageStatistics area = engine::imageStatistics(image, {30, 20, 16, 16});
    EXPECT_EQ(viewer.statistics().pixels, 256u);
    EXPECT_EQ(viewer.statistics().mean, area.mean);
    EXPECT_EQ(labelText(viewer, "statArea"), "X 30-45, Y 20-35 (16 x 16)");
    EXPECT_EQ(labelText(viewer, "statMedian"), StatisticsPanel::level(area.median));
    EXPECT_EQ(labelText(viewer, "statNoise"), StatisticsPanel::level(area.noise));
    // The NaN at (2, 2) lies outside the area, so the area has no blank pixel.
    EXPECT_EQ(labelText(viewer, "statBlank"), "0");

    // A right click without a drag goes back to the whole image.
    sendMouse(canvas, QEvent::MouseButtonPress, {5.5, 5.5}, Qt::RightButton, Qt::RightButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, {5.5, 5.5}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(labelText(viewer, "statArea"), "Whole image");
    // Back on the whole image, the one blank pixel counts again.
    EXPECT_EQ(viewer.statistics().blank, 1u);
}

TEST(ImageViewer, PresetsSetTheBlackAndWhitePoints) {
    auto document = documentWith(ramp(100, 100), 1000, 2000); // 0 .. 9999
    ImageViewer viewer(document);
    auto *preset = viewer.findChild<QComboBox *>("stretchPreset");
    ASSERT_NE(preset, nullptr);
    // The document's own limits, 1000..2000, make it open on the document-limits preset.
    EXPECT_EQ(preset->currentText(), "Document limits");

    struct Case {
        displaystretch::Preset preset;
        double black, white, tolerance;
    };
    for (const Case &c : {Case{displaystretch::Preset::MinimumToMaximum, 0, 9999, 0},
                          Case{displaystretch::Preset::Automatic, 0, 9999, 0}, // the sky's sigma is wide
                          Case{displaystretch::Preset::DocumentLimits, 1000, 2000, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.preset));
        // The combo is cleared first so that the index check below shows the viewer set it, not a
        // leftover.
        preset->setCurrentIndex(-1);
        // Emitting activated imitates a user's choice; setCurrentIndex alone would emit only
        // currentIndexChanged.
        preset->activated(static_cast<int>(c.preset)); // as a choice in the list
        EXPECT_NEAR(viewer.stretchLow(), c.black, c.tolerance);
        EXPECT_NEAR(viewer.stretchHigh(), c.white, c.tolerance);
        EXPECT_EQ(preset->currentIndex(), static_cast<int>(c.preset));
        // The histogram spans the points in use.
        EXPECT_LE(viewer.histogram().rangeLow(), viewer.stretchLow());
        EXPECT_GE(viewer.histogram().rangeHigh(), viewer.stretchHigh());
        EXPECT_EQ(viewer.histogram().black(), viewer.stretchLow());
    }
}

TEST(ImageViewer, DraggingAHistogramMarkerRestretchesAtOnce) {
    ImageViewer viewer(documentWith(ramp(100, 100), 2000, 8000));
    viewer.show();
    HistogramWidget &histogram = viewer.histogram();
    // Row 50, column 0 is pixel 5000, halfway from 2000 to 8000: 127.5, shown as about 128.
    const uchar before = viewer.shownImage().constScanLine(50)[0]; // pixel 5000: mid grey
    EXPECT_NEAR(before, 128, 1);

    // Grab the white marker and pull it down to 6000.
    const double whiteX = histogram.xOf(8000), targetX = histogram.xOf(6000);
    sendMouse(histogram, QEvent::MouseButtonPress, {whiteX, 20}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(histogram, QEvent::MouseMove, {targetX, 20}, Qt::NoButton, Qt::LeftButton);
    sendMouse(histogram, QEvent::MouseButtonRelease, {targetX, 20}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(viewer.stretchLow(), 2000);
    // The tolerance is one horizontal pixel's worth of levels, plus 1.
    EXPECT_NEAR(viewer.stretchHigh(), 6000, (histogram.rangeHigh() - histogram.rangeLow()) / histogram.width() + 1);
    // (5000 − 2000) / (6000 − 2000) = 0.75 of 255 gives about 191.
    EXPECT_NEAR(viewer.shownImage().constScanLine(50)[0], 191, 2); // 3000 of 4000
    // Any marker drag switches the preset to Custom.
    EXPECT_EQ(viewer.findChild<QComboBox *>("stretchPreset")->currentText(), "Custom");

    // The black marker cannot be pulled past the white one.
    const double blackX = histogram.xOf(2000);
    sendMouse(histogram, QEvent::MouseButtonPress, {blackX, 20}, Qt::LeftButton, Qt::LeftButton);
    // The black marker is dragged to the far right, past the white one.
    sendMouse(histogram, QEvent::MouseMove, {double(histogram.width()), 20}, Qt::NoButton, Qt::LeftButton);
    sendMouse(histogram, QEvent::MouseButtonRelease, {double(histogram.width()), 20}, Qt::LeftButton, Qt::NoButton);
    EXPECT_LT(viewer.stretchLow(), viewer.stretchHigh());
}

TEST(ImageViewer, CurvesLiftTheFaintLevels) {
    ImageViewer viewer(documentWith(ramp(100, 100), 0, 10000));
    // Row 10, column 0 is 1000, a tenth of 0..10000: 25.5, shown as 26.
    const uchar linear = viewer.shownImage().constScanLine(10)[0]; // 1000: a tenth of the way
    EXPECT_NEAR(linear, 26, 1);
    int previous = linear;
    // At a tenth of the range, each curve in this order must lift the level above the one before.
    for (const auto curve : {engine::StretchCurve::Asinh, engine::StretchCurve::SquareRoot,
                             engine::StretchCurve::Logarithmic}) {
        SCOPED_TRACE(static_cast<int>(curve));
        viewer.setCurve(curve);
        const int lifted = viewer.shownImage().constScanLine(10)[0];
        EXPECT_GT(lifted, previous);
        previous = lifted;
        // Every curve keeps the ends: 0 stays black and 9999 stays white.
        EXPECT_EQ(viewer.shownImage().constScanLine(0)[0], 0);
        EXPECT_EQ(viewer.shownImage().constScanLine(99)[99], 255);
    }
    EXPECT_EQ(viewer.stretchHigh(), 10000); // a curve keeps the points
}

TEST(ImageViewer, WheelZoomsAboutTheCursorBetweenFitAndEightToOne) {
    // An 800 x 600 image in a 700 x 500 window gives a fit below 1.
    ImageViewer viewer(documentWith(ramp(800, 600), 0, 480000));
    viewer.resize(700, 500);
    viewer.show();
    viewer.zoomToFit();
    ImageView &view = viewer.view();
    const double fit = view.zoom();
    ASSERT_LT(fit, 1.0);
    viewer.zoomActualSize(); // from here the image is larger than the view both ways

    // Maps a viewport point to the canvas and divides by the zoom, giving the image pixel under
    // that point.
    auto pixelUnder = [&](QPoint atViewport) {
        return QPointF(view.widget()->mapFrom(view.viewport(), atViewport)) / view.zoom();
    };
    auto turnWheel = [&](QPoint at, int delta) {
        // Where the canvas passes an unhandled wheel on to: the view's viewport.
        QWheelEvent wheel(QPointF(at), view.viewport()->mapToGlobal(QPointF(at)), {}, {0, delta}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
    };
    const QPoint cursor(view.viewport()->width() / 3, view.viewport()->height() / 4);
    // Twelve notches from 1:1 are expected to end at kMaxZoom and stay there.
    for (int notch = 0; notch < 12; ++notch) {
        SCOPED_TRACE(notch);
        const QPointF before = pixelUnder(cursor);
        turnWheel(cursor, 120);
        const QPointF after = pixelUnder(cursor);
        // Scroll positions are whole screen pixels: half of one is the most the point may move.
        EXPECT_NEAR(after.x(), before.x(), 0.5 / view.zoom() + 1e-9);
        EXPECT_NEAR(after.y(), before.y(), 0.5 / view.zoom() + 1e-9);
    }
    EXPECT_EQ(view.zoom(), ImageView::kMaxZoom);
    EXPECT_FALSE(view.fitsWindow());

    // Twenty-five notches back must stop at the fit zoom, not below it.
    for (int notch = 0; notch < 25; ++notch)
        turnWheel(cursor, -120);
    EXPECT_EQ(view.zoom(), fit);
    EXPECT_TRUE(view.fitsWindow());
}

TEST(ImageViewer, KeysZoomInOutToFitAndToActualSize) {
    ImageViewer viewer(documentWith(ramp(400, 300), 0, 120000));
    viewer.resize(700, 500);
    viewer.show();
    viewer.zoomToFit();
    const double fit = viewer.zoom();
    struct Step {
        int key;
        double zoom;
    };
    // Key 1 gives 1:1, and Plus or Equal doubles up to the cap of 8. Minus halves, Key 0 fits, and
    // Minus at fit stays at fit.
    for (const Step &s : {Step{Qt::Key_1, 1.0}, Step{Qt::Key_Plus, 2.0}, Step{Qt::Key_Equal, 4.0},
                          Step{Qt::Key_Plus, 8.0}, Step{Qt::Key_Plus, 8.0}, Step{Qt::Key_Minus, 4.0},
                          Step{Qt::Key_0, fit}, Step{Qt::Key_Minus, fit}}) {
        SCOPED_TRACE(s.key);
        sendKey(viewer.view(), s.key); // unhandled by the view, the keys reach the window
        EXPECT_DOUBLE_EQ(viewer.zoom(), s.zoom);
    }
    EXPECT_TRUE(viewer.fitsWindow());
}

TEST(ImageViewer, ZoomAndStretchSurviveAResize) {
    ImageViewer viewer(documentWith(ramp(400, 300), 0, 120000));
    viewer.resize(700, 500);
    viewer.show();
    viewer.zoomActualSize();
    // Plus from 1:1 gives 2:1, the zoom checked after the resize.
    sendKey(viewer, Qt::Key_Plus);
    viewer.setStretch(1000, 5000);
    viewer.setCurve(engine::StretchCurve::Asinh);
    // The shown image is kept to compare pixel by pixel after the resize.
    const QImage grey = viewer.shownImage();

    viewer.resize(900, 650);
    // Runs the queued resize and layout events.
    QApplication::processEvents();
    EXPECT_EQ(viewer.zoom(), 2.0);
    EXPECT_EQ(viewer.stretchLow(), 1000);
    EXPECT_EQ(viewer.stretchHigh(), 5000);
    EXPECT_EQ(viewer.curve(), engine::StretchCurve::Asinh);
    // The resize must not stretch the picture again, so it must be identical.
    EXPECT_EQ(viewer.shownImage(), grey);

    // Fitted, the zoom follows the window.
    viewer.zoomToFit();
    const double smallFit = viewer.zoom();
    viewer.resize(500, 400);
    QApplication::processEvents();
    EXPECT_TRUE(viewer.fitsWindow());
    // Only a fitted view follows the window, shrinking with it.
    EXPECT_LT(viewer.zoom(), smallFit);
}

TEST(ImageViewer, HeaderButtonOpensTheDocumentsFile) {
    auto unsaved = documentWith(ramp(8, 8), 0, 63);
    QStringList opened;
    // The third argument is the header opener, called with the document's path. With no file
    // behind the document, the button stays disabled.
    ImageViewer withoutFile(unsaved, nullptr, [&opened](const QString &path, QWidget &) { opened << path; });
    EXPECT_FALSE(withoutFile.findChild<QPushButton *>("header")->isEnabled());

    TemporaryFolder folder;
    const std::string path = folder.file("m31 light.fits");
    // The saved path contains a space; the opener must receive it unchanged.
    unsaved->SaveFile(path, 3, false, 1);
    ImageViewer viewer(unsaved, nullptr, [&opened](const QString &path, QWidget &) { opened << path; });
    auto *header = viewer.findChild<QPushButton *>("header");
    ASSERT_TRUE(header->isEnabled());
    header->click();
    EXPECT_EQ(opened, QStringList({QString::fromStdString(path)}));

    // Without an opener the button stays disabled, even with a file.
    ImageViewer noOpener(unsaved);
    EXPECT_FALSE(noOpener.findChild<QPushButton *>("header")->isEnabled());
}

TEST(ImageViewer, SideBySideViewersKeepTheirOwnState) {
    closeAllViewers();
    auto first = documentWith(ramp(300, 200), 0, 59999);
    auto second = documentWith(ramp(300, 200), 0, 59999);
    QWidget parent;
    showInViewer(&parent, first);
    showInViewer(&parent, second);
    ASSERT_EQ(openViewers().size(), 2);
    // openViewers gives no fixed order, so each viewer is matched to its document.
    ImageViewer *one = openViewers()[0]->document() == first ? openViewers()[0] : openViewers()[1];
    ImageViewer *two = one == openViewers()[0] ? openViewers()[1] : openViewers()[0];

    one->setStretch(100, 200);
    one->setCurve(engine::StretchCurve::Logarithmic);
    sendKey(*one, Qt::Key_1);
    one->view().setSelection(QRect(0, 0, 10, 10));
    EXPECT_EQ(two->stretchHigh(), 59999);
    EXPECT_EQ(two->curve(), engine::StretchCurve::Linear);
    // The second viewer is unaffected by the first: it keeps its document limits, linear curve,
    // fit and whole-image statistics.
    EXPECT_TRUE(two->fitsWindow());
    // The whole 300 x 200 image is 60000 pixels.
    EXPECT_EQ(two->statistics().pixels, 60000u);

    one->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing one viewer releases only its own document copy.
    EXPECT_EQ(first.use_count(), 1);  // released by its viewer
    EXPECT_EQ(second.use_count(), 2); // still shown
    ASSERT_EQ(openViewers().size(), 1);
    EXPECT_EQ(openViewers()[0]->stretchHigh(), 59999);
    closeAllViewers();
}

namespace {

// A light's stars are counted and measured; a calibration frame shows no star figures.
TEST(ImageViewerStatistics, LightFramesShowTheirStarsOthersDoNot) {
    engine::Image sky(128, 128, 800.0f);
    for (int i = 0; i < 9; ++i) {
        // Nine stars on a 3 x 3 grid at 20.5, 60.5 and 100.5, each a Gaussian of σ 2 and peak
        // 4000, added to a sky of 800 with a small pattern of 0..4.
        const double cx = 20.5 + 40.0 * (i % 3), cy = 20.5 + 40.0 * (i / 3);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                // The divisor is 2σ² with σ = 2, that is 8.
                const double r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2.0 * 2.0 * 2.0);
                sky.at(x, y) += static_cast<float>(4000.0 * std::exp(-r2)) + static_cast<float>((x * 7 + y * 13) % 5);
            }
    }
    struct Case { const char *type; QString stars; };
    // The values are given as FITS writes them, in quotes. Both spellings of a light frame count
    // nine stars, and a dark shows "-".
    for (const Case &c : {Case{"'LIGHT   '", "9"}, Case{"'Light Frame'", "9"}, Case{"'DARK    '", "-"}}) {
        SCOPED_TRACE(c.type);
        auto document = documentWith(sky, 0, 0);
        // Strips the first and last characters, the quotes.
        document->SetFITSKey("IMAGETYP", std::string(c.type).substr(1, std::string(c.type).size() - 2));
        ImageViewer viewer(document);
        EXPECT_EQ(labelText(viewer, "statStars"), c.stars);
        EXPECT_EQ(labelText(viewer, "statFwhm") == "-", c.stars == "-");
        // An area's figures are the area's, its stars too.
        viewer.view().setSelection(QRect(0, 0, 42, 42));
        EXPECT_EQ(labelText(viewer, "statStars"), c.stars == "-" ? "-" : "1");
        // An empty rectangle returns to the whole image.
        viewer.view().setSelection(QRect());
        EXPECT_EQ(labelText(viewer, "statStars"), c.stars);
    }
}

TEST(ImageViewerStatistics, NumbersUseTheLocalesDecimalMark) {
    const QLocale before;
    // Sets a comma decimal mark. EXPECT failures do not end the test, so the restore below still
    // runs.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Larger values get two decimals, and small ones keep their significant digits.
    EXPECT_EQ(StatisticsPanel::level(1234.5), "1234,50");
    EXPECT_EQ(StatisticsPanel::level(0.00125), "0,00125");
    ImageViewer viewer(documentWith(ramp(10, 10), 0, 99));
    // The mean of 0..99 is 49.5.
    EXPECT_EQ(labelText(viewer, "statMean"), "49,50");
    QLocale::setDefault(before);
    EXPECT_EQ(StatisticsPanel::level(1234.5), "1234.50");
}

TEST(DisplayStretch, HistogramOfWholeNumbersHasNoEmptyBinsBetweenLevels) {
    struct Case {
        const char *label;
        double low, high;
        bool wholeNumbers;
        double binLow, binHigh;
        int bins;
    };
    // 990..1010 is 21 levels, fewer than 512, so each level gets one bin with edges on
    // half-integers. 0..1499 has 1500 levels, three per bin, giving 500 bins. Fractional data
    // takes 512 bins over its exact range. A single level gets two bins, 41.5..43.5.
    for (const Case &c : {Case{"fewer levels than bins", 990, 1010, true, 989.5, 1010.5, 21},
                          Case{"three levels per bin", 0, 1499, true, -0.5, 1499.5, 500},
                          Case{"fractional data", 0.25, 7.75, false, 0.25, 7.75, 512},
                          Case{"one level", 42, 42, true, 41.5, 43.5, 2}}) {
        SCOPED_TRACE(c.label);
        const displaystretch::HistogramBins bins = displaystretch::histogramBins(c.low, c.high, c.wholeNumbers, 512);
        EXPECT_DOUBLE_EQ(bins.low, c.binLow);
        EXPECT_DOUBLE_EQ(bins.high, c.binHigh);
        EXPECT_EQ(bins.bins, c.bins);
        if (c.wholeNumbers) {
            // Each bin holds the same whole count of levels.
            const double perBin = (bins.high - bins.low) / bins.bins;
            // Whole numbers must fall evenly, so no bin between levels stays empty.
            EXPECT_DOUBLE_EQ(perBin, std::round(perBin));
        }
    }
    engine::Image image = ramp(10, 10);
    EXPECT_TRUE(displaystretch::holdsWholeNumbers(image));
    image.at(3, 3) = std::numeric_limits<float>::quiet_NaN();
    // A NaN does not count against whole numbers, but 2.5 does.
    EXPECT_TRUE(displaystretch::holdsWholeNumbers(image));
    image.at(4, 4) = 2.5f;
    EXPECT_FALSE(displaystretch::holdsWholeNumbers(image));
}

TEST(WindowPlacement, ViewersCascadeAndStayOnTheScreen) {
    const QRect screen(0, 0, 1600, 1000);
    struct Case {
        const char *label;
        QSize wanted;
        std::optional<QRect> previous;
        QRect expected;
    };
    for (const Case &c : {
             // The first window goes to (32, 32), and the next is offset 32 from the previous.
             // From (480, 280) the offset window would end at 512 + 1100 = 1612, past 1600, so it
             // returns to (0, 0). A 2000 x 1200 request is cut to 1440 x 900, 90% of each screen
             // side.
             Case{"first, at the left", {1100, 700}, std::nullopt, {32, 32, 1100, 700}},
             Case{"next, cascaded", {1100, 700}, QRect(250, 150, 1100, 700), {282, 182, 1100, 700}},
             Case{"off the screen: back to the corner", {1100, 700}, QRect(480, 280, 1100, 700), {0, 0, 1100, 700}},
             Case{"larger than the screen", {2000, 1200}, std::nullopt, {32, 32, 1440, 900}},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(windowplacement::cascaded(c.wanted, screen, c.previous), c.expected);
    }
}

TEST(WindowPlacement, HeaderWindowOpensBesideItsViewer) {
    const QRect screen(0, 0, 1600, 1000);
    struct Case {
        const char *label;
        QRect anchor;
        QSize wanted;
        QRect expected;
    };
    for (const Case &c : {
             // The window goes right of the anchor at 100 + 900 = 1000 when 1000 + 600 fits in
             // 1600, otherwise left at 700 − 600 = 100. With room on neither side it sits at the
             // right edge, x 1000, and its 1200 height is cut to the 1000 of the screen at y 0.
             Case{"room on the right", {100, 100, 900, 600}, {600, 800}, {1000, 100, 600, 800}},
             Case{"room on the left only", {700, 50, 900, 600}, {600, 800}, {100, 50, 600, 800}},
             Case{"no room: at the right edge, cut to the screen", {200, 300, 1300, 600}, {600, 1200},
                  {1000, 0, 600, 1000}},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(windowplacement::beside(c.wanted, c.anchor, screen), c.expected);
    }
}

} // namespace
