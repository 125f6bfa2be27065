#include "toolkit/ClickableLabel.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

void ClickableLabel::mousePressEvent(QMouseEvent *event) {
    emit pressed(event->modifiers());
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event) {
    // Like a button: a left click counts only when released over the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}
