#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QGroupBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// The processing options window.
/// Window name "frmProcess"; each control carries its name as objectName.
class ProcessingWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProcessingWindow(QWidget *parent = nullptr);

    // Background cleanup
    QRadioButton *optBG_None = nullptr;
    QRadioButton *optBG_Gradient = nullptr;
    QRadioButton *optBG_Flatten = nullptr;

    // Miscellaneous options
    QCheckBox *chkMisc_Flip = nullptr;
    QCheckBox *chkMisc_Mirror = nullptr;
    QCheckBox *chkMisc_Resize = nullptr;
    QRadioButton *optMisc_Double = nullptr;
    QRadioButton *optMisc_Resize = nullptr;
    QLineEdit *txtMisc_Width = nullptr;
    QLineEdit *txtMisc_Height = nullptr;
    QCheckBox *chkRemoveBlooming = nullptr;
    QPushButton *Command2 = nullptr;
    QCheckBox *chkScrub = nullptr;

    // Colour: raw frames of one-shot-colour cameras
    QCheckBox *chkDebayer = nullptr;
    QComboBox *cboDebayerMethod = nullptr;
    QComboBox *cboBayerPattern = nullptr;

    // Repair map, dead and hot pixels
    QComboBox *Combo1 = nullptr;
    QCheckBox *chkKernel_Dead = nullptr;
    QLineEdit *txtKernel_thresholdDead = nullptr;
    QCheckBox *chkKernel_Hot = nullptr;
    QLineEdit *txtKernel_thresholdHot = nullptr;
    QPushButton *Command1 = nullptr;

    // Sharpening
    QRadioButton *optSharp_None = nullptr;
    QRadioButton *optSharp_DDP = nullptr;
    QRadioButton *optSharp_Kernel = nullptr;
    QRadioButton *optSharp_Mask = nullptr;
    QRadioButton *optSharp_FFT = nullptr;

    // Digital development
    QRadioButton *optDDP_FFT = nullptr;
    QRadioButton *optDDP_Low = nullptr;
    QRadioButton *optDDP_LowMore = nullptr;
    QLineEdit *txtDDP_BG = nullptr;
    QLineEdit *txtDDP_Midlevel = nullptr;
    QLineEdit *txtDDP_Cutoff = nullptr;
    QPushButton *cmdDDP_Auto = nullptr;

    // Kernel filters
    QRadioButton *optKernel_High = nullptr;
    QRadioButton *optKernel_HighMore = nullptr;
    QRadioButton *optKernel_Low = nullptr;
    QRadioButton *optKernel_LowMore = nullptr;
    QRadioButton *optKernel_avg = nullptr;
    QRadioButton *optKernel_median = nullptr;
    QRadioButton *optKernel_dilate = nullptr;
    QRadioButton *optKernel_erode = nullptr;
    QRadioButton *optKernel_3 = nullptr;
    QRadioButton *optKernel_5 = nullptr;
    QRadioButton *optKernel_7 = nullptr;

    // Unsharp mask
    QRadioButton *optMask_FFT = nullptr;
    QRadioButton *optMask_Low = nullptr;
    QRadioButton *optMask_LowMore = nullptr;
    QLineEdit *txtMask_Cutoff = nullptr;
    QLineEdit *txtMask_Weight = nullptr;
    QCheckBox *chkMask_Geometric = nullptr;

    // FFT filters
    QRadioButton *optFFT_High = nullptr;
    QRadioButton *optFFT_Low = nullptr;
    QLineEdit *txtFFT_Cutoff = nullptr;
    QLineEdit *txtFFT_Weight = nullptr;

    // The cutoff last used with the FFT high-pass and low-pass types. Not stored: every
    // start begins with 50 and 5.
    QString FFT_High = QStringLiteral("50");
    QString FFT_Low = QStringLiteral("5");

protected:
    /// Done is the only way out: Escape and close requests do nothing.
    void reject() override {}

private:
    QGroupBox *createBackground();
    QGroupBox *createMiscellaneous();
    QGroupBox *createColour();
    QWidget *createRepairAndPixels();
    QGroupBox *createSharpening();
    QGroupBox *createDigitalDevelopment(QWidget &parent);
    QGroupBox *createKernelFilters(QWidget &parent);
    QGroupBox *createUnsharpMask(QWidget &parent);
    QGroupBox *createFftFilters(QWidget &parent);

    // The control rules (ProcessingWindowRules.cpp). Each runs when its control changes,
    // whether the user or the settings load changes it; an option button's rule runs when
    // it becomes selected.
    void connectRules();
    void connectSharpeningRules();
    void connectColourRules();
    void enableKernelSizes(bool enabled);
    QList<QWidget *> ddpControls() const;
    QList<QWidget *> kernelTypes() const;
    QList<QWidget *> kernelSizes() const;
    QList<QWidget *> maskControls() const;
    QList<QWidget *> fftControls() const;
};
