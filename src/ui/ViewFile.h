#pragma once

#include <QString>

class Program;

/// "Open in MaxIm DL": a new "MaxIm.Document" becomes viewedDoc (the previous one is
/// released), opens the file and is shown in the image viewer. A failure is reported with
/// the file's path; the program stays usable.
void viewFile(Program &program, const QString &path);
