#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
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
    QRadioButton *Option4 = nullptr; // "Sigma clip": the rejection stack below

    // Rejection, for "Sigma clip"
    QComboBox *cboRejectMethod = nullptr;  // "Sigma", "Winsorized", "Linear fit", "GESD"
    QLineEdit *txtKappaLow = nullptr;      // for GESD: the largest fraction of outliers
    QLineEdit *txtKappaHigh = nullptr;     // for GESD: the significance
    QComboBox *cboNormalization = nullptr; // "None", "Additive", "Multiplicative", "Additive + scale"
    QCheckBox *chkWeightNoise = nullptr;
    QCheckBox *chkRejectionMaps = nullptr;

    // What to combine
    QCheckBox *chkAlignImages = nullptr;
    QCheckBox *chkAlignCombine = nullptr;
    QCheckBox *chkOpenAfterCombine = nullptr;
    QCheckBox *chkSaveFloat = nullptr; // combined images as BITPIX -32

    // Frame selection: rules that leave frames out of a combine, and the frames' weights
    QGroupBox *fraSelection = nullptr;
    QCheckBox *chkSelFwhm = nullptr;       // FWHM above txtSelFwhm x the night's median
    QLineEdit *txtSelFwhm = nullptr;
    QCheckBox *chkSelRound = nullptr;      // roundness below txtSelRound
    QLineEdit *txtSelRound = nullptr;
    QCheckBox *chkSelStars = nullptr;      // stars below txtSelStars % of the best frame's
    QLineEdit *txtSelStars = nullptr;
    QCheckBox *chkSelBackground = nullptr; // background above the night's median by txtSelBackground sigmas
    QLineEdit *txtSelBackground = nullptr;
    QCheckBox *chkKeepBest = nullptr;      // keep the best txtKeepBest %
    QLineEdit *txtKeepBest = nullptr;
    QComboBox *cboWeight = nullptr;        // "None", "Noise", "FWHM", "Stars"

    // SmartStretch
    QCheckBox *chkStretch = nullptr;
    QLineEdit *txtMinStretch = nullptr;
    QLineEdit *txtMaxStretch = nullptr;

    // Done
    QPushButton *Command1 = nullptr;

    /// The align and combine choices, "Open after combine." and the frame selection are
    /// enabled exactly when a combine box is ticked; the stretch controls always are. Within
    /// the selection each bound is enabled with its rule's box, and the weights unless the
    /// combine is a median, which weighs every frame alike. Runs when a box or method changes.
    void enableCombineOptions();

private:
    /// The rejection controls in their own frame, beside the combine methods.
    QGroupBox *buildRejectionFrame(QWidget *parent);
    /// A change between GESD and the kappa methods brings the entries, which would mean
    /// nothing to the new method (a kappa of 3 as a fraction of outliers), to its usual values.
    void suitEntriesToMethod();
    bool entriesForGesd_ = false;

protected:
    /// The close box and Escape act as Done, so the window never leaves the stages reading
    /// values the user did not accept.
    void reject() override;
};
