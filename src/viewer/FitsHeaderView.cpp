/*
 * Reads a file's leading 80-byte header cards and shows them as lines in the program's modal
 * header window. readHeaderCards stops at the END card, at the card limit, or at the end of the
 * file. showFitsHeader joins the cards one per line and tells the user when the limit was reached
 * without an END card.
 */
#include "viewer/FitsHeaderView.h"

#include "forms/FitsHeaderWindow.h"
#include "state/Program.h"
#include "toolkit/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

namespace {

constexpr qint64 kCardLength = 80;

bool isEndCard(const QString &card) {
    // END is matched on the card's first eight characters, the keyword field, with spaces trimmed,
    // so "END" followed by blanks matches.
    return card.left(8).trimmed() == QLatin1String("END");
}

} // namespace

QStringList readHeaderCards(const QString &path) {
    QStringList cards;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cards;
    while (!file.atEnd() && cards.size() < kMaxHeaderCards) {
        const QByteArray piece = file.read(kCardLength);
        if (piece.isEmpty())
            break;
        cards << QString::fromLatin1(piece);
        if (isEndCard(cards.back()))
            break;
    }
    return cards;
}

void showFitsHeader(Program &program, const QString &path) {
    QString text;
    // A missing path or a directory leaves the text empty; the window is still shown, blank.
    if (QFileInfo(path).isFile()) {
        const QStringList cards = readHeaderCards(path);
        for (const QString &card : cards)
            text += card + QLatin1Char('\n'); // the box's own line break; CR would open a second one
        // Exactly kMaxHeaderCards cards with a last card that is not END means reading ran to the
        // limit without finding END.
        if (cards.size() == kMaxHeaderCards && !isEndCard(cards.back()))
            program.dialogs.inform(QStringLiteral("The file ") + path + QStringLiteral(" has no END card in its first ") +
                                   QString::number(kMaxHeaderCards) +
                                   QStringLiteral(" header cards; it is probably not a FITS file. Only those cards "
                                                  "are shown."));
    }
    program.frmFITS->Text1->setPlainText(text);
    program.dialogs.showModal(*program.frmFITS);
}
