#pragma once

#include <QRect>
#include <QWidget>

/// Window layouts are designed in twips (1/1440 inch); at the design's 96 dpi 15 twips make
/// one pixel. Layout rules compute in twips and convert once, so that a width of
/// "window - 5050" lands on the same pixel whichever way it is reached.
namespace twips {

inline constexpr int kPerPixel = 15;

/// Nearest pixel.
constexpr int toPixels(int twips) {
    return twips >= 0 ? (twips + kPerPixel / 2) / kPerPixel : -((-twips + kPerPixel / 2) / kPerPixel);
}
constexpr int fromPixels(int pixels) { return pixels * kPerPixel; }

inline void place(QWidget &widget, int left, int top, int width, int height) {
    widget.setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

/// A child's geometry within its parent, in twips.
inline QRect geometry(const QWidget &widget) {
    const QRect r = widget.geometry();
    return {fromPixels(r.x()), fromPixels(r.y()), fromPixels(r.width()), fromPixels(r.height())};
}

/// A window's outer size (frame included), in twips.
inline QSize outerSize(const QWidget &window) {
    const QRect r = window.frameGeometry();
    return {fromPixels(r.width()), fromPixels(r.height())};
}

/// Resizes a window so that its outer size becomes `width` by `height` twips. The window
/// manager adds the frame only once a window is shown; until it is known the size is given
/// to the window's inside and is corrected, once, when the frame appears.
void setOuterSize(QWidget &window, int width, int height);

} // namespace twips
