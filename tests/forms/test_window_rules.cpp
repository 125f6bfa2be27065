/*
 * Tests the resize layout, key handling and mouse reporting of the main window, group editor,
 * header viewer and status message window, plus how outer window sizes are kept between starts.
 * Each layout test sets an outer size in twips with resizeOuter. It then compares pixel geometry
 * against design positions in twips, converted with toPixels. Key and click tests use pressKey and
 * clicks to count the clicked signals a key press causes. Main-window tests use ScriptedDialogs so
 * that any message raised during the test can be checked afterwards.
 */
#include "MouseInput.h"
#include "ScriptedDialogs.h"

#include "forms/FitsHeaderWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "forms/StatusMessageWindow.h"
#include "toolkit/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using twips::toPixels;

namespace {

// Sends only a key press, with no release. sendEvent delivers it synchronously, so its effects can
// be checked as soon as this returns.
void pressKey(QWidget &widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&widget, &press);
}

// processEvents lets the resulting resize events and layout run before any geometry is read back.
void resizeOuter(QWidget &window, int width, int height) {
    twips::setOuterSize(window, width, height);
    QCoreApplication::processEvents();
}

// The connection is removed after the action, so the lambda's reference to the local count never
// outlives it and counts never carry over between calls.
int clicks(QPushButton &button, const std::function<void()> &action) {
    int count = 0;
    auto connection = QObject::connect(&button, &QPushButton::clicked, [&count] { ++count; });
    action();
    QObject::disconnect(connection);
    return count;
}

} // namespace

// The window is 9420 twips wide at minimum: requests of 9000 and 9300 both end at 9420, and 12000
// gives dx = 2580. A height of 6000 is below the 8325 design height.
TEST(MainWindowRules, KeepsItsMinimumWidthAndGivesExtraRoomToTheListsAndTheLog) {
    ScriptedDialogs dialogs;
    MainWindow w(dialogs);
    w.show();
    // A design place (twips) moved or grown by its share of the extra room, in pixels.
    const auto at = [](int design, double share, int extra) {
        return toPixels(design + static_cast<int>(std::lround(share * extra)));
    };
    struct Case { int requestedWidth, height, expectedWindow; };
    for (const Case c : {Case{9000, 8325, 9420}, Case{9420, 8325, 9420}, Case{12000, 8325, 12000},
                         Case{9300, 8325, 9420}, Case{12000, 11325, 12000}, Case{9420, 6000, 9420}}) {
        SCOPED_TRACE(std::to_string(c.requestedWidth) + " x " + std::to_string(c.height));
        resizeOuter(w, c.requestedWidth, c.height);
        EXPECT_EQ(w.frameGeometry().width(), toPixels(c.expectedWindow));
        // Extra height: what the window's inside has beyond the 7620 twips the controls take.
        const int dx = c.expectedWindow - 9420,
                  dy = std::max(0, twips::fromPixels(w.centralWidget()->height()) - 7620);
        // These four controls share one rule: design width 4370 and x 4800 each grow by half of
        // dx. With 12000 requested, x becomes 6090 twips.
        for (QWidget *widened : {static_cast<QWidget *>(w.Text1), static_cast<QWidget *>(w.Text2),
                                 static_cast<QWidget *>(w.txtCombineFolder), static_cast<QWidget *>(w.File2)}) {
            EXPECT_EQ(widened->width(), at(9420 - 5050, 0.5, dx)) << widened->objectName().toStdString();
            EXPECT_EQ(widened->x(), at(4800, 0.5, dx));
        }
        // Each column takes half the extra width; the input list all the extra height, the
        // group list and the status log half each.
        EXPECT_EQ(w.File1->width(), at(2895, 0.5, dx));
        EXPECT_EQ(w.File1->height(), at(2235, 0.5, dy));
        EXPECT_EQ(w.txtStatusMsgs->width(), at(4350, 0.5, dx));
        EXPECT_EQ(w.txtStatusMsgs->height(), at(1935, 0.5, dy));
        EXPECT_EQ(w.txtStatusMsgs->y(), at(5565, 0.5, dy));
        // The input file list alone takes the full extra height, so its bottom tracks Command1,
        // which also moves down by all of dy.
        EXPECT_EQ(w.File2->height(), at(2640, 1, dy));
        EXPECT_EQ(w.Command3->x(), at(3135, 0.5, dx));
        EXPECT_EQ(w.Command1->x(), at(7935, 1, dx));
        EXPECT_EQ(w.Command1->y(), at(7080, 1, dy));
        // Nothing overlaps the neighbouring column, nothing leaves the window's inside.
        EXPECT_LT(w.File1->geometry().right(), w.Command3->x());
        EXPECT_LT(w.Command3->geometry().right(), w.File2->x());
        // The bottom edge is checked only when the window is at least the design height; below it,
        // dy is zero and the controls may run past the inside.
        if (c.height >= 8325) {
            EXPECT_LE(w.Command1->geometry().bottom(), w.centralWidget()->height());
        }
    }
    // Resizing must not raise any dialog, at any of the sizes tried.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST(MainWindowRules, EscapeExitsAndEnterPressesProperties) {
    ScriptedDialogs dialogs;
    MainWindow w(dialogs);
    w.show();
    int closeRequests = 0;
    QObject::connect(&w, &MainWindow::closeRequested, [&](QCloseEvent *event) {
        ++closeRequests;
        event->ignore(); // the program may defer the close
    });

    // Command3 starts disabled, so Return in the prefix box produces no click until it is enabled.
    EXPECT_EQ(clicks(*w.Command3, [&] { pressKey(*w.txtOutputPrefix, Qt::Key_Return); }), 0); // disabled
    w.Command3->setEnabled(true);
    EXPECT_EQ(clicks(*w.Command3, [&] { pressKey(*w.txtOutputPrefix, Qt::Key_Return); }), 1);
    // Keypad Enter in the file list counts the same as Return in a text box.
    EXPECT_EQ(clicks(*w.Command3, [&] { pressKey(*w.File2, Qt::Key_Enter); }), 1);

    // Escape only asks to close through closeRequested; whether the window closes is left to the
    // handler.
    pressKey(*w.Text1, Qt::Key_Escape);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(w.isVisible()); // the handler ignored the close
}

// Both the menu's exit action and Command1 go through closeRequested: while the handler ignores
// the event the window stays shown, and once it stops ignoring, the window closes.
TEST(MainWindowRules, CloseGoesAheadUnlessTheHandlerDefersIt) {
    ScriptedDialogs dialogs;
    MainWindow w(dialogs);
    w.show();
    bool defer = true;
    QObject::connect(&w, &MainWindow::closeRequested, [&](QCloseEvent *event) {
        if (defer)
            event->ignore();
    });
    w.file_exit->trigger();
    EXPECT_TRUE(w.isVisible());
    defer = false;
    w.Command1->click();
    EXPECT_FALSE(w.isVisible());
}

TEST(MainWindowRules, FolderLabelsReportTheirModifiersAndClicks) {
    ScriptedDialogs dialogs;
    MainWindow w(dialogs);
    // Each label gives three press reports but only two clicks, because the third release lands at
    // (-5, -5), outside the label.
    for (ClickableLabel *label : {w.Label7, w.Label10, w.Label11, w.Label12}) {
        SCOPED_TRACE(label->objectName().toStdString());
        std::vector<Qt::KeyboardModifiers> presses;
        int clicked = 0;
        QObject::connect(label, &ClickableLabel::pressed, [&](Qt::KeyboardModifiers m) { presses.push_back(m); });
        QObject::connect(label, &ClickableLabel::clicked, [&] { ++clicked; });
        mouseinput::click(*label, Qt::ShiftModifier);
        mouseinput::click(*label, Qt::ShiftModifier | Qt::ControlModifier);
        // Released outside the label: no click.
        mouseinput::send(*label, QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier);
        mouseinput::send(*label, QEvent::MouseButtonRelease, Qt::NoButton, Qt::NoModifier, QPointF(-5, -5));
        ASSERT_EQ(presses.size(), 3u);
        EXPECT_EQ(presses[0], Qt::ShiftModifier);
        EXPECT_EQ(presses[1], Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(clicked, 2);
    }
}

// Command6 selects every entry in the input file list and Command7 clears the selection.
TEST(MainWindowRules, AllAndNoneSelectTheInputFiles) {
    ScriptedDialogs dialogs;
    MainWindow w(dialogs);
    w.File2->addItems({"a.fit", "b.fit", "c.fts"});
    w.Command6->click();
    EXPECT_EQ(w.File2->selectedCount(), 3);
    w.Command7->click();
    EXPECT_EQ(w.File2->selectedCount(), 0);
}

namespace {

// A pixel snapshot of list and status frame geometry, so one resize can be compared with another.
struct EditorLayout {
    int listWidth, listHeight, list2Top, list3Top, statusWidth, statusHeight;
};

EditorLayout layoutOf(const GroupEditorWindow &w) {
    return {w.List1->width(), w.List1->height(), w.List2->y(), w.List3->y(), w.frmStatus->width(),
            w.frmStatus->height()};
}

} // namespace

// Worked case 9930 x 7425: h = (7425 - 3650) / 3 = 1258 twips. The lists start at 3000, 4358 and
// 5716, and each is 9930 - 1835 = 8095 twips wide.
TEST(GroupEditorRules, ListsShareTheWindowAndFollowItsSize) {
    GroupEditorWindow w;
    w.show();
    struct Case { int width, height; };
    for (const Case c : {Case{9930, 7425}, Case{12000, 9000}, Case{6015, 6015}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        resizeOuter(w, c.width, c.height);
        // The outer size is read back rather than taken from the case, in case the window system
        // adjusted the request, such as the 6015 x 6015 case.
        const QSize outer = twips::outerSize(w);
        const int h = static_cast<int>(std::nearbyint((outer.height() - 3000 - 650) / 3.0));
        for (QListWidget *list : {w.List1, w.List2, w.List3}) {
            EXPECT_EQ(list->x(), toPixels(1560));
            EXPECT_EQ(list->width(), toPixels(outer.width() - 1560 - 275));
            EXPECT_EQ(list->height(), toPixels(h));
        }
        EXPECT_EQ(w.List1->y(), toPixels(3000));
        EXPECT_EQ(w.List2->y(), toPixels(3000 + h + 100));
        EXPECT_EQ(w.List3->y(), toPixels(3000 + 2 * (h + 100)));
        // Each list's add, clear-selected and clear-kind buttons are stacked from the list's top,
        // and its create checkbox sits 240 twips above the list.
        const struct { QListWidget *list; QPushButton *add, *clearSelected, *clearKind; QCheckBox *create; } rows[] = {
            {w.List1, w.Command1, w.Command12, w.Command8, w.chkCreateBias},
            {w.List2, w.Command2, w.Command13, w.Command9, w.chkCreateDark},
            {w.List3, w.Command3, w.Command14, w.Command10, w.chkCreateFlat}};
        for (const auto &row : rows) {
            EXPECT_EQ(row.add->y(), row.list->y());
            // geometry().bottom() + 1 is the first pixel row below a button, so the stacked
            // buttons touch with no gap or overlap.
            EXPECT_EQ(row.clearSelected->y(), row.add->geometry().bottom() + 1);
            EXPECT_EQ(row.clearKind->y(), row.clearSelected->geometry().bottom() + 1);
            EXPECT_EQ(row.create->y(), toPixels(twips::fromPixels(row.list->y()) - 240));
        }
        EXPECT_EQ(w.frmStatus->width(), toPixels(outer.width() - 1560 - 215));
        // The status frame ends 60 twips below the last list, which ties its height to the list
        // sizes.
        EXPECT_EQ(w.frmStatus->geometry().bottom() + 1,
                  toPixels(twips::fromPixels(w.List3->geometry().bottom() + 1) + 60));
    }
}

// Sizes up to 6000 twips in a direction leave that direction's sizes and places unchanged. Each
// direction is tested alone, and the other direction's values are checked too.
TEST(GroupEditorRules, SixThousandTwipsOrLessLeavesThatDirectionAlone) {
    GroupEditorWindow w;
    w.show();
    resizeOuter(w, 9930, 7425);
    const EditorLayout before = layoutOf(w);

    resizeOuter(w, 6000, 7425); // width not above 6000: widths stay
    EditorLayout now = layoutOf(w);
    EXPECT_EQ(now.listWidth, before.listWidth);
    EXPECT_EQ(now.statusWidth, before.statusWidth);
    EXPECT_EQ(now.listHeight, before.listHeight);

    resizeOuter(w, 9930, 5000); // height not above 6000: heights and places stay
    now = layoutOf(w);
    EXPECT_EQ(now.listHeight, before.listHeight);
    EXPECT_EQ(now.list2Top, before.list2Top);
    EXPECT_EQ(now.list3Top, before.list3Top);
    EXPECT_EQ(now.statusHeight, before.statusHeight);
    EXPECT_EQ(now.listWidth, before.listWidth);
}

TEST(GroupEditorRules, EnterSavesAndEscapeCancels) {
    GroupEditorWindow w;
    w.show();
    // Return in a text box clicks Command16, and Escape clicks Command17.
    EXPECT_EQ(clicks(*w.Command16, [&] { pressKey(*w.Text5, Qt::Key_Return); }), 1);
    EXPECT_EQ(clicks(*w.Command17, [&] { pressKey(*w.Text1, Qt::Key_Escape); }), 1);
    EXPECT_TRUE(w.isVisible()); // Cancel's own action hides the window, not the key
}

TEST(GroupEditorRules, ShiftAloneOnAnAddButtonIsReported) {
    GroupEditorWindow w;
    int reports = 0;
    QObject::connect(&w, &GroupEditorWindow::shiftPressedOnAddButton, [&] { ++reports; });
    struct Case { QPushButton *button; Qt::KeyboardModifiers modifiers; int expected; };
    // Only Shift with no other modifier, on one of the three add buttons, is reported. Shift+Alt,
    // no modifier, and Shift on a clear button (Command8) are not.
    for (const Case c : {Case{w.Command1, Qt::ShiftModifier, 1}, Case{w.Command2, Qt::ShiftModifier, 1},
                         Case{w.Command3, Qt::ShiftModifier, 1}, Case{w.Command1, Qt::NoModifier, 0},
                         Case{w.Command2, Qt::ShiftModifier | Qt::AltModifier, 0},
                         Case{w.Command8, Qt::ShiftModifier, 0}}) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // reports is reset before each case, so each expected count covers one press and release
        // only.
        reports = 0;
        mouseinput::send(*c.button, QEvent::MouseButtonPress, Qt::LeftButton, c.modifiers);
        mouseinput::send(*c.button, QEvent::MouseButtonRelease, Qt::NoButton, c.modifiers);
        EXPECT_EQ(reports, c.expected);
    }
}

// Left-button releases over List2 and List3 are reported even though List3 is empty. A
// right-button release over List1 is not reported.
TEST(GroupEditorRules, LeftReleaseOverAFrameListIsReported) {
    GroupEditorWindow w;
    w.show();
    std::vector<QListWidget *> released;
    QObject::connect(&w, &GroupEditorWindow::listReleased, [&](QListWidget *list, QPoint) { released.push_back(list); });
    w.List2->addItem("/frames/dark1.fit");
    mouseinput::click(*w.List2->viewport());
    mouseinput::click(*w.List3->viewport());
    // The right-button release is built directly, with no buttons still held, and is sent to
    // List1's viewport.
    QMouseEvent right(QEvent::MouseButtonRelease, QPointF(2, 2), w.List1->viewport()->mapToGlobal(QPointF(2, 2)),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.List1->viewport(), &right);
    EXPECT_EQ(released, (std::vector<QListWidget *>{w.List2, w.List3}));
}

TEST(HeaderViewerRules, TextFollowsTheWindowAboveItsSmallestSize) {
    FitsHeaderWindow w;
    w.show();
    struct Case { int width, height; bool follows; };
    // From these cases, width 690 or height 1500 is at or below the smallest size that moves the
    // controls, while 720 x 1515 is above it.
    for (const Case c : {Case{9105, 4410, true}, Case{12000, 6000, true}, Case{690, 4410, false},
                         Case{9105, 1500, false}, Case{720, 1515, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Each case starts from 6000 x 3000, so a case that does not follow can be compared with a
        // known layout.
        resizeOuter(w, 6000, 3000);
        const QRect textBefore = w.Text1->geometry(), buttonBefore = w.Command1->geometry();
        resizeOuter(w, c.width, c.height);
        // If the platform changes the requested size, the case would test a different size, so it
        // stops here.
        ASSERT_EQ(twips::outerSize(w), QSize(c.width, c.height)) << "window system refused the size";
        if (!c.follows) {
            EXPECT_EQ(w.Text1->geometry(), textBefore);
            EXPECT_EQ(w.Command1->geometry(), buttonBefore);
            continue;
        }
        const QSize outer = twips::outerSize(w);
        // At 9105 x 4410 the text is 8605 x 3210 twips, and the OK button sits 200 twips below it,
        // right-aligned with it.
        EXPECT_EQ(w.Text1->width(), toPixels(outer.width() - 500));
        EXPECT_EQ(w.Text1->height(), toPixels(outer.height() - 1200));
        EXPECT_EQ(w.Command1->geometry().right(), w.Text1->geometry().right());
        EXPECT_EQ(w.Command1->y(), toPixels(twips::fromPixels(w.Text1->geometry().bottom() + 1) + 200));
    }
}

TEST(HeaderViewerRules, OkHidesTheViewer) {
    FitsHeaderWindow w;
    w.show();
    w.Command1->click();
    EXPECT_FALSE(w.isVisible());
}

TEST(StatusMessageRules, CentresOverTheMainWindow) {
    ScriptedDialogs dialogs;
    MainWindow main(dialogs);
    main.setGeometry(100, 50, 700, 600);
    main.show();
    StatusMessageWindow message;
    message.show();
    message.centerMsg(main);
    const QRect m = main.frameGeometry(), own = message.frameGeometry();
    // Integer halves are used. A 700-wide main frame at left 100 and a 300-wide message give a
    // left edge of 100 + 350 - 150 = 300.
    EXPECT_EQ(own.left(), m.left() + m.width() / 2 - own.width() / 2);
    EXPECT_EQ(own.top(), m.top() + m.height() / 2 - own.height() / 2);
}

namespace {

// The stored size is the outer one (frame included); a window that is sized before the
// window manager has framed it must not grow by its frame at every start.
TEST(WindowSizeRules, AnOuterSizeSetBeforeShowingIsTheOuterSizeShownAndSavedAgain) {
    // The size read back at each start is stored and used for the next one. Across three starts it
    // must stay 9600 x 8400, or the frame would be added again each time.
    QSize saved(9600, 8400);
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        QWidget window;
        twips::setOuterSize(window, saved.width(), saved.height());
        window.show();
        QCoreApplication::processEvents();
        // Without a real window frame the outer and inner sizes match, and the test would prove
        // nothing.
        ASSERT_FALSE((window.frameGeometry().size() - window.size()).isNull()) << "the platform reports no frame";
        EXPECT_EQ(twips::outerSize(window), QSize(9600, 8400));
        saved = twips::outerSize(window);
    }
}

} // namespace
