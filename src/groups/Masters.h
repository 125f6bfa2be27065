#pragma once

#include <QString>

class Program;

/// Hands the loaded group to the engine's calibration set (cleared by the caller): per
/// kind its existing master alone, or else its listed frames (bias and dark scrubbed first
/// when "Scrub bias/dark frames" is ticked), then CalSet. Failures of the scrub plug-in and
/// of CalAddBias/Dark/Flat propagate as AutomationError.
void setCalibration(Program &program);

/// How createMasters announces each master in the status log.
enum class MasterAnnouncements {
    ReplaceLog, // the bias announcement replaces the log, dark and flat follow on its line
    NewLines,   // each announcement on a line of its own after the log's text
};

/// Builds, stamps and saves the masters the group still needs (need flag, frames listed,
/// Create Master box ticked), reporting in the status log. Follows setCalibration.
void createMasters(Program &program, MasterAnnouncements announcements = MasterAnnouncements::ReplaceLog);

/// Scrubs one bias or dark frame with "Scrubber.Plugin" and rewrites its file.
void scrubFrame(Program &program, const QString &path);

/// Shows the editor's notice frame in place of the Create Master boxes.
void showStatusFrame(Program &program, const QString &title, const QString &message);
/// Hides the notice and shows the Create Master boxes again.
void hideStatusFrame(Program &program);

/// The editor's Save with "Set calibration on save": the notice "Long Operation Underway",
/// setCalibration, createMasters, then the notice hidden (also when a failure escapes,
/// which then propagates to the caller).
void setCalibrationOnSave(Program &program);
