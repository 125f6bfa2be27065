/*
 * Checking a button, or unchecking one that is already unchecked, is passed straight through. Only
 * unchecking a checked button lifts exclusivity, taken from its button group or else from its
 * auto-exclusive flag, and then restores that setting.
 */
#include "toolkit/OptionButtons.h"

#include <QButtonGroup>
#include <QRadioButton>

void setOption(QRadioButton &button, bool selected) {
    if (selected || !button.isChecked()) {
        button.setChecked(selected);
        return;
    }
    if (QButtonGroup *group = button.group()) {
        const bool exclusive = group->exclusive();
        group->setExclusive(false);
        button.setChecked(false);
        group->setExclusive(exclusive);
    } else {
        const bool autoExclusive = button.autoExclusive();
        button.setAutoExclusive(false);
        button.setChecked(false);
        button.setAutoExclusive(autoExclusive);
    }
}
