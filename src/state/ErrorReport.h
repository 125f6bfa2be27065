#pragma once

#include <QString>

class Program;

/// Reports the failure being handled (call it inside a catch block) after the program's
/// convention for trapped errors: "Error #" + number + ": " + description, then a line that
/// says what was being done. The caller then returns with the program still usable.
void reportCurrentError(Program &program, const QString &whatWasBeingDone);

/// Deletes an existing file. When the file system refuses, reports error 75 "Path/File
/// access error" after the same convention, naming the file and the reason, and returns false.
bool removeFileOrReport(Program &program, const QString &path);
