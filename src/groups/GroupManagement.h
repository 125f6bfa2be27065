#pragma once

#include <QString>

class Program;

/// Connects the main window's group list and group buttons: selecting a group loads it,
/// Properties and New Group open the editor, Delete Group removes a group and its masters.
void connectGroupManagement(Program &program);

/// A selection change in the group list: loads the selected group (not while start-up
/// selects the active group) and enables Delete Group.
void selectGroup(Program &program);

/// Properties: the editor, placed beside the main window, showing which masters exist and
/// with its Create Master boxes cleared, shown modal.
void showGroupProperties(Program &program);

/// New Group: the editor cleared for a new group, shown modal; the active group stays.
void newGroup(Program &program);

/// Delete Group: after confirmation, the selected group's file and its masters.
void deleteGroup(Program &program);

/// "Masters: Bias - created; Dark - no; Flat - no." for the masters of `group` that exist.
QString mastersStatusText(const Program &program, const QString &group);
