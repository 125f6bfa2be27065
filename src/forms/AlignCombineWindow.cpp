#include "forms/AlignCombineWindow.h"

#include "toolkit/FormRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

using formrows::check;
using formrows::entry;
using formrows::option;

AlignCombineWindow::AlignCombineWindow(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAlignCombine"));
    setWindowTitle(QStringLiteral("Align and Combine Options"));
    setModal(true);

    auto *window = new QVBoxLayout(this);
    window->setSizeConstraint(QLayout::SetFixedSize);
    auto *frame = new QGroupBox(QStringLiteral("Align and Combine"), this);
    window->addWidget(frame);
    auto *grid = new QGridLayout(frame);

    auto *align = new QGroupBox(QStringLiteral("Align"), frame);
    auto *alignGrid = new QGridLayout(align);
    optComb_None = option(*alignGrid, 0, 0, "optComb_None", QStringLiteral("None"));
    optComb_Auto = option(*alignGrid, 1, 0, "optComb_Auto", QStringLiteral("Auto Cor."));
    optComb_Match = option(*alignGrid, 2, 0, "optComb_Match", QStringLiteral("Match stars"), true);
    grid->addWidget(align, 0, 0);

    auto *combine = new QGroupBox(QStringLiteral("Combine"), frame);
    auto *combineGrid = new QGridLayout(combine);
    Option1 = option(*combineGrid, 0, 0, "Option1", QStringLiteral("Sum"));
    Option2 = option(*combineGrid, 1, 0, "Option2", QStringLiteral("Avg."), true);
    Option3 = option(*combineGrid, 2, 0, "Option3", QStringLiteral("Median"));
    Option4 = option(*combineGrid, 3, 0, "Option4", QStringLiteral("Sigma clip"));
    grid->addWidget(combine, 0, 1);
    grid->addWidget(buildRejectionFrame(frame), 0, 2, 6, 1, Qt::AlignTop);

    chkAlignImages = check(*grid, 1, 0, "chkAlignImages", QStringLiteral("Combine input folder"), false, 2);
    chkAlignImages->setToolTip(QStringLiteral("Combine the selected file in the list of files at upper right. "
                                              "Normally only used when \"Disable calibration\" is checked."));
    chkAlignCombine = check(*grid, 2, 0, "chkAlignCombine", QStringLiteral("Combine output folder"), false, 2);
    chkAlignCombine->setToolTip(QStringLiteral("After calibration and processing options are complete, align and "
                                               "combine the calibrated images."));
    chkOpenAfterCombine = check(*grid, 3, 0, "chkOpenAfterCombine", QStringLiteral("Open after combine."), false, 2);
    chkOpenAfterCombine->setToolTip(QStringLiteral("After the combine is completed, open the image in MaxIm DL."));
    chkSaveFloat = check(*grid, 4, 0, "chkSaveFloat", QStringLiteral("Save stacks as 32-bit float"), false, 2);
    chkSaveFloat->setToolTip(QStringLiteral("Save the combined images as 32-bit floating point (BITPIX -32), keeping "
                                            "the fractions of an ADU that a stack of many frames measures. "
                                            "SmartStretch then does nothing to an averaged or clipped stack: no "
                                            "pixel of it is above 65,535 to stretch."));
    chkStretch = check(*grid, 5, 0, "chkStretch", QStringLiteral("SmartStretch active"), true, 2);
    chkStretch->setToolTip(QStringLiteral("Applies a 16-bit linear stretch if greatest pixel value > 65,535."));

    auto *stretch = new QWidget(frame);
    auto *stretchGrid = new QGridLayout(stretch);
    stretchGrid->setContentsMargins(0, 0, 0, 0);
    txtMinStretch = entry(*stretchGrid, 0, 0, "txtMinStretch", QStringLiteral("Min stretch"), QStringLiteral("15"));
    txtMaxStretch = entry(*stretchGrid, 1, 0, "txtMaxStretch", QStringLiteral("Max stretch"), QStringLiteral("98.22"));
    grid->addWidget(stretch, 6, 0, 1, 2);

    // Every control lies in the one frame, Done too.
    Command1 = namedControl<QPushButton>(frame, "Command1", QStringLiteral("Done"));
    Command1->setDefault(true);
    grid->addWidget(Command1, 6, 0, 1, 2, Qt::AlignRight);

    for (QCheckBox *box : {chkAlignImages, chkAlignCombine})
        connect(box, &QCheckBox::toggled, this, &AlignCombineWindow::enableCombineOptions);
}

void AlignCombineWindow::enableCombineOptions() {
    const bool combining = chkAlignImages->isChecked() || chkAlignCombine->isChecked();
    for (QWidget *control : std::initializer_list<QWidget *>{
             optComb_None, optComb_Auto, optComb_Match, Option1, Option2, Option3, Option4, cboRejectMethod,
             txtKappaLow, txtKappaHigh, cboNormalization, chkWeightNoise, chkRejectionMaps, chkOpenAfterCombine,
             chkSaveFloat})
        control->setEnabled(combining);
}

void AlignCombineWindow::reject() {
    Command1->click();
}
