#pragma once

#include <QColor>
#include <QFont>

class QWidget;

/// Small look helpers shared by the windows.
namespace controlstyle {

/// The application font at `points`, bold.
QFont boldFont(double points);
/// The entry background of a text box or list.
void setBackground(QWidget &widget, const QColor &colour);
/// Light grey of the main window's read-mostly boxes.
inline const QColor kLightGrey{224, 224, 224};

} // namespace controlstyle
