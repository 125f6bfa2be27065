/*
 * Builds the processing options dialog. It is a fixed-size window with a note above two columns:
 * the background, miscellaneous, colour and repair groups are stacked on the left, and the
 * sharpening group stands on the right. Each create method builds one group on its own grid
 * through the formrows helpers and stores every control in a public member, so other code can
 * reach the controls by name. Only after every group exists does connectRules wire the enable
 * rules. Because the rules do not run at construction, the create methods set each starting
 * enabled state by hand.
 */
#include "forms/ProcessingWindow.h"

#include "toolkit/FormRows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using formrows::check;
using formrows::entry;
using formrows::option;

ProcessingWindow::ProcessingWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmProcess"));
    setWindowTitle(QStringLiteral("Processing Options"));
    setModal(true);

    auto *window = new QVBoxLayout(this);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it, and it
    // refits itself whenever its contents change size.
    window->setSizeConstraint(QLayout::SetFixedSize);
    window->addWidget(new QLabel(
        QStringLiteral("These are all standard MaxIm DL operations. See the MaxIm DL help files for information."), this));
    auto *columns = new QHBoxLayout;
    window->addLayout(columns);

    auto *left = new QVBoxLayout;
    left->addWidget(createBackground());
    left->addWidget(createMiscellaneous());
    left->addWidget(createColour());
    left->addWidget(createRepairAndPixels());
    // The stretch takes up any spare height, so the left-hand groups stay packed at the top when
    // the sharpening column is taller.
    left->addStretch();
    columns->addLayout(left);
    columns->addWidget(createSharpening());
    // This must run last, because the rules dereference controls from every group, and each of
    // those pointers is null until its create method has run.
    connectRules();
}

QGroupBox *ProcessingWindow::createBackground() {
    auto *box = new QGroupBox(QStringLiteral("Background cleanup"), this);
    auto *grid = new QGridLayout(box);
    optBG_None = option(*grid, 0, 0, "optBG_None", QStringLiteral("None"), true);
    optBG_Gradient = option(*grid, 1, 0, "optBG_Gradient", QStringLiteral("Remove Gradient"));
    optBG_Flatten = option(*grid, 2, 0, "optBG_Flatten", QStringLiteral("Flatten Background"));
    return box;
}

QGroupBox *ProcessingWindow::createMiscellaneous() {
    auto *box = new QGroupBox(QStringLiteral("Miscellaneous Options"), this);
    auto *grid = new QGridLayout(box);
    chkMisc_Flip = check(*grid, 0, 0, "chkMisc_Flip", QStringLiteral("Flip (top to bottom)"), false, 2);
    chkMisc_Mirror = check(*grid, 1, 0, "chkMisc_Mirror", QStringLiteral("Mirror (left to right)"), false, 2);
    chkMisc_Resize = check(*grid, 2, 0, "chkMisc_Resize", QStringLiteral("Resize"), false, 2);
    optMisc_Double = option(*grid, 3, 0, "optMisc_Double", QStringLiteral("Double size images"), true);
    optMisc_Resize = option(*grid, 4, 0, "optMisc_Resize", QStringLiteral("Resize by the numbers"));
    txtMisc_Width = entry(*grid, 5, 0, "txtMisc_Width", QStringLiteral("Width:"), QStringLiteral("765"));
    txtMisc_Height = entry(*grid, 6, 0, "txtMisc_Height", QStringLiteral("Height"), QStringLiteral("510"));
    // The Resize rule runs only when Resize is toggled, not at start. So the two resize choices
    // and the size entries start disabled here and wait for Resize to be ticked.
    for (QWidget *resizeControl : {static_cast<QWidget *>(optMisc_Double), static_cast<QWidget *>(optMisc_Resize),
                                   static_cast<QWidget *>(txtMisc_Width), static_cast<QWidget *>(txtMisc_Height)})
        resizeControl->setEnabled(false);
    chkRemoveBlooming = check(*grid, 7, 0, "chkRemoveBlooming", QStringLiteral("Remove blooimg (if available)"), false, 2);
    Command2 = namedControl<QPushButton>(box, "Command2", QStringLiteral("Set Bloom Removal Options"));
    // Without auto-default, focusing this button does not let it take the Enter key, which stays
    // with Done.
    Command2->setAutoDefault(false);
    grid->addWidget(Command2, 8, 0, 1, 2);
    chkScrub = check(*grid, 9, 0, "chkScrub", QStringLiteral("Scrub bias/dark frames"), false, 2);
    return box;
}

QWidget *ProcessingWindow::createRepairAndPixels() {
    auto *area = new QWidget(this);
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Apply repair map:"), area), 0, 0);
    // Start-up fills the map list.
    Combo1 = namedControl<QComboBox>(area, "Combo1");
    // The list is editable so that a map name can be typed, while NoInsert keeps typed text out of
    // the list's own items.
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(Combo1, 0, 1);
    chkKernel_Dead = check(*grid, 1, 0, "chkKernel_Dead", QStringLiteral("Remove dead pixels"));
    txtKernel_thresholdDead = namedControl<QLineEdit>(area, "txtKernel_thresholdDead", QStringLiteral("80"));
    // Both thresholds start disabled here, and connectRules then sets each one from its tick box.
    txtKernel_thresholdDead->setEnabled(false);
    grid->addWidget(txtKernel_thresholdDead, 1, 1);
    chkKernel_Hot = check(*grid, 2, 0, "chkKernel_Hot", QStringLiteral("Remove hot pixels"));
    txtKernel_thresholdHot = namedControl<QLineEdit>(area, "txtKernel_thresholdHot", QStringLiteral("20"));
    txtKernel_thresholdHot->setEnabled(false);
    grid->addWidget(txtKernel_thresholdHot, 2, 1);
    Command1 = namedControl<QPushButton>(area, "Command1", QStringLiteral("Done"));
    // As the dialog's default button, Done is pressed by Enter; the other push buttons turn
    // auto-default off so they never take Enter from it.
    Command1->setDefault(true);
    grid->addWidget(Command1, 3, 1);
    return area;
}

// The closing loop uses findChildren, which searches recursively, so it reaches the controls
// inside the nested Kernel Size box as well. It skips group boxes, which keeps the Kernel Size box
// itself enabled: a disabled box would grey its size buttons whatever enableKernelSizes sets on
// them. It skips labels too, so captions keep their state.
QGroupBox *ProcessingWindow::createSharpening() {
    auto *box = new QGroupBox(QStringLiteral("Sharpening"), this);
    auto *grid = new QGridLayout(box);
    optSharp_None = option(*grid, 0, 0, "optSharp_None", QStringLiteral("None"), true);
    optSharp_DDP = option(*grid, 1, 0, "optSharp_DDP", QStringLiteral("Digital Development"));
    optSharp_Kernel = option(*grid, 2, 0, "optSharp_Kernel", QStringLiteral("Kernel Filters"));
    optSharp_Mask = option(*grid, 3, 0, "optSharp_Mask", QStringLiteral("Unsharp Mask"));
    optSharp_FFT = option(*grid, 4, 0, "optSharp_FFT", QStringLiteral("FFT Filters"));
    // Digital Development sits beside the five method choices and spans their five rows, while the
    // other three parameter groups fill full-width rows below.
    grid->addWidget(createDigitalDevelopment(*box), 0, 1, 5, 1);
    grid->addWidget(createKernelFilters(*box), 5, 0, 1, 2);
    grid->addWidget(createUnsharpMask(*box), 6, 0, 1, 2);
    grid->addWidget(createFftFilters(*box), 7, 0, 1, 2);

    // The method's parameters stay locked until a method is chosen.
    for (QGroupBox *method : box->findChildren<QGroupBox *>())
        for (QWidget *control : method->findChildren<QWidget *>())
            if (!qobject_cast<QLabel *>(control) && !qobject_cast<QGroupBox *>(control))
                control->setEnabled(false);
    return box;
}

QGroupBox *ProcessingWindow::createDigitalDevelopment(QWidget &parent) {
    auto *box = new QGroupBox(QStringLiteral("Digital Development"), &parent);
    auto *grid = new QGridLayout(box);
    optDDP_FFT = option(*grid, 0, 0, "optDDP_FFT", QStringLiteral("FFT Low Pass"));
    optDDP_Low = option(*grid, 1, 0, "optDDP_Low", QStringLiteral("Kernel Low Pass"), true);
    optDDP_LowMore = option(*grid, 2, 0, "optDDP_LowMore", QStringLiteral("Kernel Low Pass More"));
    // These starting texts are the same ones the Auto button restores in connectRules.
    txtDDP_BG = entry(*grid, 0, 1, "txtDDP_BG", QStringLiteral("Background"), QStringLiteral("auto"));
    txtDDP_Midlevel = entry(*grid, 1, 1, "txtDDP_Midlevel", QStringLiteral("Mid Level"), QStringLiteral("auto"));
    txtDDP_Cutoff = entry(*grid, 2, 1, "txtDDP_Cutoff", QStringLiteral("Cutoff %"), QStringLiteral("5"));
    cmdDDP_Auto = namedControl<QPushButton>(box, "cmdDDP_Auto", QStringLiteral("Auto"));
    cmdDDP_Auto->setAutoDefault(false);
    grid->addWidget(cmdDDP_Auto, 3, 2);
    return box;
}

// The eight types sit in two columns, and the Kernel Size box fills a third column spanning all
// four rows.
QGroupBox *ProcessingWindow::createKernelFilters(QWidget &parent) {
    auto *box = new QGroupBox(QStringLiteral("Kernel Filters"), &parent);
    auto *grid = new QGridLayout(box);
    optKernel_High = option(*grid, 0, 0, "optKernel_High", QStringLiteral("High Pass"), true);
    optKernel_HighMore = option(*grid, 1, 0, "optKernel_HighMore", QStringLiteral("High Pass More"));
    optKernel_Low = option(*grid, 2, 0, "optKernel_Low", QStringLiteral("Low Pass"));
    optKernel_LowMore = option(*grid, 3, 0, "optKernel_LowMore", QStringLiteral("Low Pass More"));
    optKernel_avg = option(*grid, 0, 1, "optKernel_avg", QStringLiteral("Average"));
    optKernel_median = option(*grid, 1, 1, "optKernel_median", QStringLiteral("Median"));
    optKernel_dilate = option(*grid, 2, 1, "optKernel_dilate", QStringLiteral("Dilation"));
    optKernel_erode = option(*grid, 3, 1, "optKernel_erode", QStringLiteral("Erosion"));

    // No size is selected by the window itself; the settings store selects one.
    auto *sizes = new QGroupBox(QStringLiteral("Kernel Size"), box);
    auto *sizeGrid = new QGridLayout(sizes);
    optKernel_3 = option(*sizeGrid, 0, 0, "optKernel_3", QStringLiteral("3 x 3"));
    optKernel_5 = option(*sizeGrid, 1, 0, "optKernel_5", QStringLiteral("5 x 5"));
    optKernel_7 = option(*sizeGrid, 2, 0, "optKernel_7", QStringLiteral("7 x 7"));
    grid->addWidget(sizes, 0, 2, 4, 1);
    return box;
}

QGroupBox *ProcessingWindow::createUnsharpMask(QWidget &parent) {
    auto *box = new QGroupBox(QStringLiteral("Unsharp Mask"), &parent);
    auto *grid = new QGridLayout(box);
    optMask_FFT = option(*grid, 0, 0, "optMask_FFT", QStringLiteral("FFT Low Pass"));
    optMask_Low = option(*grid, 1, 0, "optMask_Low", QStringLiteral("Kernel Low Pass"), true);
    optMask_LowMore = option(*grid, 2, 0, "optMask_LowMore", QStringLiteral("Kernel Low Pass More"));
    txtMask_Cutoff = entry(*grid, 0, 1, "txtMask_Cutoff", QStringLiteral("Cutoff %"), QStringLiteral("5"));
    txtMask_Weight = entry(*grid, 1, 1, "txtMask_Weight", QStringLiteral("Weight:"), QStringLiteral("50"));
    chkMask_Geometric = check(*grid, 2, 1, "chkMask_Geometric", QStringLiteral("Use Geometric Mean Mask"), false, 2);
    return box;
}

QGroupBox *ProcessingWindow::createFftFilters(QWidget &parent) {
    auto *box = new QGroupBox(QStringLiteral("FFT Filters"), &parent);
    auto *grid = new QGridLayout(box);
    optFFT_High = option(*grid, 0, 0, "optFFT_High", QStringLiteral("High Pass"), true);
    optFFT_Low = option(*grid, 1, 0, "optFFT_Low", QStringLiteral("Low Pass"));
    // The cutoff starts at 50, the same value FFT_High starts with, and the FFT type rules then
    // swap in each type's remembered cutoff.
    txtFFT_Cutoff = entry(*grid, 0, 1, "txtFFT_Cutoff", QStringLiteral("Cutoff %"), QStringLiteral("50"));
    txtFFT_Weight = entry(*grid, 1, 1, "txtFFT_Weight", QStringLiteral("Weight:"), QStringLiteral("30"));
    return box;
}
