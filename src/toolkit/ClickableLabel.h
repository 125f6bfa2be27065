#pragma once

#include <QLabel>

/// A label that acts like a button: `pressed` carries the keyboard modifiers held when the
/// mouse button went down (the Shift rule of the folder choosers), `clicked` follows on release.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void pressed(Qt::KeyboardModifiers modifiers);
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
