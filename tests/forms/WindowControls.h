#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

/// One row of a window's design table: the control's name, the public member that should
/// hold it, what it shows, its tick and whether it is enabled.
struct ControlRow {
    const char *name;
    QObject *member;
    QString shows;                    // caption, text or title
    std::optional<bool> ticked = {};  // check boxes, option buttons and checkable menu items
    bool enabled = true;
    QString toolTip = {};             // checked only when not empty
};

/// Checks every row against the window: the member exists under its name as objectName,
/// is the window's only object of that name, and shows the design value.
void expectDesign(const QObject &window, const std::vector<ControlRow> &rows);

inline std::optional<bool> ticked(bool value) { return value; }
