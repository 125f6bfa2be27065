/*
 * Builds the header viewer: one read-only, unwrapped text box in a fixed-pitch font with both
 * scroll bars always on, and an OK button. OK hides the window rather than closing or accepting
 * it. Positions and sizes are given in twips through twips::place. Each resize rebuilds them from
 * the window's outer size in applyResizeRule.
 */
#include "forms/FitsHeaderWindow.h"

#include "toolkit/NamedControl.h"
#include "toolkit/Twips.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Cards line up only in a fixed-pitch font: Courier New, else the first fixed-pitch font
// this system has (font substitution may answer a name with a proportional font).
QFont cardFont() {
    // The families are tried in this order, with the system fixed font's family appended last.
    // QFontInfo reports the font actually matched, so a name that resolves to a proportional font
    // is passed over.
    QStringList families = {QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"),
                            QStringLiteral("Liberation Mono"), QStringLiteral("Noto Sans Mono")};
    families.append(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    for (const QString &family : families) {
        QFont font(family);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        font.setPointSizeF(8.25);
        if (QFontInfo(font).fixedPitch())
            return font;
    }
    // If no candidate is fixed-pitch, the first installed fixed-pitch family is taken. Failing
    // that, the system fixed font is used whatever its pitch. Every path sets 8.25 points.
    for (const QString &family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family)) {
            QFont font(family);
            font.setPointSizeF(8.25);
            return font;
        }
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fallback.setPointSizeF(8.25);
    return fallback;
}

constexpr int kTextLeft = 120, kTextTop = 120;
constexpr int kButtonWidth = 1215, kButtonHeight = 375;

} // namespace

FitsHeaderWindow::FitsHeaderWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmFITS"));
    setWindowTitle(QStringLiteral("FITS Header"));

    Text1 = namedControl<QPlainTextEdit>(this, "Text1");
    Text1->setFont(cardFont());
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Command1 = namedControl<QPushButton>(this, "Command1", QStringLiteral("OK"));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QWidget::hide);

    // The button's right edge lines up with the text box's right edge. Its left is 120 + 8605 -
    // 1215 = 7510 and its top is 120 + 3210 + 200 = 3530.
    twips::place(*Text1, kTextLeft, kTextTop, 8605, 3210);
    twips::place(*Command1, kTextLeft + 8605 - kButtonWidth, kTextTop + 3210 + 200, kButtonWidth, kButtonHeight);
    resize(twips::toPixels(9105), twips::toPixels(4410));
}

void FitsHeaderWindow::resizeEvent(QResizeEvent *event) {
    // The base handler runs first, and then the controls are placed for the new size.
    QDialog::resizeEvent(event);
    applyResizeRule();
}

void FitsHeaderWindow::applyResizeRule() {
    // Too small a window would give the text box no size at all: then nothing moves.
    const QSize outer = twips::outerSize(*this);
    if (outer.width() <= 700 || outer.height() <= 1500)
        return;
    // Margins of 500 and 1200 twips keep the starting proportions: an outer size of 9105 by 4410
    // gives the text box 8605 by 3210. The button follows the text box's right edge and sits 200
    // below it.
    const int textWidth = outer.width() - 500, textHeight = outer.height() - 1200;
    twips::place(*Text1, kTextLeft, kTextTop, textWidth, textHeight);
    twips::place(*Command1, kTextLeft + textWidth - kButtonWidth, kTextTop + textHeight + 200, kButtonWidth,
                 kButtonHeight);
}
