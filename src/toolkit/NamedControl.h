#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

#include <utility>

/// Creates a child control that carries its control name as objectName, the name by which
/// the stages and the settings store address it. Constructor arguments come first, the
/// parent last, as Qt's widgets take them.
template <class Control, class... Args>
Control *namedControl(QWidget *parent, const QString &name, Args &&...args) {
    auto *control = new Control(std::forward<Args>(args)..., parent);
    control->setObjectName(name);
    return control;
}

/// A named horizontal rule, the line under a window's headings.
inline QFrame *namedRule(QWidget *parent, const QString &name) {
    auto *rule = namedControl<QFrame>(parent, name);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}
