#pragma once

class QRadioButton;

/// Option-button semantics: selecting one deselects the others of its group, and a button
/// can also be deselected on its own, so that a group may have none selected (the settings
/// store and some windows start that way). Qt's exclusive radio buttons refuse to be
/// unchecked, so exclusivity is switched off around that change.
void setOption(QRadioButton &button, bool selected);
