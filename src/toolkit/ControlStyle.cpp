/*
 * Builds a bold font at a given point size, and sets the Base palette colour, which is the
 * background of entry widgets.
 */
#include "toolkit/ControlStyle.h"

#include <QPalette>
#include <QWidget>

namespace controlstyle {

QFont boldFont(double points) {
    QFont font;
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

void setBackground(QWidget &widget, const QColor &colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, colour);
    widget.setPalette(palette);
}

} // namespace controlstyle
