/*
 * Builds a manual page from the --help text and a page template. paragraphsOf splits the help text
 * at blank lines into paragraphs of entries: a line indented by two spaces starts a tagged entry
 * (an option or exit code), and other lines either start running text or continue the entry before
 * them. manualPage treats the first paragraph as the usage, collects the placeholder names from
 * the usage arguments and every tag, and cuts the remaining paragraphs at the one that begins
 * "Exit codes". synopsisRoff and paragraphsRoff turn each part into roff through roffLine, and
 * each result replaces its marker line in the template.
 */
#include "app/ManualPage.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <stdexcept>
#include <utility>

namespace {

// One or two dashes, a lower-case letter, then lower-case letters, digits or dashes: "-v" and
// "--output-dir" match, "--Help" does not.
const QRegularExpression kOption(QStringLiteral("--?[a-z][a-z0-9-]*"));
// Upper-case words, optionally joined by dashes: "DIR" and "FILE_NAME" match. So do single
// capitals such as "A", which is why roffLine only italicises names found in the placeholder set.
const QRegularExpression kPlaceholder(QStringLiteral("[A-Z][A-Z0-9_]*(?:-[A-Z0-9_]+)*"));
// An item's line: two spaces, the tag, and its text two spaces or more after it.
const QRegularExpression kItem(QStringLiteral("^  (\\S.*?)(?: {2,}(.*))?$"));

// One option or exit code (with its tag), or running text (without).
struct Entry {
    // Empty for running text. paragraphsOf, manualPage and paragraphsRoff all use this to tell
    // running text from an option or exit code.
    QString tag;
    QStringList lines;
};
using Paragraph = QList<Entry>;

// Counts leading spaces only. A tab ends the count, so a tab-indented line counts as indent 0.
int indentOf(const QString &line) {
    int indent = 0;
    while (indent < line.size() && line[indent] == QLatin1Char(' '))
        ++indent;
    return indent;
}

// Each entry's lines are trimmed. Example: "  -v  Verbose" followed by "      and more" gives one
// entry tagged "-v" with two lines. A line at indent 0 or 1 after a tagged entry starts a new
// running-text entry. Any other line is appended to the last entry, so an indent of three or more
// continues the item's text. Whitespace-only lines separate paragraphs.
QList<Paragraph> paragraphsOf(const QString &helpText) {
    QList<Paragraph> paragraphs;
    // Starting as true makes the first non-blank line open a paragraph, so paragraphs.last() below
    // always exists.
    bool blankBefore = true;
    for (const QString &line : helpText.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            blankBefore = true;
            continue;
        }
        if (blankBefore)
            paragraphs.append(Paragraph());
        blankBefore = false;
        Paragraph &paragraph = paragraphs.last();
        const int indent = indentOf(line);
        if (indent == 2) {
            const QRegularExpressionMatch item = kItem.match(line);
            paragraph.append(Entry{item.captured(1), {}});
            if (!item.captured(2).isEmpty())
                paragraph.last().lines.append(item.captured(2));
        } else if (paragraph.isEmpty() || (indent < 2 && !paragraph.last().tag.isEmpty())) {
            paragraph.append(Entry{QString(), {line.trimmed()}});
        } else {
            paragraph.last().lines.append(line.trimmed());
        }
    }
    return paragraphs;
}

// The dash counts as a word character. For example, in "re-run" the "-run" follows "e", so it is
// not treated as the start of a word and is not set in bold.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-');
}

// The match of `pattern` that starts at `position` and ends where the word ends, if any.
QString wordAt(const QRegularExpression &pattern, const QString &text, qsizetype position) {
    const QRegularExpressionMatch match =
        pattern.match(text, position, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch())
        return {};
    const qsizetype end = position + match.capturedLength();
    if (end < text.size() && (text[end].isLetterOrNumber() || text[end] == QLatin1Char('_')))
        return {};
    return match.captured();
}

// A backslash is written as roff's \e escape so it prints literally. Every other character passes
// through unchanged.
QString escaped(QChar c) {
    return c == QLatin1Char('\\') ? QStringLiteral("\\e") : QString(c);
}

// One line of roff text: options in bold, the placeholders in italics, the rest escaped.
QString roffLine(const QString &text, const QSet<QString> &placeholders) {
    // Scans left to right, trying only at word starts. An option is tried first, then a
    // placeholder, otherwise one escaped character is copied. An empty placeholder never matches,
    // because placeholdersIn only collects non-empty matches.
    QString roff;
    for (qsizetype position = 0; position < text.size();) {
        const bool wordStart = position == 0 || !isWordCharacter(text[position - 1]);
        const QString option = wordStart ? wordAt(kOption, text, position) : QString();
        const QString placeholder = wordStart ? wordAt(kPlaceholder, text, position) : QString();
        if (!option.isEmpty()) {
            // Each dash in an option is written as \- so roff prints it as a minus sign rather
            // than a hyphen.
            roff += QStringLiteral("\\fB") + QString(option).replace(QLatin1Char('-'), QStringLiteral("\\-")) +
                    QStringLiteral("\\fR");
            position += option.size();
        } else if (placeholders.contains(placeholder)) {
            roff += QStringLiteral("\\fI") + placeholder + QStringLiteral("\\fR");
            position += placeholder.size();
        } else {
            roff += escaped(text[position++]);
        }
    }
    // A line that starts with a dot or an apostrophe would be read as a request.
    if (roff.startsWith(QLatin1Char('.')) || roff.startsWith(QLatin1Char('\'')))
        roff.prepend(QStringLiteral("\\&"));
    return roff;
}

// Collects every upper-case run in the text. The caller therefore applies it only to usage
// arguments and tags, so capitals in running prose are never added.
QSet<QString> placeholdersIn(const QString &text) {
    QSet<QString> found;
    QRegularExpressionMatchIterator matches = kPlaceholder.globalMatch(text);
    while (matches.hasNext())
        found.insert(matches.next().captured());
    return found;
}

// Collects the lines of all entries in the usage paragraph, stripping a leading "Usage:" (six
// characters). For example, "Usage: morvane [OPTION]" becomes "morvane [OPTION]".
QStringList usageLines(const Paragraph &usage) {
    QStringList lines;
    for (const Entry &entry : usage)
        for (const QString &line : entry.lines)
            lines.append(line.startsWith(QStringLiteral("Usage:")) ? line.mid(6).trimmed() : line);
    return lines;
}

// The first word is written in bold as it stands. The rest keeps its leading space and goes
// through roffLine. Lines are joined with .br, so each usage form starts on a line of its own.
QString synopsisRoff(const QStringList &usage, const QSet<QString> &placeholders) {
    QStringList roff;
    for (const QString &line : usage) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString program = space < 0 ? line : line.left(space);
        const QString arguments = space < 0 ? QString() : line.mid(space);
        roff.append(QStringLiteral("\\fB") + program + QStringLiteral("\\fR") + roffLine(arguments, placeholders));
    }
    return roff.join(QStringLiteral("\n.br\n"));
}

// An untagged entry opens with .PP. A tagged entry opens with .TP and its tag line, and the
// entry's lines follow. Paragraph boundaries add nothing of their own.
QString paragraphsRoff(const QList<Paragraph> &paragraphs, const QSet<QString> &placeholders) {
    QStringList roff;
    for (const Paragraph &paragraph : paragraphs)
        for (const Entry &entry : paragraph) {
            roff.append(entry.tag.isEmpty() ? QStringLiteral(".PP")
                                            : QStringLiteral(".TP\n") + roffLine(entry.tag, placeholders));
            for (const QString &line : entry.lines)
                roff.append(roffLine(line, placeholders));
        }
    return roff.join(QLatin1Char('\n'));
}

} // namespace

// Example: for the paragraphs [usage, options A, options B, exit codes, notes], exitCodes stops at
// 3. The options are paragraphs 1 and 2, and the exit status is paragraphs 3 and 4. The search
// starts at 1, so the usage paragraph is never taken as the exit codes. A paragraph qualifies only
// if its first entry is untagged and its first line starts with "Exit codes".
QString manualPage(const QString &pageTemplate, const QString &helpText) {
    const QList<Paragraph> paragraphs = paragraphsOf(helpText);
    if (paragraphs.isEmpty())
        throw std::invalid_argument("the help text is empty");
    qsizetype exitCodes = 1;
    while (exitCodes < paragraphs.size() && !(paragraphs[exitCodes].first().tag.isEmpty() &&
                                              paragraphs[exitCodes].first().lines.value(0).startsWith(
                                                  QStringLiteral("Exit codes"))))
        ++exitCodes;
    if (exitCodes == paragraphs.size())
        throw std::invalid_argument("the help text has no paragraph that begins \"Exit codes\"");

    const QStringList usage = usageLines(paragraphs.first());
    QSet<QString> placeholders;
    // section(' ', 1) drops the program name, so only the arguments contribute placeholders.
    for (const QString &line : usage)
        placeholders.unite(placeholdersIn(line.section(QLatin1Char(' '), 1)));
    for (const Paragraph &paragraph : paragraphs)
        for (const Entry &entry : paragraph)
            placeholders.unite(placeholdersIn(entry.tag));

    const QList<std::pair<QString, QString>> sections = {
        {QStringLiteral("%SYNOPSIS%"), synopsisRoff(usage, placeholders)},
        {QStringLiteral("%OPTIONS%"), paragraphsRoff(paragraphs.mid(1, exitCodes - 1), placeholders)},
        {QStringLiteral("%EXIT STATUS%"), paragraphsRoff(paragraphs.mid(exitCodes), placeholders)},
    };
    // A marker must fill a whole line exactly, and only its first occurrence is replaced. The
    // replacement may span several lines, which the final join keeps.
    QStringList lines = pageTemplate.split(QLatin1Char('\n'));
    for (const auto &[marker, roff] : sections) {
        const qsizetype index = lines.indexOf(marker);
        if (index < 0)
            throw std::invalid_argument("the manual page's template has no line " + marker.toStdString());
        lines[index] = roff;
    }
    return lines.join(QLatin1Char('\n'));
}
