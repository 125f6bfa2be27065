/*
 * Gives a window a wanted outer size in twips. setOuterSize resizes the inside to the outer size
 * minus the frame. While the frame is still null, it also leaves a named PendingOuterSize child.
 * That child watches show, move and resize events and, at the first one with a known frame,
 * resizes once more and deletes itself. A second call before then updates that child's size
 * instead of adding another.
 */
#include "toolkit/Twips.h"

#include <QEvent>

namespace twips {
namespace {

// Both parts are zero while no frame is known; setOuterSize and the filter test this with
// isNull().
QSize frameOf(const QWidget &window) { return window.frameGeometry().size() - window.size(); }

const QString kPendingName = QStringLiteral("twips_pending_outer_size");

/// A window's wanted outer size, in pixels, kept until the window system reports the frame.
class PendingOuterSize : public QObject {
public:
    PendingOuterSize(QWidget &window, QSize outer) : QObject(&window), window_(window), outer_(outer) {
        setObjectName(kPendingName);
        window.installEventFilter(this);
    }
    void setOuter(QSize outer) { outer_ = outer; }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        const auto type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
            return false;
        const QSize frame = frameOf(window_);
        if (frame.isNull())
            return false;
        // The filter is removed before the resize, so the Resize event that this resize causes
        // does not come back here.
        window_.removeEventFilter(this);
        window_.resize(outer_ - frame);
        deleteLater();
        return false;
    }

private:
    QWidget &window_;
    QSize outer_;
};

} // namespace

void setOuterSize(QWidget &window, int width, int height) {
    const QSize outer(toPixels(width), toPixels(height));
    const QSize frame = frameOf(window);
    window.resize(outer - frame);
    if (!frame.isNull())
        return;
    if (auto *pending = dynamic_cast<PendingOuterSize *>(
            window.findChild<QObject *>(kPendingName, Qt::FindDirectChildrenOnly)))
        pending->setOuter(outer);
    else
        new PendingOuterSize(window, outer);
}

} // namespace twips
