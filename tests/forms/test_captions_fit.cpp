/*
 * Runs two checks on the live program's windows. First, once the windows are shown and laid out,
 * every named, captioned label, check box, option button and push button must be at least as wide
 * as its caption needs. Second, the main window's three menus and their items must each carry an
 * access key that no sibling shares.
 */
#include "TestProgram.h"

#include "forms/AlignCombineWindow.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/FitsHeaderWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "forms/StatusMessageWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <gtest/gtest.h>

#include <set>

namespace {

QString withoutMnemonic(QString caption) {
    // "&&" is parked as \x01 while the single markers are removed, so "Save && E&xit" becomes
    // "Save & Exit".
    return caption.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(
        QLatin1Char('\x01'), QLatin1Char('&'));
}

/// The width the caption needs, drawn in the control's own font with its style's spacing.
int widthNeeded(const QWidget &control) {
    const QStyle &style = *control.style();
    // A push button needs its text width plus, on each side, half the button margin and one frame
    // width. A style reporting margin 6 and frame 2 adds 2·(3 + 2) = 10 pixels.
    if (auto *button = qobject_cast<const QPushButton *>(&control))
        return button->fontMetrics().horizontalAdvance(withoutMnemonic(button->text())) +
               2 * (style.pixelMetric(QStyle::PM_ButtonMargin) / 2 + style.pixelMetric(QStyle::PM_DefaultFrameWidth));
    // Check boxes, option buttons and single-line labels have no minimum of their own.
    return control.sizeHint().width();
}

bool hasCaption(const QWidget &control) {
    if (auto *label = qobject_cast<const QLabel *>(&control))
        return !label->text().isEmpty() && !label->wordWrap() && label->pixmap().isNull();
    if (auto *button = qobject_cast<const QAbstractButton *>(&control))
        return !button->text().isEmpty();
    return false;
}

TEST(CaptionsFit, EveryCaptionFitsItsControlInEveryWindow) {
    TestProgram t;
    Program &p = *t.program;
    QWidget *windows[] = {p.frmControl.get(), p.frmDetails.get(), p.frmProcess.get(), p.frmBloomRemoval.get(),
                          p.frmAlignCombine.get(), p.frmFITS.get(), p.frmMsg.get()};
    // Shown, so that windows laid out by a layout have given their controls their sizes.
    for (QWidget *window : windows)
        window->show();
    // Processing the queued events lets the show and layout requests settle before any width is
    // read.
    QCoreApplication::processEvents();
    for (const QWidget *window : windows) {
        for (const QWidget *control : window->findChildren<QWidget *>()) {
            // A control whose top-level window is another window is left out of this window's
            // pass.
            if (control->window() != window)
                continue;
            const bool captioned = qobject_cast<const QLabel *>(control) || qobject_cast<const QCheckBox *>(control) ||
                                   qobject_cast<const QRadioButton *>(control) ||
                                   qobject_cast<const QPushButton *>(control);
            // Unnamed widgets and those without a caption are skipped.
            if (!captioned || !hasCaption(*control) || control->objectName().isEmpty())
                continue;
            // The failure message names window.control and the caption without markers. captioned
            // guarantees the control is a button or a label, so one of the two casts succeeds.
            EXPECT_LE(widthNeeded(*control), control->width())
                << window->objectName().toStdString() << "." << control->objectName().toStdString() << " \""
                << withoutMnemonic(qobject_cast<const QAbstractButton *>(control)
                                       ? qobject_cast<const QAbstractButton *>(control)->text()
                                       : qobject_cast<const QLabel *>(control)->text())
                       .toStdString()
                << "\"";
        }
    }
}

TEST(MenuKeys, EveryMenuAndItemHasItsOwnMnemonic) {
    TestProgram t;
    const MainWindow &window = *t.program->frmControl;
    std::set<QChar> menuKeys;
    for (const QMenu *menu : {window.file_menu, window.options, window.tool_menu}) {
        SCOPED_TRACE(menu->objectName().toStdString());
        // The key is the character after the first &, lowercased, so "&File" and "&file" would
        // clash.
        const qsizetype marker = menu->title().indexOf(QLatin1Char('&'));
        ASSERT_GE(marker, 0);
        EXPECT_TRUE(menuKeys.insert(menu->title().at(marker + 1).toLower()).second) << "shared menu key";
        // Item keys only need to differ within one menu; separators have no caption and are
        // skipped.
        std::set<QChar> itemKeys;
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            SCOPED_TRACE(action->objectName().toStdString());
            const qsizetype key = action->text().indexOf(QLatin1Char('&'));
            ASSERT_GE(key, 0);
            EXPECT_TRUE(itemKeys.insert(action->text().at(key + 1).toLower()).second) << "shared item key";
        }
    }
}

} // namespace
