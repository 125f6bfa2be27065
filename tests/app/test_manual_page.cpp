/*
 * Checks manualPage, which turns the program's help text into a roff manual page by filling the
 * SYNOPSIS, OPTIONS and EXIT STATUS markers of a template. The tests cut sections out of its
 * result with section() and build expected option headings with bold(). They compare against the
 * live usageText(), against small hand-made help texts that each show one shape of text, and
 * against templates and help texts that must be refused.
 */
#include "app/CommandLine.h"
#include "app/ManualPage.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each marker sits alone under its heading, so section() returns exactly what manualPage put in
// the marker's place.
const QString kTemplate = QStringLiteral(".SH SYNOPSIS\n%SYNOPSIS%\n.SH OPTIONS\n%OPTIONS%\n.SH EXIT STATUS\n%EXIT STATUS%\n");

/// The roff between a section's heading and the next heading.
QString section(const QString &page, const QString &heading) {
    // Matching the heading together with its newline keeps a heading from being found inside a
    // longer one.
    const qsizetype start = page.indexOf(QStringLiteral(".SH ") + heading + QLatin1Char('\n'));
    if (start < 0)
        return {};
    // Adds 5 for ".SH " and the newline, so for "OPTIONS" found at 0 the body starts at 12.
    const qsizetype body = start + heading.size() + 5;
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), body);
    // With no later heading the body runs to the end, trailing newline included; with one it stops
    // before the newline that precedes it, which is why the last section keeps a final "\n" and
    // the others do not.
    return page.mid(body, end < 0 ? -1 : end - body);
}

// Wraps an option in roff bold and escapes each hyphen, so "--go" becomes "\fB\-\-go\fR".
QString bold(const QString &option) {
    return QStringLiteral("\\fB") + QString(option).replace(QLatin1Char('-'), QStringLiteral("\\-")) +
           QStringLiteral("\\fR");
}

TEST(ManualPage, ListsEveryOptionAndExitCodeOfTheHelpInItsSection) {
    const QString help = usageText();
    const QString page = manualPage(kTemplate, help);
    const QString options = section(page, QStringLiteral("OPTIONS"));
    const QString exitStatus = section(page, QStringLiteral("EXIT STATUS"));

    // Option lines in the help are indented by two spaces and begin with "--"; the loop counts
    // each match while checking it.
    const QRegularExpression optionLine(QStringLiteral("^  (--[a-z-]+)"), QRegularExpression::MultilineOption);
    int optionCount = 0;
    for (auto match = optionLine.globalMatch(help); match.hasNext(); ++optionCount) {
        const QString option = match.next().captured(1);
        SCOPED_TRACE(option.toStdString());
        EXPECT_TRUE(options.contains(QStringLiteral(".TP\n") + bold(option))) << options.toStdString();
        // An option must not also be listed as an entry of EXIT STATUS.
        EXPECT_FALSE(exitStatus.contains(QStringLiteral(".TP\n") + bold(option)));
    }
    EXPECT_GE(optionCount, 9);

    // Exit code lines are a number and a word, each set off by two spaces; each must become a .TP
    // entry with the number over the word.
    const QRegularExpression exitLine(QStringLiteral("^  ([0-9]+)  (\\S+)"), QRegularExpression::MultilineOption);
    int exitCount = 0;
    for (auto match = exitLine.globalMatch(help); match.hasNext(); ++exitCount) {
        const QRegularExpressionMatch code = match.next();
        SCOPED_TRACE(code.captured(1).toStdString());
        EXPECT_TRUE(exitStatus.contains(QStringLiteral(".TP\n") + code.captured(1) + QLatin1Char('\n') + code.captured(2)))
            << exitStatus.toStdString();
    }
    EXPECT_EQ(exitCount, 5);
    EXPECT_TRUE(section(page, QStringLiteral("SYNOPSIS")).startsWith(QStringLiteral("\\fBmorvane\\fR [\\fIFILE\\fR...]")))
        << page.toStdString();
}

// Each case puts one shape of help between a fixed usage line and a fixed exit code list, so a
// valid help surrounds it and EXIT STATUS stays the same in every case.
TEST(ManualPage, TurnsTheHelpsShapesIntoRoff) {
    struct Case {
        const char *what;
        QString help;
        QString options;  // the OPTIONS section expected
    };
    const QString usage = QStringLiteral("Usage: prog [--go] FILE\n\n");
    const QString exits = QStringLiteral("\nExit codes:\n  0  done\n");
    // Upper-case placeholders become italic wherever they appear, continuation lines lose their
    // indent, text naming options in running prose turns them bold while "-" and hyphenated words
    // stay, backslashes become \e, and a leading dot or apostrophe gets \& in front.
    for (const Case &c : {
             Case{"an option with its placeholder, in the text too",
                  QStringLiteral("  --group NAME  the group NAME.dat, a FITS file\n"),
                  QStringLiteral(".TP\n\\fB\\-\\-group\\fR \\fINAME\\fR\nthe group \\fINAME\\fR.dat, a FITS file")},
             Case{"a description continued on deeper lines",
                  QStringLiteral("  --yes  run even when\n         the folders are one\n"),
                  QStringLiteral(".TP\n\\fB\\-\\-yes\\fR\nrun even when\nthe folders are one")},
             Case{"an option alone on its line", QStringLiteral("  --help\n      show this text\n"),
                  QStringLiteral(".TP\n\\fB\\-\\-help\\fR\nshow this text")},
             Case{"running text naming options, hyphenated words left alone",
                  QStringLiteral("With --run, a command-line run\nof FILE - not -x2.\n"),
                  QStringLiteral(".PP\nWith \\fB\\-\\-run\\fR, a command-line run\nof \\fIFILE\\fR - not \\fB\\-x2\\fR.")},
             Case{"a backslash and a line starting with a dot or an apostrophe",
                  QStringLiteral("Says C:\\night\n.fit files\n'quoted'\n"),
                  QStringLiteral(".PP\nSays C:\\enight\n\\&.fit files\n\\&'quoted'")},
             Case{"text after the options starts a paragraph of its own",
                  QStringLiteral("  --a  first\nThen text.\n"),
                  QStringLiteral(".TP\n\\fB\\-\\-a\\fR\nfirst\n.PP\nThen text.")},
         }) {
        SCOPED_TRACE(c.what);
        const QString page = manualPage(kTemplate, usage + c.help + exits);
        EXPECT_EQ(section(page, QStringLiteral("OPTIONS")), c.options);
        EXPECT_EQ(section(page, QStringLiteral("EXIT STATUS")), QStringLiteral(".PP\nExit codes:\n.TP\n0\ndone\n"));
    }
}

TEST(ManualPage, SynopsisKeepsEachUsageLine) {
    const QString page = manualPage(
        kTemplate, QStringLiteral("Usage: prog [FILE...]\n       prog --run [OPTIONS]\n\nExit codes:\n  0  done\n"));
    // Each usage line keeps a line of its own, joined by .br; the program name and options turn
    // bold and placeholders italic.
    EXPECT_EQ(section(page, QStringLiteral("SYNOPSIS")),
              QStringLiteral("\\fBprog\\fR [\\fIFILE\\fR...]\n.br\n\\fBprog\\fR \\fB\\-\\-run\\fR [\\fIOPTIONS\\fR]"));
    // A help without option lines leaves OPTIONS empty.
    EXPECT_EQ(section(page, QStringLiteral("OPTIONS")), QString());
}

TEST(ManualPage, RefusesATemplateOrHelpItCannotFill) {
    const QString help = QStringLiteral("Usage: prog\n\nExit codes:\n  0  done\n");
    for (const QString &marker : {QStringLiteral("%SYNOPSIS%"), QStringLiteral("%OPTIONS%"), QStringLiteral("%EXIT STATUS%")}) {
        SCOPED_TRACE(marker.toStdString());
        // Removing any one of the three markers makes the template unfillable and throws.
        EXPECT_THROW(manualPage(QString(kTemplate).remove(marker), help), std::invalid_argument);
    }
    // A help whose exit codes lack their "Exit codes:" heading, and an empty help, are refused as
    // well.
    EXPECT_THROW(manualPage(kTemplate, QStringLiteral("Usage: prog\n\n  0  done\n")), std::invalid_argument);
    EXPECT_THROW(manualPage(kTemplate, QString()), std::invalid_argument);
}

} // namespace
