#pragma once

#include <QImage>
#include <QRect>
#include <QScrollArea>

/// A grey or colour image in a scrolling view: zoom from fitting the window (which enlarges a small
/// image, and then 1:1 is the least) up to 8:1, about the mouse
/// with the wheel; pan by dragging with the left button; a rectangle dragged with the right
/// button selects an area (a right click without a drag selects the whole image again).
class ImageView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double kMaxZoom = 8.0;
    /// Zoom change of one wheel notch.
    static constexpr double kWheelStep = 1.25;

    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;

    /// Shows a new rendering of the image; zoom, position and selection stay.
    void setImage(const QImage &grey);
    const QImage &image() const { return grey_; }

    /// Screen pixels per image pixel.
    double zoom() const { return zoom_; }
    bool fitsWindow() const { return fitMode_; }
    void zoomToFit();
    void zoomActualSize();
    /// Zooms to `zoom` (held between fit and kMaxZoom) keeping the image point under
    /// `anchor` (viewport coordinates) where it is.
    void zoomAbout(double zoom, QPoint anchor);
    /// Zooms by a factor about the middle of the view.
    void zoomBy(double factor);

    /// The selected area in image pixels; empty for the whole image.
    QRect selection() const { return selection_; }
    void setSelection(const QRect &area);

signals:
    /// The image pixel under the mouse; (-1, -1) once the mouse has left the image.
    void pixelHovered(QPoint pixel);
    /// A new area was selected (empty: the whole image).
    void selectionChanged(QRect area);
    /// The zoom changed (screen pixels per image pixel).
    void zoomChanged(double zoom);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class Canvas;

    void setZoom(double zoom);
    double fitZoom() const;

    QImage grey_;
    QRect selection_;
    double zoom_ = 1.0;
    bool fitMode_ = true;
    Canvas *canvas_ = nullptr;
};
