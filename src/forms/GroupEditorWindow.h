#pragma once

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QPoint;

/// The group editor: name fields, scaling choices and the three frame lists of the loaded group.
/// Window name "frmDetails"; each control carries its name as objectName.
class GroupEditorWindow : public QDialog {
    Q_OBJECT
public:
    explicit GroupEditorWindow(QWidget *parent = nullptr);

    // Headings
    QLabel *Label6 = nullptr;
    QLabel *Label5 = nullptr;
    QFrame *Line1 = nullptr;

    // Name fields
    QLabel *Label1 = nullptr;
    QLineEdit *Text5 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Text1 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *Combo1 = nullptr;
    QLabel *lblPattern = nullptr; // the Bayer pattern of a colour group's frames
    QLabel *Label4 = nullptr;
    QLineEdit *Text2 = nullptr;

    // Scaling
    QGroupBox *Frame1 = nullptr;
    QRadioButton *optScale_None = nullptr;
    QRadioButton *optScale_Duration = nullptr;
    QRadioButton *optScale_DurationTemp = nullptr;
    QRadioButton *optScale_Manual = nullptr;
    QCheckBox *chkScale_flats = nullptr;
    QLineEdit *txtScale_manual = nullptr;

    // Options and masters
    QLabel *Label7 = nullptr;
    QCheckBox *chkMedian = nullptr;
    QCheckBox *chkSetCalOnSave = nullptr;
    QLabel *lblMasters = nullptr;

    // Save, cancel, clearing
    QPushButton *Command16 = nullptr;
    QPushButton *Command17 = nullptr;
    QPushButton *Command7 = nullptr;
    QPushButton *Command5 = nullptr;

    // Bias frames
    QCheckBox *chkCreateBias = nullptr;
    QListWidget *List1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command12 = nullptr;
    QPushButton *Command8 = nullptr;

    // Dark frames
    QCheckBox *chkCreateDark = nullptr;
    QListWidget *List2 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command13 = nullptr;
    QPushButton *Command9 = nullptr;

    // Flat frames
    QCheckBox *chkCreateFlat = nullptr;
    QListWidget *List3 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command14 = nullptr;
    QPushButton *Command10 = nullptr;

    // Notice during long work
    QGroupBox *frmStatus = nullptr;
    QLabel *lblTitle = nullptr;
    QFrame *Line2 = nullptr;
    QLabel *lblMsg = nullptr;

    // Pop-up menu of the frame lists
    QMenu *top_level = nullptr;
    QAction *popup_header_info = nullptr;
    QAction *popup_open = nullptr;

signals:
    /// The mouse went down on Add Bias, Add Dark or Add Flat with Shift alone held: the next
    /// Add dialog starts in the input folder.
    void shiftPressedOnAddButton();
    /// The left button was released over a frame list (with or without entries); the program
    /// opens the list's pop-up menu there.
    void listReleased(QListWidget *list, QPoint globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    /// Escape and a close request act as Cancel, the window's only other way out.
    void reject() override;

private:
    void createHeadings();
    void createNameFields();
    void createScaling();
    void createOptionsAndButtons();
    void createFrameLists();
    void createStatusNotice();
    void createPopupMenu();
    void applyResizeRule();
};
