/*
 * Builds the small status window at a fixed size. It shows an information icon over a black
 * shadow, a bold centred title, a rule, a read-only grey message box and a thin progress line at
 * the bottom. Positions and sizes are given in twips and converted by the twips helpers. The
 * controls are public so the code that reports progress can fill them, and centerMsg places the
 * window over the main window.
 */
#include "forms/StatusMessageWindow.h"

#include "toolkit/ControlStyle.h"
#include "toolkit/NamedControl.h"
#include "toolkit/Twips.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>

StatusMessageWindow::StatusMessageWindow(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmMsg"));
    setWindowTitle(QStringLiteral("Status Message"));

    // The picture stands on a black box set slightly down and right, as a shadow.
    auto *shadow = new QFrame(this);
    shadow->setStyleSheet(QStringLiteral("background-color: black;"));
    twips::place(*shadow, 180, 180, 975, 975);
    Image1 = namedControl<QLabel>(this, "Image1");
    Image1->setScaledContents(true);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(64, 64));
    Image1->setAutoFillBackground(true);
    twips::place(*Image1, 120, 120, 975, 975);

    lblTitle = namedControl<QLabel>(this, "lblTitle");
    lblTitle->setFont(controlstyle::boldFont(12));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setWordWrap(true);
    twips::place(*lblTitle, 1320, 240, 3975, 735);

    Line1 = namedRule(this, "Line1");
    twips::place(*Line1, 1320, 1080, 3975, 30);

    txtMsg = namedControl<QPlainTextEdit>(this, "txtMsg");
    txtMsg->setFrameShape(QFrame::NoFrame);
    txtMsg->setReadOnly(true);
    txtMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont messageFont = txtMsg->font();
    messageFont.setPointSizeF(9.75);
    txtMsg->setFont(messageFont);
    controlstyle::setBackground(*txtMsg, QColor(192, 192, 192));
    twips::place(*txtMsg, 120, 1260, 5175, 1200);

    // The progress line grows from the left; it starts with no length.
    progressBar = namedControl<QFrame>(this, "progressBar");
    progressBar->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 128);"));
    // The progress line's height is 8 pixels rather than twips, and its width starts at zero.
    progressBar->setGeometry(twips::toPixels(120), twips::toPixels(2580), 0, 8);

    setFixedSize(twips::toPixels(5535), twips::toPixels(3180));
}

// Frame geometries include the title bars. With the main window at (100, 100) sized 800 by 600 and
// this window sized 370 by 212, the window moves to (315, 294).
void StatusMessageWindow::centerMsg(const QWidget &mainWindow) {
    const QRect main = mainWindow.frameGeometry();
    const QRect own = frameGeometry();
    move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 2 - own.height() / 2);
}
