#pragma once

#include <QString>

#include <memory>

class Program;
namespace engine { class Document; }

/// "Open in MaxIm DL": a new "MaxIm.Document" becomes viewedDoc (the previous one is
/// released), opens the file and is shown in the image viewer. A failure is reported with
/// the file's path; the program stays usable.
void viewFile(Program &program, const QString &path);

/// Shows a document in the image viewer above the main window; the viewer's "Header"
/// button shows its file's header in the header viewer, titled with the file's path and
/// opened beside the viewer, tall enough for a typical header.
void showDocument(Program &program, std::shared_ptr<engine::Document> document);
