/*
 * Wires the processing dialog's enable rules and value memories through signal connections whose
 * context is the dialog. Tick boxes drive their entries directly, while option buttons go through
 * onSelected so that a rule runs once per new selection. The sharpening rules treat the parameter
 * controls as five lists, built fresh from the member pointers on each call; choosing a method
 * disables all five before enabling its own. The rules also keep a separate cutoff for each FFT
 * type and restore the digital development defaults when Auto is pressed.
 */
#include "forms/ProcessingWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace {

void enableAll(const QList<QWidget *> &controls, bool enabled) {
    for (QWidget *control : controls)
        control->setEnabled(enabled);
}

// An option button's rule runs when it becomes selected; clearing it runs nothing.
void onSelected(QRadioButton *option, QObject *context, std::function<void()> rule) {
    // In an exclusive group, one change emits toggled twice: true for the new button and false for
    // the old one. Acting only on true runs just the new selection's rule, and the context object
    // ends the connection when it is destroyed.
    QObject::connect(option, &QRadioButton::toggled, context, [rule = std::move(rule)](bool selected) {
        if (selected)
            rule();
    });
}

} // namespace

QList<QWidget *> ProcessingWindow::ddpControls() const {
    return {optDDP_FFT, optDDP_Low, optDDP_LowMore, txtDDP_BG, txtDDP_Midlevel, txtDDP_Cutoff, cmdDDP_Auto};
}

QList<QWidget *> ProcessingWindow::kernelTypes() const {
    return {optKernel_High, optKernel_HighMore, optKernel_Low,    optKernel_LowMore,
            optKernel_avg,  optKernel_median,   optKernel_dilate, optKernel_erode};
}

QList<QWidget *> ProcessingWindow::kernelSizes() const {
    return {optKernel_3, optKernel_5, optKernel_7};
}

QList<QWidget *> ProcessingWindow::maskControls() const {
    return {optMask_FFT, optMask_Low, optMask_LowMore, txtMask_Cutoff, txtMask_Weight, chkMask_Geometric};
}

QList<QWidget *> ProcessingWindow::fftControls() const {
    return {optFFT_High, optFFT_Low, txtFFT_Cutoff, txtFFT_Weight};
}

void ProcessingWindow::enableKernelSizes(bool enabled) {
    enableAll(kernelSizes(), enabled);
}

void ProcessingWindow::connectRules() {
    // These are set once here because toggled fires only on a change; after that, each threshold
    // follows its tick box.
    txtKernel_thresholdDead->setEnabled(chkKernel_Dead->isChecked());
    txtKernel_thresholdHot->setEnabled(chkKernel_Hot->isChecked());
    connect(chkKernel_Dead, &QCheckBox::toggled, txtKernel_thresholdDead, &QWidget::setEnabled);
    connect(chkKernel_Hot, &QCheckBox::toggled, txtKernel_thresholdHot, &QWidget::setEnabled);

    // For example, ticking Resize with Double size selected enables the two choices but leaves
    // width and height disabled, and unticking Resize disables all four.
    connect(chkMisc_Resize, &QCheckBox::toggled, this, [this](bool ticked) {
        optMisc_Double->setEnabled(ticked);
        optMisc_Resize->setEnabled(ticked);
        const bool sizesEditable = ticked && optMisc_Resize->isChecked();
        txtMisc_Width->setEnabled(sizesEditable);
        txtMisc_Height->setEnabled(sizesEditable);
    });
    // Selecting a resize choice sets the size entries whether or not "Resize" is ticked.
    onSelected(optMisc_Double, this, [this] { enableAll({txtMisc_Width, txtMisc_Height}, false); });
    onSelected(optMisc_Resize, this, [this] { enableAll({txtMisc_Width, txtMisc_Height}, true); });

    connectSharpeningRules();
    connectColourRules();

    // Each FFT type remembers its own cutoff.
    onSelected(optFFT_High, this, [this] { txtFFT_Cutoff->setText(FFT_High); });
    onSelected(optFFT_Low, this, [this] { txtFFT_Cutoff->setText(FFT_Low); });
    // The text is stored under whichever type is selected. Typing 40 with High Pass selected sets
    // FFT_High to 40, so selecting Low Pass and then High Pass again brings 40 back.
    connect(txtFFT_Cutoff, &QLineEdit::textChanged, this, [this](const QString &cutoff) {
        (optFFT_High->isChecked() ? FFT_High : FFT_Low) = cutoff;
    });

    // This restores the same starting texts that createDigitalDevelopment gives these entries.
    connect(cmdDDP_Auto, &QPushButton::clicked, this, [this] {
        txtDDP_BG->setText(QStringLiteral("auto"));
        txtDDP_Midlevel->setText(QStringLiteral("auto"));
        txtDDP_Cutoff->setText(QStringLiteral("5"));
    });
}

void ProcessingWindow::connectSharpeningRules() {
    // Choosing a method enables its own group and disables the other three.
    const auto chooseMethod = [this](const QList<QWidget *> &ownControls) {
        // Kernel sizes are cleared as a list of their own because the kernel types list does not
        // include them.
        for (const QList<QWidget *> &group : {ddpControls(), kernelTypes(), kernelSizes(), maskControls(), fftControls()})
            enableAll(group, false);
        enableAll(ownControls, true);
    };
    // None passes an empty list, which leaves every parameter control of all four methods
    // disabled.
    onSelected(optSharp_None, this, [chooseMethod] { chooseMethod({}); });
    onSelected(optSharp_DDP, this, [this, chooseMethod] { chooseMethod(ddpControls()); });
    onSelected(optSharp_Mask, this, [this, chooseMethod] { chooseMethod(maskControls()); });
    onSelected(optSharp_FFT, this, [this, chooseMethod] { chooseMethod(fftControls()); });
    onSelected(optSharp_Kernel, this, [this, chooseMethod] {
        chooseMethod(kernelTypes());
        // Sizes apply only to average, median, dilation and erosion. Choosing Kernel Filters with
        // Median selected enables the sizes, while choosing it with High Pass leaves them
        // disabled.
        enableKernelSizes(optKernel_avg->isChecked() || optKernel_median->isChecked() ||
                          optKernel_dilate->isChecked() || optKernel_erode->isChecked());
    });

    // The filter rules run even while their group is disabled (the settings load selects
    // stored types at any time); the window then shows what they last set.
    for (QRadioButton *sized : {optKernel_avg, optKernel_median, optKernel_dilate, optKernel_erode})
        onSelected(sized, this, [this] { enableKernelSizes(true); });
    for (QRadioButton *fixed : {optKernel_High, optKernel_HighMore, optKernel_Low, optKernel_LowMore})
        onSelected(fixed, this, [this] { enableKernelSizes(false); });
    // A mask made by FFT low pass takes a cutoff, while the two kernel low-pass masks have no
    // cutoff to set.
    onSelected(optMask_FFT, this, [this] { txtMask_Cutoff->setEnabled(true); });
    for (QRadioButton *kernelLowPass : {optMask_Low, optMask_LowMore})
        onSelected(kernelLowPass, this, [this] { txtMask_Cutoff->setEnabled(false); });
}
