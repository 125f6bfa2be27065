/*
 * Disables a fixed set of main-window widgets and actions for the object's lifetime, then gives
 * each back the enabled state it had when the lock was taken.
 */
#include "pipeline/RunInputsLock.h"

#include "forms/MainWindow.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

RunInputsLock::RunInputsLock(MainWindow &w) {
    for (QWidget *widget : std::initializer_list<QWidget *>{
             w.File1, w.Command3, w.Command9, w.Command8, w.Command14, w.Label10, w.Label11, w.Label12, w.Text2,
             w.Text1, w.txtCombineFolder, w.txtOutputPrefix}) {
        // The state is recorded before disabling, so a control that was already disabled stays
        // disabled afterwards.
        widgets_.emplace_back(widget, widget->isEnabled());
        widget->setEnabled(false);
    }
    for (QAction *action : {w.file_new, w.file_input, w.file_output, w.file_combine, w.options_reset,
                            w.tool_convert_CCDSoft, w.tool_make_map, w.tool_calibration_library,
                            w.options_match_groups}) {
        actions_.emplace_back(action, action->isEnabled());
        action->setEnabled(false);
    }
}

RunInputsLock::~RunInputsLock() {
    for (const auto &[widget, enabled] : widgets_)
        if (widget)
            widget->setEnabled(enabled);
    for (const auto &[action, enabled] : actions_)
        if (action)
            action->setEnabled(enabled);
}
