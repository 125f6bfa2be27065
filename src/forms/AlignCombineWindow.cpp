/*
 * Builds the modal align-and-combine options dialog, with every control inside one group box laid
 * out on a grid. The align group sits in column 0 and the combine group in column 1, with the
 * rejection group beside them in column 2. Below them come the folder and saving check boxes, the
 * stretch limits, the frame-selection rules with weighting, and Done. enableCombineOptions keeps
 * the controls in step with one another, and it re-runs whenever a folder box, a selection rule's
 * box or Median is toggled. Escape and the close button are routed to Done.
 */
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
    // The dialog takes its layout's size hint and cannot be resized by hand.
    window->setSizeConstraint(QLayout::SetFixedSize);
    auto *frame = new QGroupBox(QStringLiteral("Align and Combine"), this);
    window->addWidget(frame);
    auto *grid = new QGridLayout(frame);

    auto *align = new QGroupBox(QStringLiteral("Align"), frame);
    auto *alignGrid = new QGridLayout(align);
    optComb_None = option(*alignGrid, 0, 0, "optComb_None", QStringLiteral("None"));
    optComb_Auto = option(*alignGrid, 1, 0, "optComb_Auto", QStringLiteral("Auto Cor."));
    // Match stars is the checked default among the exclusive align choices; Avg. is the default
    // among the combine choices.
    optComb_Match = option(*alignGrid, 2, 0, "optComb_Match", QStringLiteral("Match stars"), true);
    grid->addWidget(align, 0, 0);

    auto *combine = new QGroupBox(QStringLiteral("Combine"), frame);
    auto *combineGrid = new QGridLayout(combine);
    Option1 = option(*combineGrid, 0, 0, "Option1", QStringLiteral("Sum"));
    Option2 = option(*combineGrid, 1, 0, "Option2", QStringLiteral("Avg."), true);
    Option3 = option(*combineGrid, 2, 0, "Option3", QStringLiteral("Median"));
    Option4 = option(*combineGrid, 3, 0, "Option4", QStringLiteral("Sigma clip"));
    grid->addWidget(combine, 0, 1);
    // Spans grid rows 0 to 5 of column 2, top-aligned, so the group stands beside the align and
    // combine groups and the check-box rows 1 to 5.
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
    // The stretch limits share a margin-free grid in row 6 across columns 0 and 1, so they line up
    // with the rows above.
    txtMinStretch = entry(*stretchGrid, 0, 0, "txtMinStretch", QStringLiteral("Min stretch"), QStringLiteral("15"));
    txtMaxStretch = entry(*stretchGrid, 1, 0, "txtMaxStretch", QStringLiteral("Max stretch"), QStringLiteral("98.22"));
    grid->addWidget(stretch, 6, 0, 1, 2);

    // Kept as a member so enableCombineOptions can enable or disable the whole selection group at
    // once.
    fraSelection = namedControl<QGroupBox>(frame, "fraSelection", QStringLiteral("Frame selection"));
    auto *selection = new QGridLayout(fraSelection);
    // Adds one rule row: a check box in column 0, an entry capped at 50 pixels in column 1, and a
    // unit label in column 2. The new box and entry are written back through the references into
    // the member pointers.
    const auto rule = [selection](int row, const char *check, const QString &caption, const char *entryName,
                                  const QString &value, const QString &unit, QCheckBox *&box, QLineEdit *&bound) {
        box = formrows::check(*selection, row, 0, check, caption);
        bound = namedControl<QLineEdit>(selection->parentWidget(), entryName, value);
        bound->setMaximumWidth(50);
        selection->addWidget(bound, row, 1);
        selection->addWidget(new QLabel(unit, selection->parentWidget()), row, 2);
    };
    rule(0, "chkSelFwhm", QStringLiteral("FWHM above"), "txtSelFwhm", QStringLiteral("1.5"),
         QStringLiteral("x the median"), chkSelFwhm, txtSelFwhm);
    // An empty unit leaves column 2 of this row blank, since roundness is a plain ratio.
    rule(1, "chkSelRound", QStringLiteral("Roundness below"), "txtSelRound", QStringLiteral("0.6"), QString(),
         chkSelRound, txtSelRound);
    rule(2, "chkSelStars", QStringLiteral("Stars below"), "txtSelStars", QStringLiteral("50"),
         QStringLiteral("% of the best"), chkSelStars, txtSelStars);
    rule(3, "chkSelBackground", QStringLiteral("Background above"), "txtSelBackground", QStringLiteral("3"),
         QStringLiteral("sigmas"), chkSelBackground, txtSelBackground);
    rule(4, "chkKeepBest", QStringLiteral("Keep best"), "txtKeepBest", QStringLiteral("80"), QStringLiteral("%"),
         chkKeepBest, txtKeepBest);
    chkSelFwhm->setToolTip(QStringLiteral("Leave out frames whose median star FWHM is above this many times the "
                                          "night's median."));
    chkSelRound->setToolTip(QStringLiteral("Leave out frames whose stars are trailed: median minor over major axis "
                                           "below this."));
    chkSelStars->setToolTip(QStringLiteral("Leave out frames with fewer stars than this share of the best frame's "
                                           "(cloud, haze)."));
    chkSelBackground->setToolTip(QStringLiteral("Leave out frames whose sky is brighter than the night's median by "
                                                "more than this many sigmas (moon, dawn)."));
    chkKeepBest->setToolTip(QStringLiteral("Keep only this share of the frames, best first by FWHM over the share "
                                           "of the best frame's stars."));
    selection->addWidget(new QLabel(QStringLiteral("Weight frames by"), fraSelection), 5, 0);
    // Sits in row 5 across columns 1 and 2 of the selection grid.
    cboWeight = namedControl<QComboBox>(fraSelection, "cboWeight");
    cboWeight->addItems({QStringLiteral("None"), QStringLiteral("Noise"), QStringLiteral("FWHM"), QStringLiteral("Stars")});
    cboWeight->setToolTip(QStringLiteral("How much each frame counts in a sum or an average: alike, by 1 / noise "
                                         "squared, by 1 / FWHM squared, or by its star count."));
    selection->addWidget(cboWeight, 5, 1, 1, 2);
    grid->addWidget(fraSelection, 7, 0, 1, 3);

    // Every control lies in the one frame, Done too.
    Command1 = namedControl<QPushButton>(frame, "Command1", QStringLiteral("Done"));
    // Enter presses Done.
    Command1->setDefault(true);
    grid->addWidget(Command1, 8, 0, 1, 3, Qt::AlignRight);

    // toggled fires on both checking and unchecking. Median (Option3) therefore re-runs the check
    // when it is left for another method, which re-enables weighting.
    for (QAbstractButton *box : std::initializer_list<QAbstractButton *>{
             chkAlignImages, chkAlignCombine, chkSelFwhm, chkSelRound, chkSelStars, chkSelBackground, chkKeepBest,
             Option3})
        connect(box, &QAbstractButton::toggled, this, &AlignCombineWindow::enableCombineOptions);
}

void AlignCombineWindow::enableCombineOptions() {
    // Combine options only matter when an input or output folder is combined; with neither box
    // checked, all of them are greyed out.
    const bool combining = chkAlignImages->isChecked() || chkAlignCombine->isChecked();
    for (QWidget *control : std::initializer_list<QWidget *>{
             optComb_None, optComb_Auto, optComb_Match, Option1, Option2, Option3, Option4, cboRejectMethod,
             txtKappaLow, txtKappaHigh, cboNormalization, chkWeightNoise, chkRejectionMaps, chkOpenAfterCombine,
             chkSaveFloat})
        control->setEnabled(combining);
    fraSelection->setEnabled(combining);
    const std::pair<QCheckBox *, QLineEdit *> rules[] = {{chkSelFwhm, txtSelFwhm},
                                                         {chkSelRound, txtSelRound},
                                                         {chkSelStars, txtSelStars},
                                                         {chkSelBackground, txtSelBackground},
                                                         {chkKeepBest, txtKeepBest}};
    // Each rule's entry is editable only while its box is checked. This is set whatever the
    // combining state, since a disabled fraSelection already greys out its children.
    for (const auto &[box, bound] : rules)
        bound->setEnabled(box->isChecked());
    // A median ignores weights, so the weighting choice is disabled while Median is selected.
    cboWeight->setEnabled(!Option3->isChecked());
}

// Escape and closing the window click Done, so the dialog ends the same way it does through Done.
void AlignCombineWindow::reject() {
    Command1->click();
}
