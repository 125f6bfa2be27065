#pragma once

#include <QRect>

#include <optional>

/// Where the viewer's windows open on the screen. Geometries are outer (frame included).
namespace windowplacement {

/// A window of at most `wanted`, never larger than nine tenths of `screen`: 32 pixels right
/// of and below the screen's top left corner when it is the first, else as much from
/// `previous`; back at the screen's top left corner when that would leave the screen.
QRect cascaded(QSize wanted, const QRect &screen, const std::optional<QRect> &previous);

/// A window of `wanted` size beside `anchor`: right of it when there is room on `screen`,
/// else left of it, else at the screen's right edge; level with the anchor's top, its height
/// cut to the screen and kept on it.
QRect beside(QSize wanted, const QRect &anchor, const QRect &screen);

} // namespace windowplacement
