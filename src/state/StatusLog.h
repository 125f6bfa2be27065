#pragma once

#include <QString>

class Program;

/// The status log is the text of the main window's txtStatusMsgs. Every change puts the
/// caret at the end so that the box scrolls to the newest line.
namespace statuslog {

/// Replaces the whole text.
void set(Program &program, const QString &text);
/// Adds text at the end, with no separator; a piece that begins a line starts with "\r\n".
void append(Program &program, const QString &text);
QString text(const Program &program);

} // namespace statuslog

/// Lets the window system deliver pending events (repaints, Cancel, menu commands).
void yieldToEvents();

/// Line break written in every text, message and file of the program.
inline const QString kCrLf = QStringLiteral("\r\n");
