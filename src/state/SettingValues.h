#pragma once

#include "state/SettingsTable.h"

#include <QString>

#include <span>

class Program;

/// The one generic loader and saver of a settings row: the stored text and the option's
/// current text, converted by the row's form.
namespace settings {

/// The stored text of `row`, or its default.
QString readStored(const Program &program, const SettingRow &row);

/// Sets the row's option from a stored text through the control's normal setter, so that the
/// control's own rules run. A text that does not convert to the row's form raises
/// AutomationError 13 "Type mismatch".
void applyStored(Program &program, const SettingRow &row, const QString &stored);

/// readStored, then applyStored.
void loadRow(Program &program, const SettingRow &row);
void loadRows(Program &program, std::span<const SettingRow> rows);

/// The text the save writes for `row`: the option's current value in the row's form.
QString currentText(const Program &program, const SettingRow &row);

/// Writes every row of `group`, in table order.
void saveGroup(Program &program, SaveGroup group);

/// A truth value as a stored choice reads it: "true" or "false" in any letter case, or a
/// number (0 false, any other true). Anything else raises AutomationError 13.
bool toTruth(const QString &stored);

/// A stored number; a text that is no number raises AutomationError 13.
double toStoredNumber(const QString &stored);

/// A stored folder as the program uses it: "C:\" or "c:\" and every folder that does not
/// exist become the folder that stands for the system drive.
QString existingFolderOrDriveRoot(const Program &program, const QString &folder);

} // namespace settings
