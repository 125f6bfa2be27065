/*
 * expectDesign compares each ControlRow against its live control. It checks the member's
 * objectName and that the window holds exactly one object of that name. It then reads the shown
 * text, tick, enabled state and tooltip through helpers that cast the object to the widget or
 * action types that carry each property.
 */
#include "WindowControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A menu caption as shown: its mnemonic marker is an underline, not a character.
QString withoutMnemonic(const QString &caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An & followed by another character is skipped and that next character kept. So "&File"
        // shows "File" and "A && B" shows "A & B", while a trailing & stays as it is.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

QString shownText(const QObject &object) {
    if (auto *button = qobject_cast<const QAbstractButton *>(&object)) return button->text();
    if (auto *label = qobject_cast<const QLabel *>(&object)) return label->text();
    if (auto *line = qobject_cast<const QLineEdit *>(&object)) return line->text();
    if (auto *box = qobject_cast<const QGroupBox *>(&object)) return box->title();
    if (auto *text = qobject_cast<const QPlainTextEdit *>(&object)) return text->toPlainText();
    if (auto *combo = qobject_cast<const QComboBox *>(&object)) return combo->currentText();
    if (auto *menu = qobject_cast<const QMenu *>(&object)) return withoutMnemonic(menu->title());
    if (auto *action = qobject_cast<const QAction *>(&object)) return withoutMnemonic(action->text());
    // Objects of none of these types, such as timers, lines and list widgets, show an empty
    // string, so their rows expect "".
    return {};
}

std::optional<bool> tickOf(const QObject &object) {
    if (auto *button = qobject_cast<const QAbstractButton *>(&object))
        return button->isCheckable() ? std::optional<bool>(button->isChecked()) : std::nullopt;
    if (auto *action = qobject_cast<const QAction *>(&object))
        return action->isCheckable() ? std::optional<bool>(action->isChecked()) : std::nullopt;
    // A row left without a tick expects nullopt here, so it asserts that the control is not
    // checkable.
    return std::nullopt;
}

bool enabledOf(const QObject &object) {
    if (auto *widget = qobject_cast<const QWidget *>(&object)) return widget->isEnabled();
    if (auto *action = qobject_cast<const QAction *>(&object)) return action->isEnabled();
    // Objects that are neither widgets nor actions count as enabled, matching a row's default of
    // true.
    return true;
}

QString toolTipOf(const QObject &object) {
    if (auto *widget = qobject_cast<const QWidget *>(&object)) return widget->toolTip();
    if (auto *action = qobject_cast<const QAction *>(&object)) return action->toolTip();
    return {};
}

} // namespace

void expectDesign(const QObject &window, const std::vector<ControlRow> &rows) {
    for (const ControlRow &row : rows) {
        SCOPED_TRACE(row.name);
        // ASSERT ends this call at the first null member, leaving later rows unchecked.
        ASSERT_NE(row.member, nullptr);
        EXPECT_EQ(row.member->objectName(), QString::fromLatin1(row.name));
        // findChildren searches the window's descendants by name, so a second control with the
        // same name makes the count 2.
        EXPECT_EQ(window.findChildren<QObject *>(QString::fromLatin1(row.name)).size(), 1);
        EXPECT_EQ(shownText(*row.member), row.shows);
        EXPECT_EQ(tickOf(*row.member), row.ticked);
        EXPECT_EQ(enabledOf(*row.member), row.enabled);
        if (!row.toolTip.isEmpty()) {
            EXPECT_EQ(toolTipOf(*row.member), row.toolTip);
        }
    }
}
