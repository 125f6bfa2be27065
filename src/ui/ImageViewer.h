#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

namespace engine { class Document; }
class QLabel;
class QScrollArea;

/// A window that shows one document's image: zoom to fit or 1:1, pan by dragging or with
/// the scroll bars, grey levels stretched between the document's display limits (an
/// automatic stretch when they are equal), and the position and value of the pixel under
/// the mouse in a status line. The viewer holds its own reference to the document;
/// closing it drops only that reference.
class ImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit ImageViewer(std::shared_ptr<engine::Document> document, QWidget *parent = nullptr);
    ~ImageViewer() override;

    const std::shared_ptr<engine::Document> &document() const { return document_; }

    /// Screen pixels per image pixel.
    double zoom() const { return zoom_; }
    bool fitsWindow() const { return fitMode_; }
    void zoomToFit();
    void zoomActualSize();

    /// Reads the pixels and the display limits from the document again.
    void refreshImage();
    /// The grey image at 1:1, as mapped by the current stretch.
    const QImage &greyImage() const { return grey_; }
    /// The display limits in use (the document's, or the automatic ones).
    double stretchLow() const { return low_; }
    double stretchHigh() const { return high_; }

    /// The status line for the image pixel at `position`; outside the image it is cleared.
    void showPixelAt(QPoint position);
    QString statusText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Canvas;

    void setZoom(double zoom);
    double fitZoom() const;

    std::shared_ptr<engine::Document> document_;
    QImage grey_;
    double low_ = 0.0, high_ = 1.0;
    double zoom_ = 1.0;
    bool fitMode_ = true;
    QScrollArea *scrollArea_ = nullptr;
    Canvas *canvas_ = nullptr;
    QLabel *status_ = nullptr;
};

/// Shows `document` in its viewer: raises the viewer already open on that document, or
/// opens a new one (deleted when closed). `parent` keeps the viewer above the program's
/// windows and closes it with them.
void showInViewer(QWidget *parent, std::shared_ptr<engine::Document> document);
