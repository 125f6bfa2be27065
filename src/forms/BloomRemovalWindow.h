#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// The bloom removal options window: the method and the parameters of each plug-in.
/// Window name "frmBloomRemoval"; each control carries its name as objectName.
class BloomRemovalWindow : public QDialog {
    Q_OBJECT
public:
    explicit BloomRemovalWindow(QWidget *parent = nullptr);

    // Method
    QRadioButton *optBuiltIn = nullptr;
    QRadioButton *optStarizona = nullptr;

    // Starizona passes
    QCheckBox *chkEnable1 = nullptr;
    QLineEdit *txtSat1 = nullptr;
    QLineEdit *txtLen1 = nullptr;
    QLineEdit *txtWidth1 = nullptr;
    QCheckBox *chkEnable2 = nullptr;
    QLineEdit *txtSat2 = nullptr;
    QLineEdit *txtLen2 = nullptr;
    QLineEdit *txtWidth2 = nullptr;
    QCheckBox *chkEnable3 = nullptr;
    QLineEdit *txtSat3 = nullptr;
    QLineEdit *txtLen3 = nullptr;
    QLineEdit *txtWidth3 = nullptr;
    QCheckBox *chkEnable4 = nullptr;
    QLineEdit *txtSat4 = nullptr;
    QLineEdit *txtLen4 = nullptr;
    QLineEdit *txtWidth4 = nullptr;
    QCheckBox *chkSatLinked = nullptr;
    QCheckBox *chkAutoBloomRemoval = nullptr;

    // Quillon
    QLabel *lblVersion = nullptr;
    QLineEdit *txtBloomLimit = nullptr;
    QLineEdit *txtStarLimit = nullptr;
    QLineEdit *txtFillDistance = nullptr;
    QLineEdit *txtBloomIterations = nullptr;
    QLineEdit *txtNoiseFactor = nullptr;
    QCheckBox *chkFixTopBottom = nullptr;
    QCheckBox *chkFuzzy = nullptr;
    QCheckBox *chkAuto = nullptr;
    QCheckBox *chkRegistry = nullptr;
    QLineEdit *txtStarSize = nullptr;
    QLineEdit *txtBloomIncrement = nullptr;
    QLineEdit *txtStarAdjust = nullptr;
    QLineEdit *txtLeftAdjust = nullptr;
    QLineEdit *txtRightAdjust = nullptr;
    QCheckBox *chkRotate = nullptr;
    QCheckBox *chkNoStars = nullptr;
    QLineEdit *txtMinStarSize = nullptr;
    QLineEdit *txtStarFactor = nullptr;
    QPushButton *Command3 = nullptr;

    // Done
    QPushButton *Command1 = nullptr;

    /// The controls each method enables for itself and disables for the other.
    QList<QWidget *> quillonControls() const;
    QList<QWidget *> starizonaControls() const;
    /// The four passes' check boxes, in pass order.
    QList<QCheckBox *> passBoxes() const;

protected:
    /// Done is the only way out: Escape and close requests do nothing.
    void reject() override {}

private:
    QGroupBox *createMethod();
    QGroupBox *createQuillon();
    QGroupBox *createStarizona();
    /// The method rules and the linked saturation levels.
    void connectRules();
};
