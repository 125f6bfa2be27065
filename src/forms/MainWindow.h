#pragma once

#include <QMainWindow>
#include "toolkit/ClickableLabel.h"
#include "toolkit/FileListBox.h"

#include <vector>

class Dialogs;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

/// The main window: groups, batch buttons, options summary, status log, input files and folders.
/// Window name "frmControl"; each control carries its name as objectName.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Dialogs &dialogs, QWidget *parent = nullptr);

    // Title
    QLabel *Label5 = nullptr;
    QLabel *msgs = nullptr;
    QFrame *Line1 = nullptr;

    // Calibration groups
    QLabel *Label1 = nullptr;
    FileListBox *File1 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command9 = nullptr;
    QPushButton *Command8 = nullptr;

    // Batch run
    QPushButton *Command5 = nullptr;
    QPushButton *Command2 = nullptr;
    QTimer *Timer1 = nullptr;
    QProgressBar *runProgress = nullptr;

    // Options summary and status log
    ClickableLabel *Label7 = nullptr;
    QPlainTextEdit *txtListOptions = nullptr;
    QPlainTextEdit *txtStatusMsgs = nullptr;

    // Input files
    QLabel *Label2 = nullptr;
    FileListBox *File2 = nullptr;
    QPushButton *Command13 = nullptr;
    QPushButton *Command12 = nullptr;
    QPushButton *Command14 = nullptr;
    QPushButton *Command6 = nullptr;
    QPushButton *Command7 = nullptr;

    // Folders and prefix
    ClickableLabel *Label10 = nullptr;
    QLineEdit *Text2 = nullptr;
    ClickableLabel *Label11 = nullptr;
    QLineEdit *Text1 = nullptr;
    ClickableLabel *Label12 = nullptr;
    QLineEdit *txtCombineFolder = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtOutputPrefix = nullptr;
    QPushButton *Command1 = nullptr;

    // Menus
    QMenu *file_menu = nullptr;
    QAction *file_new = nullptr;
    QAction *file_input = nullptr;
    QAction *file_output = nullptr;
    QAction *file_combine = nullptr;
    QAction *file_exit = nullptr;
    QMenu *options = nullptr;
    QAction *options_align_combine = nullptr;
    QAction *options_processing = nullptr;
    QAction *options_processing_after_combine = nullptr;
    QAction *option_disable_combine = nullptr;
    QAction *options_disabled_cal = nullptr;
    QAction *options_disable_processing = nullptr;
    QAction *options_disabled_ac = nullptr;
    QAction *options_match_groups = nullptr;
    QAction *options_reset = nullptr;
    QMenu *tool_menu = nullptr;
    QAction *tool_convert_CCDSoft = nullptr;
    QAction *tool_make_map = nullptr;
    QAction *tool_calibration_library = nullptr;
    QAction *tool_frame_quality = nullptr;

    /// The narrowest the window gets, and the margin of the widened controls, in twips.
    static constexpr int kMinimumWidth = 9420;
    static constexpr int kWidenedControlsMargin = 5050;

signals:
    /// The window is asked to close (Exit, File > Exit, the close box). The program saves its
    /// settings here or defers the close with event->ignore(); unconnected, the close goes on.
    void closeRequested(QCloseEvent *event);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createTitle(QWidget &central);
    void createGroupColumn(QWidget &central);
    void createInputColumn(QWidget &central);
    void createMenus();
    void applyResizeRule();
    void recordLayout();

    /// A control's place at the narrowest width and the design height (twips), and the
    /// shares of the extra width and height by which it moves and grows.
    struct Anchor {
        QWidget *control;
        QRect base;
        double moveX, growX, moveY, growY;
    };

    Dialogs &dialogs_;
    std::vector<Anchor> layout_;
};
