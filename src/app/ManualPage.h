#pragma once

#include <QString>

/// The manual page morvane.1: its template with the lines "%SYNOPSIS%", "%OPTIONS%" and
/// "%EXIT STATUS%" replaced by roff made from the --help text (usageText's shape), so that
/// the page never lists other options or exit codes than --help. The synopsis is the usage
/// paragraph; the options are the paragraphs after it up to the one that begins
/// "Exit codes", the exit status that paragraph and the rest. Options are set in bold and
/// the usage's and the options' placeholders (NAME, DIR) in italics, also in the text.
/// Throws std::invalid_argument naming a marker the template lacks.
QString manualPage(const QString &pageTemplate, const QString &helpText);
