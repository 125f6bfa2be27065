/*
 * Builds the modal calibration group editor, placing every control absolutely in twips. It makes
 * the name fields, the scaling choices, the options and buttons, and then a bias, dark and flat
 * row. Each row has a create box, a multi-selection list and three side buttons. A hidden status
 * notice lies over the lists, and a popup menu holds two actions. The event filter watches the Add
 * buttons and the list viewports, turning a Shift-press on an Add button and a left release in a
 * list into signals. Escape and close requests click Cancel. On resize, the lists and the status
 * notice widen with the window, and the three rows share the height.
 */
#include "forms/GroupEditorWindow.h"

#include "toolkit/ControlStyle.h"
#include "toolkit/NamedControl.h"
#include "toolkit/Twips.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

namespace {

// The lists, the create boxes and Text5 all share this left edge.
constexpr int kListLeft = 1560;
constexpr int kFirstListTop = 3000;
// Wide enough for "Clear Selected" in the fonts of Linux desktops, short of the lists.
constexpr int kSideButtonLeft = 120, kSideButtonWidth = 1380, kSideButtonHeight = 375;

// Labels are 285 twips high and always centred vertically; the alignment argument sets only the
// horizontal part.
QLabel *label(QWidget &parent, const char *name, const QString &caption, int left, int top, int width,
              Qt::Alignment alignment = Qt::AlignLeft) {
    auto *created = namedControl<QLabel>(&parent, name, caption);
    created->setAlignment(alignment | Qt::AlignVCenter);
    twips::place(*created, left, top, width, 285);
    return created;
}

QLineEdit *textBox(QWidget &parent, const char *name, const QString &text, const QString &tip, int left, int top,
                   int width) {
    auto *box = namedControl<QLineEdit>(&parent, name, text);
    box->setToolTip(tip);
    twips::place(*box, left, top, width, 285);
    return box;
}

QPushButton *sideButton(QWidget &parent, const char *name, const QString &caption, const QString &tip, int top) {
    auto *button = namedControl<QPushButton>(&parent, name, caption);
    button->setToolTip(tip);
    twips::place(*button, kSideButtonLeft, top, kSideButtonWidth, kSideButtonHeight);
    return button;
}

// Check boxes are 255 twips high, 30 less than labels and entries.
QCheckBox *checkBox(QWidget &parent, const char *name, const QString &caption, int left, int top, int width) {
    auto *box = namedControl<QCheckBox>(&parent, name, caption);
    twips::place(*box, left, top, width, 255);
    return box;
}

} // namespace

GroupEditorWindow::GroupEditorWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmDetails"));
    setWindowTitle(QStringLiteral("Calibration Group Details"));
    setModal(true);
    // The places below leave room for captions at the design's 8 point size.
    QFont designFont = font();
    // Controls that set no font of their own inherit this 8 point font.
    designFont.setPointSizeF(8);
    setFont(designFont);

    // Beyond stacking, the steps need no order: the status notice must come after the lists to
    // draw over them. The resize below then finds every list, button and box already made, as
    // applyResizeRule needs.
    createHeadings();
    createNameFields();
    createScaling();
    createOptionsAndButtons();
    createFrameLists();
    createStatusNotice();
    createPopupMenu();

    // This is the design size; applyResizeRule works from the window's outer size on each resize.
    resize(twips::toPixels(9930), twips::toPixels(7425));
}

void GroupEditorWindow::createHeadings() {
    Label6 = label(*this, "Label6", QStringLiteral("Veltrane"), 240, 120, 2535);
    Label6->setFont(controlstyle::boldFont(12));
    Label5 = label(*this, "Label5", QStringLiteral("Add/Edit Calibration Groups"), 4320, 120, 4215, Qt::AlignHCenter);
    Label5->setFont(controlstyle::boldFont(12));
    Line1 = namedRule(this, "Line1");
    // The rule is 30 twips high and 9600 wide, under the headings.
    twips::place(*Line1, 120, 465, 9600, 30);
}

void GroupEditorWindow::createNameFields() {
    Label1 = label(*this, "Label1", QStringLiteral("Group Name:"), 120, 780, 1335, Qt::AlignRight);
    Text5 = textBox(*this, "Text5", {}, QStringLiteral("The root name of the group."), 1560, 780, 1575);
    Label2 = label(*this, "Label2", QStringLiteral("Temp.:"), 3480, 780, 615, Qt::AlignRight);
    Text1 = textBox(*this, "Text1", {}, QStringLiteral("The temperature at which the calibration files were created."),
                    4200, 780, 975);
    Label3 = label(*this, "Label3", QStringLiteral("Bin:"), 5400, 780, 495, Qt::AlignRight);
    Combo1 = namedControl<QComboBox>(this, "Combo1");
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert); // typed bin modes are not added to the list
    Combo1->addItems({QStringLiteral("1x1"), QStringLiteral("2x2"), QStringLiteral("3x3"), QStringLiteral("4x4"),
                      QStringLiteral("5x5"), QStringLiteral("Other")});
    Combo1->setCurrentIndex(0);
    Combo1->setToolTip(QStringLiteral("Camera bin mode."));
    twips::place(*Combo1, 6000, 780, 975, 315);
    // Starts empty and sits under Combo1, at top 1110 against the row's 780.
    lblPattern = label(*this, "lblPattern", {}, 6000, 1110, 1320);
    lblPattern->setToolTip(QStringLiteral("The Bayer pattern of the group's colour frames; empty for monochrome frames."));
    Label4 = label(*this, "Label4", QStringLiteral("Exposure length:"), 7320, 780, 1425, Qt::AlignRight);
    Text2 = textBox(*this, "Text2", {}, QStringLiteral("Length of exposure in seconds or minutes; plain text."), 8760,
                    780, 975);
}

void GroupEditorWindow::createScaling() {
    Frame1 = namedControl<QGroupBox>(this, "Frame1", QStringLiteral("Scaling"));
    Frame1->setToolTip(QStringLiteral("These are standard MaxIm DL settings. See the MaxIm DL docs for information."));
    twips::place(*Frame1, 1560, 1260, 3975, 1335);

    // No scaling choice is selected here: the settings store selects one at start-up.
    auto option = [this](const char *name, const QString &caption, int top, int width) {
        auto *button = namedControl<QRadioButton>(Frame1, name, caption);
        twips::place(*button, 240, top, width, 255);
        return button;
    };
    // "Apply darks to flats" stands beside the short "None": beside "Auto scale duration"
    // the two captions do not both fit the frame in the fonts of Linux desktops.
    optScale_None = option("optScale_None", QStringLiteral("None"), 240, 1215);
    optScale_Duration = option("optScale_Duration", QStringLiteral("Auto scale duration"), 480, 2280);
    optScale_DurationTemp = option("optScale_DurationTemp", QStringLiteral("Auto scale duration/Temp."), 720, 3615);
    optScale_Manual = option("optScale_Manual", QStringLiteral("Manual scaling"), 960, 1815);
    // Top 240 puts the box on the row of optScale_None. The entry below, at top 960, stands on the
    // row of optScale_Manual.
    chkScale_flats = checkBox(*Frame1, "chkScale_flats", QStringLiteral("Apply darks to flats"), 1560, 240, 2295);
    txtScale_manual = namedControl<QLineEdit>(Frame1, "txtScale_manual", QStringLiteral("1"));
    twips::place(*txtScale_manual, 2160, 960, 735, 285);
}

void GroupEditorWindow::createOptionsAndButtons() {
    Label7 = namedControl<QLabel>(this, "Label7",
                                  QStringLiteral("For best results, always use bias frames when performing image "
                                                 "calibration with MaxIm DL."));
    Label7->setAlignment(Qt::AlignCenter);
    Label7->setWordWrap(true);
    QFont noteFont = font();
    noteFont.setPointSizeF(7.5); // four lines must fit its box
    Label7->setFont(noteFont);
    Label7->setToolTip(QStringLiteral("Like it says: use bias frames! MaxIm DL's math depends on the existence of "
                                      "bias frames."));
    twips::place(*Label7, 5520, 1440, 2535, 675);

    chkMedian = checkBox(*this, "chkMedian", QStringLiteral("Use Median Combine"), 5700, 2160, 2655);
    chkMedian->setChecked(true);
    chkMedian->setToolTip(QStringLiteral("Use a median combine for calibration frames. If unchecked, averaging is "
                                         "used. A median combine is the recommended setting."));
    chkSetCalOnSave = checkBox(*this, "chkSetCalOnSave", QStringLiteral("Set calibration on save"), 5700, 2400, 2655);
    chkSetCalOnSave->setToolTip(QStringLiteral(
        "If checked, sets calibration and forces creation of new master frames by MaxIm DL. Normally, leave this "
        "checked. Otherwise, you may have to wait a long time when calibrating!"));
    lblMasters = namedControl<QLabel>(this, "lblMasters");
    // Anchored on its design right edge but wider to the left, so that the longest masters
    // text ("... Flat - created.") is not cut off in this font.
    twips::place(*lblMasters, 3600, 2700, 6135, 255);
    // Its right edge is 3600 + 6135 = 9735 twips, and right alignment keeps short texts against
    // that edge.
    lblMasters->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto bigButton = [this](const char *name, const QString &caption, const QString &tip, int left, int top,
                            int width) {
        auto *button = namedControl<QPushButton>(this, name, caption);
        button->setToolTip(tip);
        twips::place(*button, left, top, width, 435);
        return button;
    };
    Command16 = bigButton("Command16", QStringLiteral("Save"),
                          QStringLiteral("Saves the current bias, dark, and falt settings for this Calibration Group. "
                                         "Optionally, calibration will be set and master files created."),
                          120, 1380, 1215);
    Command16->setFont(controlstyle::boldFont(font().pointSizeF()));
    // Save is the default button and takes Enter.
    Command16->setDefault(true);
    Command17 = bigButton("Command17", QStringLiteral("Cancel"), {}, 120, 1920, 1215);
    Command17->setFont(controlstyle::boldFont(font().pointSizeF()));
    Command7 = bigButton("Command7", QStringLiteral("Clear Selected"),
                         QStringLiteral("Clears all selected bias, dark, and flat-field frames."), 8400, 1380, 1335);
    Command5 = bigButton("Command5", QStringLiteral("Clear All"), QStringLiteral("Clears all frames of all types."),
                         8400, 1860, 1335);
}

void GroupEditorWindow::createFrameLists() {
    struct Kind {
        // The reference members let the loop assign each row's controls to their members; the char
        // pointers give names, captions and tips for the same row.
        QCheckBox *&create; QListWidget *&list; QPushButton *&add, *&clearSelected, *&clearAll;
        const char *createName, *createCaption, *listName;
        const char *addName, *addCaption, *addTip, *clearSelectedName, *clearAllName, *clearAllCaption, *clearAllTip;
        int top;
    };
    const Kind kinds[] = {
        {chkCreateBias, List1, Command1, Command12, Command8, "chkCreateBias", "Create Master Bias", "List1",
         "Command1", "Add Bias", "Add one or more bias frames to the group.", "Command12", "Command8", "Clear Bias",
         "Clears all bias frames.", kFirstListTop},
        {chkCreateDark, List2, Command2, Command13, Command9, "chkCreateDark", "Create Master Dark", "List2",
         "Command2", "Add Dark", "Add one or more dark frames to the group.", "Command13", "Command9", "Clear Darks",
         "Clears all dark frames.", 4560},
        {chkCreateFlat, List3, Command3, Command14, Command10, "chkCreateFlat", "Create Master Flat", "List3",
         "Command3", "Add Flat", "Add one or more flat-field frames to the group.", "Command14", "Command10",
         "Clear Flats", "Clears all flat-field frames.", 6120},
    };
    // Rows start 1560 twips apart, at 3000, 4560 and 6120. In each row the create box stands 240
    // above the list, and the three buttons sit at the list's top and 360 and 720 below it.
    for (const Kind &kind : kinds) {
        kind.create = checkBox(*this, kind.createName, QString::fromLatin1(kind.createCaption), kListLeft,
                               kind.top - 240, 2655);
        // At 225 high from 240 above the list, the box ends 15 twips clear of it.
        kind.create->resize(kind.create->width(), twips::toPixels(225)); // ends just above its list
        kind.list = namedControl<QListWidget>(this, kind.listName);
        kind.list->setSelectionMode(QAbstractItemView::MultiSelection); // a click toggles an entry
        // Mouse events on a list arrive at its viewport, not at the list, so the filter watches
        // the viewport for releases.
        kind.list->viewport()->installEventFilter(this);
        twips::place(*kind.list, kListLeft, kind.top, 8175, 1230);
        kind.add = sideButton(*this, kind.addName, QString::fromLatin1(kind.addCaption), QString::fromLatin1(kind.addTip),
                              kind.top);
        // The Add button itself is watched for Shift-presses.
        kind.add->installEventFilter(this);
        kind.clearSelected = sideButton(*this, kind.clearSelectedName, QStringLiteral("Clear Selected"),
                                        QStringLiteral("Clears highlighted frames."), kind.top + 360);
        kind.clearAll = sideButton(*this, kind.clearAllName, QString::fromLatin1(kind.clearAllCaption),
                                   QString::fromLatin1(kind.clearAllTip), kind.top + 720);
    }
}

void GroupEditorWindow::createStatusNotice() {
    // Created last so that, when shown, it stands over the lists.
    frmStatus = namedControl<QGroupBox>(this, "frmStatus", QStringLiteral("Status Message"));
    // The filled background keeps the lists from showing through when the notice is shown. It
    // spans 2820 to 7395 from the top, which covers all three rows.
    frmStatus->setAutoFillBackground(true);
    twips::place(*frmStatus, 1500, 2820, 8295, 4575);
    lblTitle = namedControl<QLabel>(frmStatus, "lblTitle");
    lblTitle->setFont(controlstyle::boldFont(12));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setWordWrap(true);
    twips::place(*lblTitle, 240, 360, 6675, 675);
    Line2 = namedRule(frmStatus, "Line2");
    twips::place(*Line2, 120, 1305, 7980, 30);
    lblMsg = namedControl<QLabel>(frmStatus, "lblMsg");
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMsg->setWordWrap(true);
    twips::place(*lblMsg, 180, 1620, 6735, 2475);
    frmStatus->hide();
}

void GroupEditorWindow::createPopupMenu() {
    // The menu's title is popupCal and its object name is top_level; neither action is connected
    // here.
    top_level = new QMenu(QStringLiteral("popupCal"), this);
    top_level->setObjectName(QStringLiteral("top_level"));
    popup_header_info = top_level->addAction(QStringLiteral("Show header information"));
    popup_header_info->setObjectName(QStringLiteral("popup_header_info"));
    popup_open = top_level->addAction(QStringLiteral("Open file in MaxIm DL"));
    popup_open->setObjectName(QStringLiteral("popup_open"));
}

bool GroupEditorWindow::eventFilter(QObject *watched, QEvent *event) {
    // Only presses on the three Add buttons count, and only with Shift alone: Shift with Ctrl or
    // Alt emits nothing.
    if (event->type() == QEvent::MouseButtonPress && (watched == Command1 || watched == Command2 || watched == Command3)) {
        if (static_cast<QMouseEvent *>(event)->modifiers() == Qt::ShiftModifier)
            emit shiftPressedOnAddButton();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        for (QListWidget *list : {List1, List2, List3}) {
            // Only a left-button release on one of the list viewports emits, sending that list and
            // the global cursor point. Other releases pass silently.
            if (watched == list->viewport() && mouse->button() == Qt::LeftButton)
                emit listReleased(list, mouse->globalPosition().toPoint());
        }
    }
    // Nothing is consumed here: every event goes on to QDialog's filter.
    return QDialog::eventFilter(watched, event);
}

void GroupEditorWindow::reject() {
    // Escape and close requests click Cancel, so they run exactly what is connected to Cancel, and
    // the dialog is not closed here.
    Command17->click();
}

void GroupEditorWindow::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    applyResizeRule();
}

void GroupEditorWindow::applyResizeRule() {
    const QSize outer = twips::outerSize(*this);
    QListWidget *const lists[] = {List1, List2, List3};

    // The width rule keeps each list's right edge 275 twips inside the outer width: at 9930, a
    // list at left 1560 gets 9930 - 1560 - 275 = 8095. The status notice stops 215 from the outer
    // right edge, measured from List3's left, and Line2 ends 135 inside the notice's width.
    if (outer.width() > 6000) {
        for (QListWidget *list : lists) {
            const QRect r = twips::geometry(*list);
            twips::place(*list, r.x(), r.y(), outer.width() - r.x() - 275, r.height());
        }
        const QRect status = twips::geometry(*frmStatus);
        const int statusWidth = outer.width() - twips::geometry(*List3).x() - 215;
        twips::place(*frmStatus, status.x(), status.y(), statusWidth, status.height());
        const QRect line = twips::geometry(*Line2);
        twips::place(*Line2, line.x(), line.y(), statusWidth - 135 - line.x(), line.height());
    }

    // The height rule gives 650 twips below List1's top to margins and splits the rest among three
    // lists, with 100 between rows. At an outer height of 7425 the share is (7425 - 3000 - 650) /
    // 3 = 1258.3. The lists are then 1258 high and start at 3000, 4358 and 5716. No list goes
    // below 150.
    if (outer.height() > 6000) {
        // Three equal lists share the height below the first list's top.
        const double share = (outer.height() - twips::geometry(*List1).y() - 650) / 3.0;
        const int listHeight = std::max(150, static_cast<int>(std::nearbyint(share)));
        struct Row { QListWidget *list; QPushButton *add, *clearSelected, *clearAll; QCheckBox *create; };
        const Row rows[] = {{List1, Command1, Command12, Command8, chkCreateBias},
                            {List2, Command2, Command13, Command9, chkCreateDark},
                            {List3, Command3, Command14, Command10, chkCreateFlat}};
        // List1's top never moves; every row is laid out downward from it.
        int top = twips::geometry(*List1).y();
        for (const Row &row : rows) {
            const QRect list = twips::geometry(*row.list);
            twips::place(*row.list, list.x(), top, list.width(), listHeight);
            int buttonTop = top;
            // The buttons stack flush by their own heights from the list top. At their built
            // height of 375 they sit at the top, 375 below it and 750 below it.
            for (QPushButton *button : {row.add, row.clearSelected, row.clearAll}) {
                const QRect b = twips::geometry(*button);
                twips::place(*button, b.x(), buttonTop, b.width(), b.height());
                buttonTop += b.height();
            }
            const QRect box = twips::geometry(*row.create);
            // The create box keeps its 240 twips above its list.
            twips::place(*row.create, box.x(), top - 240, box.width(), box.height());
            row.list->repaint();
            top += listHeight + 100;
        }
        const QRect status = twips::geometry(*frmStatus);
        const QRect list3 = twips::geometry(*List3);
        // QRect's bottom() is one short of its lower edge, so bottom() + 1 is List3's lower edge,
        // and the notice ends 60 twips below it. Its width stays as the width rule left it.
        twips::place(*frmStatus, status.x(), status.y(), status.width(), list3.bottom() + 1 + 60 - status.y());
    }
}
