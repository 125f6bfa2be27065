#include "viewer/WindowPlacement.h"

#include <algorithm>

namespace windowplacement {

namespace {

constexpr int kCascadeStep = 32;

// `placed` moved so that it lies on `screen` wherever it can.
QRect keptOn(QRect placed, const QRect &screen) {
    placed.moveLeft(std::max(screen.left(), std::min(placed.left(), screen.right() + 1 - placed.width())));
    placed.moveTop(std::max(screen.top(), std::min(placed.top(), screen.bottom() + 1 - placed.height())));
    return placed;
}

} // namespace

QRect cascaded(QSize wanted, const QRect &screen, const std::optional<QRect> &previous) {
    const QSize size = wanted.boundedTo(screen.size() * 0.9);
    QRect placed(QPoint(), size);
    // The first at the left, so that its header window finds room at its right.
    const QPoint first = screen.topLeft() + QPoint(kCascadeStep, kCascadeStep);
    placed.moveTopLeft(previous ? previous->topLeft() + QPoint(kCascadeStep, kCascadeStep) : first);
    if (!screen.contains(placed))
        placed.moveTopLeft(screen.topLeft());
    return keptOn(placed, screen);
}

QRect beside(QSize wanted, const QRect &anchor, const QRect &screen) {
    QRect placed(QPoint(), wanted.boundedTo(screen.size()));
    placed.moveTop(anchor.top());
    if (anchor.right() + 1 + placed.width() <= screen.right() + 1)
        placed.moveLeft(anchor.right() + 1);
    else if (anchor.left() - placed.width() >= screen.left())
        placed.moveLeft(anchor.left() - placed.width());
    else
        placed.moveLeft(screen.right() + 1 - placed.width());
    return keptOn(placed, screen);
}

} // namespace windowplacement
