/*
 * A top-level window that shows a document's image as grey levels, with Fit and 1:1 zoom,
 * drag-to-pan and the value of the pixel under the pointer. refreshImage takes the document's
 * stretch limits, builds grey_ and applies the zoom again. setZoom stores the zoom and has the
 * Canvas rebuild its reduced copy and its size. While fitMode_ is set, each resize recomputes the
 * fit zoom. showInViewer reuses a window that already shows the same document.
 */
#include "ui/ImageViewer.h"

#include "engine/DisplayLimits.h"

#include "engine/Document.h"
#include "ui/DisplayStretch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

/// The image at the viewer's zoom. Only the exposed part is drawn; below 1:1 a smoothly
/// reduced copy is made once per zoom, so that panning a large frame stays quick.
class ImageViewer::Canvas : public QWidget {
public:
    explicit Canvas(ImageViewer &viewer) : QWidget(nullptr), viewer_(viewer) {
        setMouseTracking(true);
        setCursor(Qt::OpenHandCursor);
    }

    void updateForZoom() {
        const QImage &grey = viewer_.grey_;
        // Rounded and at least 1 pixel: a 4000-pixel width at zoom 0.1 gives 400.
        const QSize shown(std::max(1, static_cast<int>(std::lround(grey.width() * viewer_.zoom_))),
                          std::max(1, static_cast<int>(std::lround(grey.height() * viewer_.zoom_))));
        // At zoom 1 or above reduced_ stays null, and paintEvent draws from grey_ instead.
        reduced_ = QImage();
        if (viewer_.zoom_ < 1.0) {
            // Block means first (fast on a large frame), then a smooth scale of the small rest.
            const int factor = static_cast<int>(1.0 / viewer_.zoom_);
            const QImage blocks = factor > 1 ? displaystretch::shrink(grey, factor) : grey;
            reduced_ = blocks.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        resize(shown);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter painter(this);
        const QRect exposed = event->rect();
        if (!reduced_.isNull()) {
            painter.drawImage(exposed.topLeft(), reduced_, exposed);
            return;
        }
        // Enlarged: draw the image pixels that cover the exposed area, each as a block.
        const double zoom = viewer_.zoom_;
        const QImage &grey = viewer_.grey_;
        // These are the image pixels that cover the exposed area. At zoom 4 with exposed left 10
        // and right 25: x0 = floor(2.5) = 2, and x1 = ceil(26 / 4) = 7. The +1 is needed because
        // QRect's right edge is inclusive, and x1 is clamped to the image.
        const int x0 = static_cast<int>(std::floor(exposed.left() / zoom));
        const int y0 = static_cast<int>(std::floor(exposed.top() / zoom));
        const int x1 = std::min(grey.width(), static_cast<int>(std::ceil((exposed.right() + 1) / zoom)));
        const int y1 = std::min(grey.height(), static_cast<int>(std::ceil((exposed.bottom() + 1) / zoom)));
        if (x1 <= x0 || y1 <= y0)
            return;
        const QRectF target(x0 * zoom, y0 * zoom, (x1 - x0) * zoom, (y1 - y0) * zoom);
        painter.drawImage(target, grey, QRectF(x0, y0, x1 - x0, y1 - y0));
    }

    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton)
            return;
        // Global positions are used because scrolling moves the canvas under the pointer, which
        // would shift local positions at every step.
        dragStart_ = event->globalPosition().toPoint();
        scrollStart_ = {viewer_.scrollArea_->horizontalScrollBar()->value(),
                        viewer_.scrollArea_->verticalScrollBar()->value()};
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
    }

    void mouseMoveEvent(QMouseEvent *event) override {
        if (dragging_) {
            const QPoint moved = event->globalPosition().toPoint() - dragStart_;
            // Dragging right by 30 pixels lowers the scroll value by 30, so the image follows the
            // pointer.
            viewer_.scrollArea_->horizontalScrollBar()->setValue(scrollStart_.x() - moved.x());
            viewer_.scrollArea_->verticalScrollBar()->setValue(scrollStart_.y() - moved.y());
        }
        // Dividing by the zoom and flooring gives the image pixel: at zoom 0.25, canvas x 101
        // gives pixel 404.
        const QPointF at = event->position() / viewer_.zoom_;
        viewer_.showPixelAt(QPoint(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))));
    }

    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) {
            dragging_ = false;
            setCursor(Qt::OpenHandCursor);
        }
    }

    // (-1, -1) lies outside every image, so showPixelAt clears the status line.
    void leaveEvent(QEvent *) override { viewer_.showPixelAt({-1, -1}); }

private:
    ImageViewer &viewer_;
    QImage reduced_;
    bool dragging_ = false;
    QPoint dragStart_, scrollStart_;
};

ImageViewer::ImageViewer(std::shared_ptr<engine::Document> document, QWidget *parent)
    : QWidget(parent, Qt::Window), document_(std::move(document)) {
    setObjectName(QStringLiteral("imageViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(document_->DisplayName()));

    auto *buttons = new QHBoxLayout;
    auto *fit = new QPushButton(QStringLiteral("Fit"), this);
    fit->setToolTip(QStringLiteral("Show the whole image in the window."));
    auto *actual = new QPushButton(QStringLiteral("1:1"), this);
    actual->setToolTip(QStringLiteral("One screen pixel per image pixel."));
    connect(fit, &QPushButton::clicked, this, &ImageViewer::zoomToFit);
    connect(actual, &QPushButton::clicked, this, &ImageViewer::zoomActualSize);
    buttons->addWidget(fit);
    buttons->addWidget(actual);
    buttons->addStretch();

    // The canvas is created without a parent; setWidget gives it to the scroll area.
    canvas_ = new Canvas(*this);
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setAlignment(Qt::AlignCenter);
    scrollArea_->setWidget(canvas_);
    scrollArea_->setBackgroundRole(QPalette::Dark);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(scrollArea_, 1);
    layout->addWidget(status_);

    resize(800, 640);
    refreshImage();
}

ImageViewer::~ImageViewer() = default;

void ImageViewer::refreshImage() {
    const engine::Image &image = document_->imageArray();
    low_ = document_->StretchMin();
    high_ = document_->StretchMax();
    // Equal limits fall back to automatic limits computed from the image. Reversed limits are
    // swapped, so that low_ <= high_ when toGrey is called.
    if (low_ == high_)
        std::tie(low_, high_) = engine::automaticDisplayLimits(image);
    else if (low_ > high_)
        std::swap(low_, high_);
    grey_ = displaystretch::toGrey(image, low_, high_);
    // In fit mode the zoom is recomputed for the new image; otherwise the current zoom is kept.
    setZoom(fitMode_ ? fitZoom() : zoom_);
}

double ImageViewer::fitZoom() const {
    if (grey_.isNull())
        return 1.0;
    const QSize room = scrollArea_->maximumViewportSize();
    // Capped at 1, so a small image is shown at 1:1 and not enlarged. Example: an 800 x 600
    // viewport and a 4000 x 3000 image give min(0.2, 0.15) = 0.15.
    return std::min(1.0, std::min(static_cast<double>(room.width()) / grey_.width(),
                                  static_cast<double>(room.height()) / grey_.height()));
}

void ImageViewer::setZoom(double zoom) {
    zoom_ = zoom;
    canvas_->updateForZoom();
}

void ImageViewer::zoomToFit() {
    fitMode_ = true;
    setZoom(fitZoom());
}

void ImageViewer::zoomActualSize() {
    fitMode_ = false;
    setZoom(1.0);
}

void ImageViewer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (fitMode_)
        setZoom(fitZoom());
}

void ImageViewer::showPixelAt(QPoint position) {
    const engine::Image &image = document_->imageArray();
    // Bounds are checked against the engine image; any position outside it clears the status line.
    if (position.x() < 0 || position.y() < 0 || position.x() >= image.width || position.y() >= image.height) {
        status_->clear();
        return;
    }
    status_->setText(QStringLiteral("X: %1  Y: %2  Value: %3")
                         .arg(position.x())
                         .arg(position.y())
                         .arg(static_cast<double>(image.at(position.x(), position.y())), 0, 'g', 7));
}

QString ImageViewer::statusText() const {
    return status_->text();
}

void showInViewer(QWidget *parent, std::shared_ptr<engine::Document> document) {
    // A viewer of the same document, compared by shared pointer, is restored and brought to the
    // front instead of opening a second window.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *viewer = qobject_cast<ImageViewer *>(window);
        if (viewer && viewer->document() == document) {
            viewer->showNormal();
            viewer->raise();
            viewer->activateWindow();
            return;
        }
    }
    auto *viewer = new ImageViewer(std::move(document), parent);
    viewer->show();
    viewer->zoomToFit(); // the window has its real size only once shown
}
