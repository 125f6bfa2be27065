// Writes the manual page: its template filled from the --help text (app/ManualPage.h).
#include "app/CommandLine.h"
#include "app/ManualPage.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <stdexcept>

// Takes exactly two arguments, the template to read and the page to write; any other count exits
// with 2, and a template that cannot be read or a page that cannot be written exits with 1.
int main(int argc, char *argv[]) {
    if (argc != 3) {
        std::fputs("Usage: morvane_manual_page TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    QFile pageTemplate(QString::fromLocal8Bit(argv[1]));
    if (!pageTemplate.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "morvane_manual_page: cannot read %s\n", argv[1]);
        return 1;
    }
    try {
        // The template is read as UTF-8 and filled from the same usageText that --help prints;
        // manualPage can throw std::invalid_argument, which is caught below and reported with its
        // message.
        const QString page = manualPage(QString::fromUtf8(pageTemplate.readAll()), usageText());
        QSaveFile output(QString::fromLocal8Bit(argv[2]));
        // QSaveFile writes to a temporary file and replaces the output only when commit succeeds,
        // so a failed write leaves any earlier page as it was.
        if (output.open(QIODevice::WriteOnly) && output.write(page.toUtf8()) >= 0 && output.commit())
            return 0;
        std::fprintf(stderr, "morvane_manual_page: cannot write %s\n", argv[2]);
    } catch (const std::invalid_argument &error) {
        std::fprintf(stderr, "morvane_manual_page: %s\n", error.what());
    }
    return 1;
}
