#pragma once

#include <QListWidget>

#include <optional>

/// The entry a list action works on: the current (focus) entry; with none, which happens
/// after the list was filled afresh, the first selected entry stands in, so that a lone
/// highlighted entry is still the one used. Nothing when neither exists.
inline std::optional<int> entryToUse(const QListWidget &list) {
    if (list.currentRow() >= 0)
        return list.currentRow();
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->isSelected())
            return row;
    }
    return std::nullopt;
}
