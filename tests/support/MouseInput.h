#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

/// Mouse input sent straight to a widget, as the window system would deliver it.
namespace mouseinput {

inline void send(QWidget &widget, QEvent::Type type, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                 QPointF at = {2, 2}) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QCoreApplication::sendEvent(&widget, &event);
}

/// Left button down and up inside the widget, with the given keys held.
inline void click(QWidget &widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    send(widget, QEvent::MouseButtonPress, Qt::LeftButton, modifiers);
    send(widget, QEvent::MouseButtonRelease, Qt::NoButton, modifiers);
}

inline void doubleClick(QWidget &widget) {
    send(widget, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::NoModifier);
}

} // namespace mouseinput
