#pragma once

#include "toolkit/NamedControl.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

/// Builders for the option windows, whose controls sit in grids inside their frames. Each
/// grid must already be installed on its frame, which becomes the controls' parent (option
/// buttons with one parent form one group).
namespace formrows {

/// Keeps a caption label enabled exactly while its control is, so that a disabled entry's
/// caption greys with it, whoever disables it. Owned by the label.
class CaptionFollowsControl : public QObject {
public:
    CaptionFollowsControl(QLabel &label, QWidget &control) : QObject(&label), label_(label) {
        label.setBuddy(&control);
        label.setEnabled(control.isEnabled());
        control.installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::EnabledChange)
            label_.setEnabled(static_cast<QWidget *>(watched)->isEnabled());
        return false;
    }

private:
    QLabel &label_;
};

/// A caption label in one cell and a named text box in the next; the caption greys with the box.
inline QLineEdit *entry(QGridLayout &grid, int row, int column, const QString &name, const QString &caption,
                        const QString &text) {
    QWidget *parent = grid.parentWidget();
    auto *label = new QLabel(caption, parent);
    grid.addWidget(label, row, column);
    auto *box = namedControl<QLineEdit>(parent, name, text);
    new CaptionFollowsControl(*label, *box);
    box->setMaximumWidth(90);
    grid.addWidget(box, row, column + 1);
    return box;
}

template <class Button>
Button *button(QGridLayout &grid, int row, int column, const QString &name, const QString &caption, bool checked = false,
               int columnSpan = 1) {
    auto *created = namedControl<Button>(grid.parentWidget(), name, caption);
    created->setChecked(checked);
    grid.addWidget(created, row, column, 1, columnSpan);
    return created;
}

inline QRadioButton *option(QGridLayout &grid, int row, int column, const QString &name, const QString &caption,
                            bool selected = false) {
    return button<QRadioButton>(grid, row, column, name, caption, selected);
}

inline QCheckBox *check(QGridLayout &grid, int row, int column, const QString &name, const QString &caption,
                        bool ticked = false, int columnSpan = 1) {
    return button<QCheckBox>(grid, row, column, name, caption, ticked, columnSpan);
}

} // namespace formrows
