#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// The align and combine options window.
/// Window name "frmAlignCombine"; each control carries its name as objectName.
class AlignCombineWindow : public QDialog {
    Q_OBJECT
public:
    explicit AlignCombineWindow(QWidget *parent = nullptr);

    // Align
    QRadioButton *optComb_None = nullptr;
    QRadioButton *optComb_Auto = nullptr;
    QRadioButton *optComb_Match = nullptr;

    // Combine
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QRadioButton *Option3 = nullptr;

    // What to combine
    QCheckBox *chkAlignImages = nullptr;
    QCheckBox *chkAlignCombine = nullptr;
    QCheckBox *chkOpenAfterCombine = nullptr;

    // SmartStretch
    QCheckBox *chkStretch = nullptr;
    QLineEdit *txtMinStretch = nullptr;
    QLineEdit *txtMaxStretch = nullptr;

    // Done
    QPushButton *Command1 = nullptr;

    /// The align and combine choices and "Open after combine." are enabled exactly when a
    /// combine box is ticked; the stretch controls always are. Runs when either box changes.
    void enableCombineOptions();

protected:
    /// The close box and Escape act as Done, so the window never leaves the stages reading
    /// values the user did not accept.
    void reject() override;
};
