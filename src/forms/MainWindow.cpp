/*
 * Builds the main control window: a group column on the left and an input column on the right,
 * each control placed at a fixed position in twips, plus the menu bar, a one-second single-shot
 * timer and a hidden progress bar in the status bar. Once every control exists, recordLayout
 * stores each one's starting rectangle with its shares of any extra width and height, and
 * applyResizeRule moves and grows the controls by those shares whenever the window is resized.
 * Only the All, None and Exit actions are wired here. Escape presses Exit, Enter presses the
 * focused button or Properties, and a close request is passed on through closeRequested.
 */
#include "forms/MainWindow.h"

#include "engine/core/AutomationError.h"
#include "toolkit/ControlStyle.h"
#include "toolkit/Dialogs.h"
#include "toolkit/NamedControl.h"
#include "toolkit/Twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Left edge of the right column; the widened controls start here.
constexpr int kRightColumn = 4800;
// Initial window size in twips, applied by the constructor; the controls' positions below are laid
// out for this size.
constexpr int kDesignWidth = 9300;
constexpr int kDesignHeight = 8325;
// The height the controls take inside the window: down to the Exit button and the status log.
constexpr int kLayoutHeight = 7620;

// Makes a named push button with a tooltip at a twips rectangle. Auto-default is turned off so no
// button claims Enter by itself; keyPressEvent decides which button Enter presses.
QPushButton *button(QWidget &parent, const char *name, const QString &caption, const QString &tip,
                    int left, int top, int width, int height) {
    auto *control = namedControl<QPushButton>(&parent, name, caption);
    control->setToolTip(tip);
    control->setAutoDefault(false);
    twips::place(*control, left, top, width, height);
    return control;
}

// Makes a grey folder path field in the right column, 315 twips tall, running from kRightColumn to
// kWidenedControlsMargin short of the design width; recordLayout later replaces this width with
// the one for the narrowest window.
QLineEdit *folderField(QWidget &parent, const char *name, int top) {
    auto *field = namedControl<QLineEdit>(&parent, name);
    controlstyle::setBackground(*field, controlstyle::kLightGrey);
    twips::place(*field, kRightColumn, top, kDesignWidth - MainWindow::kWidenedControlsMargin, 315);
    return field;
}

// Makes a bold folder heading in the right column; the up-arrow cursor marks it as something to
// click.
ClickableLabel *folderLabel(QWidget &parent, const char *name, const QString &caption, int top) {
    auto *label = namedControl<ClickableLabel>(&parent, name, caption);
    label->setFont(controlstyle::boldFont(8.25));
    label->setCursor(Qt::UpArrowCursor);
    twips::place(*label, kRightColumn, top, 3615, 255);
    return label;
}

// Makes a read-only grey log box in the left column: x 120, width 4350, so it ends at 4470, short
// of the right column at 4800.
QPlainTextEdit *greyTextBox(QWidget &parent, const char *name, int top, int height) {
    auto *box = namedControl<QPlainTextEdit>(&parent, name);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The program writes these; a keystroke must not change what a run reports.
    box->setReadOnly(true);
    controlstyle::setBackground(*box, controlstyle::kLightGrey);
    twips::place(*box, 120, top, 4350, height);
    return box;
}

} // namespace

// The create steps must run before recordLayout, because recordLayout reads the geometry they set.
MainWindow::MainWindow(Dialogs &dialogs, QWidget *parent) : QMainWindow(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmControl"));
    setWindowTitle(QStringLiteral("Morvane for MaxIm DL 3"));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("frmControlClient"));
    setCentralWidget(central);
    createTitle(*central);
    createGroupColumn(*central);
    createInputColumn(*central);
    createMenus();

    // Only configured here, not started or connected; a start fires timeout once, one second
    // later.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);

    // Stretch factor 1 lets the bar take the spare width of the status bar once it is shown.
    runProgress = new QProgressBar(this);
    runProgress->setObjectName(QStringLiteral("runProgress"));
    runProgress->hide();
    statusBar()->addPermanentWidget(runProgress, 1);

    // Window-local buttons; everything that needs the program is connected by the program.
    connect(Command6, &QPushButton::clicked, File2, &FileListBox::selectAll);
    // None clears File2's selection; All above needs File2's ExtendedSelection, since a
    // single-selection list could not select every entry.
    connect(Command7, &QPushButton::clicked, File2, &FileListBox::selectNone);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
    connect(file_exit, &QAction::triggered, this, &QWidget::close);

    // Must come before any resize is laid out, or the stored bases would already include shifted
    // positions; applyResizeRule does nothing while layout_ is empty.
    recordLayout();
    resize(twips::toPixels(kDesignWidth), twips::toPixels(kDesignHeight));
}

void MainWindow::createTitle(QWidget &central) {
    msgs = namedControl<QLabel>(&central, "msgs", QStringLiteral("Version"));
    msgs->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    twips::place(*msgs, kRightColumn, 60, 4250, 255);

    Label5 = namedControl<QLabel>(&central, "Label5", QStringLiteral("Morvane for MaxIm DL 3"));
    Label5->setFont(controlstyle::boldFont(12));
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    twips::place(*Label5, kRightColumn, 300, 4250, 375);

    Line1 = namedRule(&central, "Line1");
    twips::place(*Line1, 120, 705, 8940, 30);
}

void MainWindow::createGroupColumn(QWidget &central) {
    Label1 = namedControl<QLabel>(&central, "Label1", QStringLiteral("Calibration Groups"));
    Label1->setFont(controlstyle::boldFont(9.75));
    twips::place(*Label1, 120, 840, 2895, 255);

    File1 = namedControl<FileListBox>(&central, "File1", QStringLiteral("*.dat"));
    File1->setSelectionMode(QAbstractItemView::SingleSelection);
    File1->setToolTip(QStringLiteral("A list of the available Calibration Groups."));
    twips::place(*File1, 120, 1110, 2895, 2235);

    // The button column starts 120 twips right of the group list (120 + 2895 = 3015), with tops
    // 435 apart: 1110, 1545, 1980, 2415, and then 2970, because Process is 495 tall instead of
    // 375.
    constexpr int buttonsLeft = 3135, buttonsWidth = 1335;
    Command3 = button(central, "Command3", QStringLiteral("Properties"),
                      QStringLiteral("View or edit the properties for the currently selected Calibration Group."),
                      buttonsLeft, 1110, buttonsWidth, 375);
    // Properties, Process and Cancel start disabled; while Properties is disabled, Enter with no
    // focused button does nothing.
    Command3->setEnabled(false);
    Command9 = button(central, "Command9", QStringLiteral("Delete Group"),
                      QStringLiteral("Delete the currently selected Calibration Group"),
                      buttonsLeft, 1545, buttonsWidth, 375);
    Command8 = button(central, "Command8", QStringLiteral("New Group"),
                      QStringLiteral("Create a new Calibration Group"), buttonsLeft, 1980, buttonsWidth, 375);
    Command5 = button(central, "Command5", QStringLiteral("Process"),
                      QStringLiteral("Perform a calibration, including any selected processing options and/or "
                                     "align and combine operations."),
                      buttonsLeft, 2415, buttonsWidth, 495);
    // Bold at the window's own current point size, so Process keeps the same size as its
    // neighbours.
    Command5->setFont(controlstyle::boldFont(font().pointSizeF()));
    Command5->setEnabled(false);
    Command2 = button(central, "Command2", QStringLiteral("Cancel"),
                      QStringLiteral("Cancel the current calibration session."), buttonsLeft, 2970, buttonsWidth, 375);
    Command2->setEnabled(false);

    Label7 = namedControl<ClickableLabel>(&central, "Label7", QStringLiteral("Option Settings"));
    Label7->setFont(controlstyle::boldFont(9.75));
    // Dark red text and an up-arrow cursor mark this heading as clickable, like the folder
    // headings.
    QPalette palette = Label7->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
    Label7->setPalette(palette);
    Label7->setCursor(Qt::UpArrowCursor);
    twips::place(*Label7, 120, 3480, 2895, 255);

    // Options box spans 3750 to 5445 and the status log 5565 to 7500, leaving a 120-twip gap
    // between them.
    txtListOptions = greyTextBox(central, "txtListOptions", 3750, 1695);
    txtStatusMsgs = greyTextBox(central, "txtStatusMsgs", 5565, 1935);
    txtStatusMsgs->setPlainText(QStringLiteral("Status messages appear here.\n"));
}

void MainWindow::createInputColumn(QWidget &central) {
    // The same width as the folder fields, so the list, its heading and the fields end at the same
    // right edge.
    const int fieldWidth = kDesignWidth - kWidenedControlsMargin;

    Label2 = namedControl<QLabel>(&central, "Label2", QStringLiteral("Calibrate/Process Selected Files:"));
    Label2->setFont(controlstyle::boldFont(9.75));
    twips::place(*Label2, kRightColumn, 840, fieldWidth, 255);

    File2 = namedControl<FileListBox>(&central, "File2", fitsFilePattern());
    // Extended selection lets several files be chosen for one run, whereas File1 allows only one
    // group.
    File2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    File2->setToolTip(QStringLiteral("The highlighted files in this list will be operated on by the Calibration, "
                                     "Processing, and Combine functions."));
    twips::place(*File2, kRightColumn, 1110, fieldWidth, 2640);

    // member is a reference to a MainWindow pointer field, so assigning through it in the loop
    // sets that field.
    struct RowButton { QPushButton *&member; const char *name; const char *caption; const char *tip; };
    const RowButton row[] = {
        {Command13, "Command13", "Open", "Open the currently selected file in MaxIm DL 3"},
        {Command12, "Command12", "Info", "Display header information for currently selected file"},
        {Command14, "Command14", "Del", "Delete currently selected file."},
        {Command6, "Command6", "All", "Select all files shown above."},
        {Command7, "Command7", "None", "Deselect; no files will be selected and many program options will be disabled."},
    };
    // Buttons are 780 wide and 855 apart: lefts 4800, 5655, 6510, 7365 and 8220, so the last one
    // ends at 9000.
    int left = kRightColumn;
    for (const RowButton &b : row) {
        b.member = button(central, b.name, QString::fromLatin1(b.caption), QString::fromLatin1(b.tip), left, 3870, 780, 375);
        left += 855;
    }

    // Each heading sits 255 twips above its field, and the pairs are 690 twips apart.
    Label10 = folderLabel(central, "Label10", QStringLiteral("Input folder"), 4365);
    Text2 = folderField(central, "Text2", 4620);
    Label11 = folderLabel(central, "Label11", QStringLiteral("Calibration/Processing output folder"), 5055);
    Text1 = folderField(central, "Text1", 5310);
    Label12 = folderLabel(central, "Label12", QStringLiteral("Combine output folder"), 5745);
    txtCombineFolder = folderField(central, "txtCombineFolder", 6000);

    Label3 = namedControl<QLabel>(&central, "Label3", QStringLiteral("Output prefix"));
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    twips::place(*Label3, kRightColumn, 6510, 1200, 255);
    txtOutputPrefix = namedControl<QLineEdit>(&central, "txtOutputPrefix");
    twips::place(*txtOutputPrefix, 6120, 6480, 1455, 315);

    // Exit occupies 7935 to 9030 across and 7080 to 7455 down; recordLayout moves it with all of
    // the extra width and height.
    Command1 = button(central, "Command1", QStringLiteral("Exit"), QStringLiteral("Exit the program"),
                      7935, 7080, 1095, 375);
}

// Each created menu and action gets an objectName, so it can be found by name like the other
// controls.
void MainWindow::createMenus() {
    auto menu = [this](const char *name, const QString &title) {
        QMenu *created = menuBar()->addMenu(title);
        created->setObjectName(QString::fromLatin1(name));
        return created;
    };
    // Items are plain commands unless checkable is passed as true; checkable items keep a tick
    // that can be read later.
    auto item = [](QMenu *inMenu, const char *name, const QString &caption, bool checkable = false) {
        QAction *action = inMenu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        return action;
    };

    // "&" marks each caption's mnemonic (Alt+F, then N), shown underlined, not as text.
    file_menu = menu("file_menu", QStringLiteral("&File"));
    file_new = item(file_menu, "file_new", QStringLiteral("&New group"));
    file_input = item(file_menu, "file_input", QStringLiteral("&Input folder"));
    file_output = item(file_menu, "file_output", QStringLiteral("&Output folder for calibration"));
    file_combine = item(file_menu, "file_combine", QStringLiteral("Output folder for &combines"));
    file_menu->addSeparator();
    file_exit = item(file_menu, "file_exit", QStringLiteral("E&xit"));

    options = menu("options", QStringLiteral("&Options"));
    options_align_combine = item(options, "options_align_combine", QStringLiteral("&Align and Combine options"));
    options_processing = item(options, "options_processing", QStringLiteral("&Processing options"));
    options->addSeparator();
    // The stage switches: ticks that the batch run reads.
    options_processing_after_combine = item(options, "options_processing_after_combine",
                                            QStringLiteral("Apply processing after &combine"), true);
    option_disable_combine = item(options, "option_disable_combine", QStringLiteral("Disable co&mbine"), true);
    options_disabled_cal = item(options, "options_disabled_cal", QStringLiteral("Disable ca&libration"), true);
    options_disable_processing = item(options, "options_disable_processing",
                                      QStringLiteral("Disable processing op&tions"), true);
    options_disabled_ac = item(options, "options_disabled_ac", QStringLiteral("Disable align/combi&ne"), true);
    options_match_groups = item(options, "options_match_groups",
                                QStringLiteral("Match calibration &group to each image"), true);
    options->addSeparator();
    options_reset = item(options, "options_reset", QStringLiteral("&Reset ALL options to defaults"));

    tool_menu = menu("tool_menu", QStringLiteral("&Tools"));
    tool_convert_CCDSoft = item(tool_menu, "tool_convert_CCDSoft", QStringLiteral("&Convert CCDSoft FITS headers"));
    tool_make_map = item(tool_menu, "tool_make_map", QStringLiteral("Make &bad-pixel map from master dark..."));
    tool_calibration_library = item(tool_menu, "tool_calibration_library", QStringLiteral("Calibration &library..."));
    tool_frame_quality = item(tool_menu, "tool_frame_quality", QStringLiteral("&Frame quality..."));
}

// Skipped while minimized, so the minimized size is neither forced up to the minimum width nor
// used to lay out the controls.
void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    if (!isMinimized())
        applyResizeRule();
}

// Each Share gives a control's fractions of the extra size: moveX and growX are applied to extra
// width, moveY and growY to extra height. For example, with 1000 twips of extra width File2 moves
// 500 right and grows 500 wider, while Exit moves the full 1000.
void MainWindow::recordLayout() {
    // Extra room goes to the lists and the status log: half of the extra width to each
    // column, the extra height to the input list and shared by the group list and the log.
    struct Share { QWidget *control; double moveX, growX, moveY, growY; };
    const Share shares[] = {
        {msgs, 1, 0, 0, 0}, {Label5, 1, 0, 0, 0}, {Line1, 0, 1, 0, 0},
        {Label1, 0, 0.5, 0, 0}, {File1, 0, 0.5, 0, 0.5},
        {Command3, 0.5, 0, 0, 0}, {Command9, 0.5, 0, 0, 0}, {Command8, 0.5, 0, 0, 0},
        {Command5, 0.5, 0, 0, 0}, {Command2, 0.5, 0, 0, 0},
        {Label7, 0, 0.5, 0.5, 0}, {txtListOptions, 0, 0.5, 0.5, 0}, {txtStatusMsgs, 0, 0.5, 0.5, 0.5},
        {Label2, 0.5, 0.5, 0, 0}, {File2, 0.5, 0.5, 0, 1},
        {Command13, 0.5, 0, 1, 0}, {Command12, 0.5, 0, 1, 0}, {Command14, 0.5, 0, 1, 0},
        {Command6, 0.5, 0, 1, 0}, {Command7, 0.5, 0, 1, 0},
        {Label10, 0.5, 0, 1, 0}, {Text2, 0.5, 0.5, 1, 0}, {Label11, 0.5, 0, 1, 0}, {Text1, 0.5, 0.5, 1, 0},
        {Label12, 0.5, 0, 1, 0}, {txtCombineFolder, 0.5, 0.5, 1, 0},
        {Label3, 0.5, 0, 1, 0}, {txtOutputPrefix, 0.5, 0, 1, 0}, {Command1, 1, 0, 1, 0},
    };
    // Reads each control's current twips rectangle as its base, so this must run after the create
    // steps and before any resize has moved a control.
    for (const Share &share : shares) {
        QRect base = twips::geometry(*share.control);
        // At the narrowest width the widened controls end 5050 twips short of the window's edge.
        if (share.control == Text1 || share.control == Text2 || share.control == txtCombineFolder ||
            share.control == File2)
            base.setWidth(kMinimumWidth - kWidenedControlsMargin);
        // Appended in the table's order; applyResizeRule visits the controls in that same order.
        layout_.push_back({share.control, base, share.moveX, share.growX, share.moveY, share.growY});
    }
}

// step records how far the work got, and it is added to any error report. Each control is set to
// its base plus its shares of the extra width and height, so repeated resizes never build on one
// another.
void MainWindow::applyResizeRule() {
    QString step = QStringLiteral("Inside Form_Resize event handler.");
    try {
        // Outer size in twips, including the window frame, compared with kMinimumWidth.
        const QSize outer = twips::outerSize(*this);
        int windowWidth = outer.width();
        // A window narrower than the minimum is widened back to it with its height kept, and the
        // layout then uses the minimum width, so extraWidth is zero.
        if (windowWidth < kMinimumWidth) {
            step = QStringLiteral("frmControl.Width < 9420");
            windowWidth = kMinimumWidth;
            twips::setOuterSize(*this, windowWidth, outer.height());
        }
        // Example: a window 1000 twips wider than the minimum gives 1000, so File1 grows 500 and
        // Command3 moves 500.
        const double extraWidth = windowWidth - kMinimumWidth;
        // The height has no minimum: with less room than the controls need nothing shrinks.
        const double extraHeight = std::max(0, twips::fromPixels(centralWidget()->height()) - kLayoutHeight);
        step = QStringLiteral("Setting width of text elements: Text1");
        // step is changed only on reaching the controls that have their own message; every other
        // control reports the Text1 message.
        for (const Anchor &anchor : layout_) {
            if (anchor.control == txtCombineFolder)
                step = QStringLiteral("Setting width of text elements: txtCombineFolder");
            else if (anchor.control == File2)
                step = QStringLiteral("Setting width of File elements: File2");
            // lround rounds halves away from zero: base 1110 plus 0.5 × 1001 gives 1610.5, which
            // becomes 1611.
            const auto at = [](double base, double share, double extra) {
                return static_cast<int>(std::lround(base + share * extra));
            };
            twips::place(*anchor.control, at(anchor.base.x(), anchor.moveX, extraWidth),
                         at(anchor.base.y(), anchor.moveY, extraHeight),
                         at(anchor.base.width(), anchor.growX, extraWidth),
                         at(anchor.base.height(), anchor.growY, extraHeight));
        }
    } catch (const engine::AutomationError &error) {
        // Reports the error number, its description and the step reached, and does not rethrow, so
        // one failed resize does not stop later ones.
        dialogs_.reportError(QStringLiteral("Error resizing form 'frmControl'.\r\nError #%1: %2\r\n%3")
                                 .arg(error.number())
                                 .arg(QString::fromStdString(error.description()), step));
    } catch (const std::bad_alloc &) {
        // Running out of memory is reported as error 7, with the same message layout.
        dialogs_.reportError(QStringLiteral("Error resizing form 'frmControl'.\r\nError #7: Out of memory\r\n") + step);
    }
}

// Escape counts only with no modifier keys, while Enter and Return act with any modifiers. Keys
// that are not handled go to the base class.
void MainWindow::keyPressEvent(QKeyEvent *event) {
    // Escape is the Exit button and Enter the Properties button, unless another button has
    // the focus: then Enter presses that one.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Command1->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // qobject_cast yields null when the focus is on a list, field or other non-button, and
        // then Properties is the target.
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        QPushButton *target = focused ? focused : Command3;
        // A disabled target swallows the key, so nothing is pressed.
        if (target->isEnabled())
            target->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// The event is accepted first, so the window closes unless a directly connected receiver of
// closeRequested calls ignore() on it before this returns.
void MainWindow::closeEvent(QCloseEvent *event) {
    event->accept();
    emit closeRequested(event);
}
