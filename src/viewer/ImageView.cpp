/*
 * Shows an image inside a scroll area through a private Canvas widget that reads the view's image,
 * zoom and selection directly. setZoom is the single place where the zoom is applied: it stores
 * the value, has the canvas rebuild its reduced copy and resize, then emits zoomChanged. zoomAbout
 * clamps the zoom, keeps the anchored image point in place and decides whether fit mode holds. In
 * fit mode, setImage and resizeEvent recompute the zoom. The canvas turns mouse input into
 * scrolling, pixelHovered signals and setSelection calls.
 */
#include "viewer/ImageView.h"

#include "viewer/DisplayStretch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

/// The image at the view's zoom. Only the exposed part is drawn; below 1:1 a smoothly
/// reduced copy is made once per zoom, so that panning a large frame stays quick.
class ImageView::Canvas : public QWidget {
public:
    // Tracking delivers moves with no button held, so hover positions are reported. The null
    // parent is replaced when the scroll area takes the canvas.
    explicit Canvas(ImageView &view) : QWidget(nullptr), view_(view) {
        setMouseTracking(true);
        setCursor(Qt::OpenHandCursor);
    }

    // Example: a 4000 x 3000 image at zoom 0.3 shows at 1200 x 900. Factor 3 first averages
    // blocks, then a smooth scale reaches the exact size. At zoom 1 or above, reduced_ stays null
    // and painting enlarges the original instead.
    void updateForZoom() {
        const QImage &grey = view_.grey_;
        const double zoom = view_.zoom_;
        // At least one pixel each way, so a tiny zoom never gives an empty canvas.
        const QSize shown(std::max(1, static_cast<int>(std::lround(grey.width() * zoom))),
                          std::max(1, static_cast<int>(std::lround(grey.height() * zoom))));
        reduced_ = QImage();
        if (zoom < 1.0 && !grey.isNull()) {
            // Block means first (fast on a large frame), then a smooth scale of the small rest.
            const int factor = static_cast<int>(1.0 / zoom);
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
        // reduced_ is exactly the canvas size, so the exposed rectangle serves as both the target
        // position and the source area.
        if (!reduced_.isNull())
            painter.drawImage(exposed.topLeft(), reduced_, exposed);
        else
            drawEnlarged(painter, exposed);
        // A rubber band in progress is drawn in place of the stored selection. Both are in image
        // pixels and are scaled by the zoom here.
        const QRect area = rubberBand_.isNull() ? view_.selection_ : rubberBand_.normalized();
        if (!area.isEmpty()) {
            painter.setPen(QPen(Qt::green, 1, Qt::DashLine));
            const double zoom = view_.zoom_;
            // Shrinking by one keeps the right and bottom edges of the dashed rectangle inside the
            // area.
            painter.drawRect(QRectF(area.x() * zoom, area.y() * zoom, area.width() * zoom, area.height() * zoom)
                                 .adjusted(0, 0, -1, -1));
        }
    }

    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) {
            // Global positions are used because the canvas moves under the cursor as it scrolls,
            // so local positions would drift during the drag.
            dragStart_ = event->globalPosition().toPoint();
            scrollStart_ = {view_.horizontalScrollBar()->value(), view_.verticalScrollBar()->value()};
            panning_ = true;
            setCursor(Qt::ClosedHandCursor);
        } else if (event->button() == Qt::RightButton) {
            selectFrom_ = pixelAt(event->position());
            rubberBand_ = QRect(selectFrom_, selectFrom_);
            selecting_ = true;
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override {
        if (panning_) {
            const QPoint moved = event->globalPosition().toPoint() - dragStart_;
            // Dragging right lowers the scroll value, so the image follows the hand.
            view_.horizontalScrollBar()->setValue(scrollStart_.x() - moved.x());
            view_.verticalScrollBar()->setValue(scrollStart_.y() - moved.y());
        }
        const QPoint pixel = pixelAt(event->position());
        if (selecting_) {
            rubberBand_ = QRect(selectFrom_, pixel);
            update();
        }
        // The pixel is not checked against the image size here, so positions off the image can be
        // reported.
        emit view_.pixelHovered(pixel);
    }

    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && panning_) {
            panning_ = false;
            setCursor(Qt::OpenHandCursor);
        } else if (event->button() == Qt::RightButton && selecting_) {
            selecting_ = false;
            const QPoint to = pixelAt(event->position());
            rubberBand_ = QRect();
            // A click without a drag goes back to the whole image.
            view_.setSelection(to == selectFrom_ ? QRect() : QRect(selectFrom_, to).normalized());
        }
    }

    void leaveEvent(QEvent *) override { emit view_.pixelHovered({-1, -1}); }

private:
    QPoint pixelAt(QPointF position) const {
        const QPointF at = position / view_.zoom_;
        // floor keeps the mapping monotonic. At zoom 4, position 7 gives 1.75, so pixel 1; at zoom
        // 0.5, position 7.5 gives pixel 15.
        return {static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))};
    }

    // Enlarged: the image pixels that cover the exposed area, each drawn as a block.
    void drawEnlarged(QPainter &painter, const QRect &exposed) {
        const double zoom = view_.zoom_;
        const QImage &grey = view_.grey_;
        // Example: at zoom 4, exposed columns 10 to 29 give x0 = 2 and x1 = ceil(30 / 4) = 8, so
        // image columns 2 to 7 are drawn over canvas columns 8 to 31, covering the partial blocks
        // at both ends.
        const int x0 = static_cast<int>(std::floor(exposed.left() / zoom));
        const int y0 = static_cast<int>(std::floor(exposed.top() / zoom));
        const int x1 = std::min(grey.width(), static_cast<int>(std::ceil((exposed.right() + 1) / zoom)));
        const int y1 = std::min(grey.height(), static_cast<int>(std::ceil((exposed.bottom() + 1) / zoom)));
        // Nothing is drawn when the exposed area lies beyond the image's last pixel.
        if (x1 <= x0 || y1 <= y0)
            return;
        const QRectF target(x0 * zoom, y0 * zoom, (x1 - x0) * zoom, (y1 - y0) * zoom);
        painter.drawImage(target, grey, QRectF(x0, y0, x1 - x0, y1 - y0));
    }

    ImageView &view_;
    QImage reduced_;
    bool panning_ = false, selecting_ = false;
    QPoint dragStart_, scrollStart_, selectFrom_;
    QRect rubberBand_;
};

ImageView::ImageView(QWidget *parent) : QScrollArea(parent), canvas_(new Canvas(*this)) {
    // A canvas smaller than the viewport sits in its middle.
    setAlignment(Qt::AlignCenter);
    setWidget(canvas_);
    setBackgroundRole(QPalette::Dark);
}

ImageView::~ImageView() = default;

void ImageView::setImage(const QImage &grey) {
    // A frame of the same size keeps its selection; a new size would leave the old area
    // meaningless.
    const bool newSize = grey.size() != grey_.size();
    grey_ = grey;
    if (newSize)
        selection_ = QRect();
    // Outside fit mode, the current zoom is reapplied so the canvas is rebuilt from the new image.
    setZoom(fitMode_ ? fitZoom() : zoom_);
}

double ImageView::fitZoom() const {
    if (grey_.isNull())
        return 1.0;
    // A small image is enlarged to fill the window, up to the largest zoom.
    const QSize room = maximumViewportSize();
    // Example: a 1000 x 700 room with a 4000 x 3000 image gives min(0.25, 0.233) = 0.233; a 100 x
    // 80 image gives 8.75, capped at 8.
    return std::min(kMaxZoom, std::min(static_cast<double>(room.width()) / grey_.width(),
                                       static_cast<double>(room.height()) / grey_.height()));
}

void ImageView::setZoom(double zoom) {
    // No clamping happens here; callers other than zoomAbout pass fit values.
    zoom_ = zoom;
    canvas_->updateForZoom();
    emit zoomChanged(zoom_);
}

void ImageView::zoomToFit() {
    fitMode_ = true;
    setZoom(fitZoom());
}

void ImageView::zoomActualSize() {
    zoomAbout(1.0, viewport()->rect().center());
}

void ImageView::zoomAbout(double zoom, QPoint anchor) {
    // From fit (or 1:1 for an image that fit enlarges) up to the largest zoom.
    const double fit = fitZoom();
    // The least zoom is fit for a large image (for example 0.233), but 1 when fit enlarges (for
    // example 8 for a small image).
    zoom = std::clamp(zoom, std::min(fit, 1.0), kMaxZoom);
    // The point is read with the old zoom, before setZoom changes it.
    const QPointF imagePoint = QPointF(canvas_->mapFrom(viewport(), anchor)) / zoom_;
    // Fit mode holds when the zoom equals fit within a relative tolerance, or sits at the lower
    // clamp of an image that fit reduces.
    fitMode_ = std::abs(zoom - fit) <= 1e-9 * fit || (fit <= 1.0 && zoom <= fit);
    setZoom(zoom);
    // The canvas now starts at minus the scroll position wherever it is larger than the view.
    const QPointF canvasPoint = imagePoint * zoom;
    // Example: the image point (1400, 900) under anchor (400, 300) at zoom 2 lies at canvas (2800,
    // 1800), giving scroll values 2400 and 1500. A scroll bar limits the value to its range, so a
    // canvas smaller than the view stays centred.
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(canvasPoint.x() - anchor.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(canvasPoint.y() - anchor.y())));
}

void ImageView::zoomBy(double factor) {
    zoomAbout(zoom_ * factor, viewport()->rect().center());
}

void ImageView::setSelection(const QRect &area) {
    // An empty area stays empty, meaning the whole image; other areas are clipped to the image
    // bounds.
    selection_ = area.intersected(QRect(QPoint(0, 0), grey_.size()));
    canvas_->update();
    emit selectionChanged(selection_);
}

void ImageView::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    if (fitMode_)
        setZoom(fitZoom());
}

void ImageView::wheelEvent(QWheelEvent *event) {
    // A standard notch is 120. Smaller deltas, as from touchpads, give zero and are ignored so the
    // event passes on. Integer division gives -240 two notches out, a factor of 0.64.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        event->ignore();
        return;
    }
    zoomAbout(zoom_ * std::pow(kWheelStep, notches), event->position().toPoint());
    event->accept();
}
