#pragma once

#include "groups/FrameKind.h"

class Program;
class QListWidget;
class QPoint;

/// Connects the group editor's buttons, frame lists and pop-up menu.
void connectGroupEditor(Program &program);

/// Add Bias, Add Dark or Add Flat: frames chosen in the file dialog are added to the kind's
/// list after their headers are checked. A cancel or any failure ends the press silently.
void addFramesOfKind(Program &program, FrameKind kind);

/// The pop-up menu of a frame list that has entries, at `globalPos`; popupList names the
/// list while the menu is open.
void showFrameListMenu(Program &program, QListWidget &list, const QPoint &globalPos);
/// "Show header information": the header of popupList's current entry, captioned with its path.
void showPopupFrameHeader(Program &program);
/// "Open file in MaxIm DL": popupList's current entry in the image viewer.
void openPopupFrame(Program &program);
/// Double-click on a frame list: the header of its current entry; the caption stays.
void showFrameHeader(Program &program, const QListWidget &list);

/// Save: checks the fields and lists, writes the group file, reloads it through the group
/// list, sets up calibration (and builds the masters when asked) and hides the editor. A
/// failure is reported and leaves the editor open.
void saveGroup(Program &program);
/// Cancel: hides the editor and reloads the selected group, discarding every edit.
void cancelGroupEdit(Program &program);
