/*
 * Builds the Sigma clip group of the align-and-combine dialog: rows of a caption with a method
 * drop-down, two kappa entries, a normalisation drop-down and two check boxes. When the method
 * changes, suitEntriesToMethod rewrites the two entries' defaults, but only when the choice
 * crosses between GESD and the kappa methods. For GESD the entries hold a largest fraction of
 * outliers and a significance; for the other methods they hold kappas. The entriesForGesd_ flag
 * records which kind of values the entries hold.
 */
#include "forms/AlignCombineWindow.h"

#include "toolkit/FormRows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLocale>

using formrows::check;
using formrows::entry;

namespace {

// The GESD item's text serves both as a list item and as the test in suitEntriesToMethod, so the
// two always agree.
const QString kGesd = QStringLiteral("GESD");

// Puts a caption in column 0 and a named drop-down in column 1 of the row. Both are parented to
// the grid's widget, so the grid must already be installed on its group box.
QComboBox *dropDown(QGridLayout &grid, int row, const QString &name, const QString &caption, const QStringList &items,
                    const QString &chosen) {
    QWidget *parent = grid.parentWidget();
    grid.addWidget(new QLabel(caption, parent), row, 0);
    auto *list = namedControl<QComboBox>(parent, name);
    list->addItems(items);
    // Only selects an item when chosen matches one of the items exactly.
    list->setCurrentText(chosen);
    grid.addWidget(list, row, 1);
    return list;
}

} // namespace

QGroupBox *AlignCombineWindow::buildRejectionFrame(QWidget *parent) {
    auto *rejection = new QGroupBox(QStringLiteral("Sigma clip"), parent);
    auto *grid = new QGridLayout(rejection);
    // Winsorized is shown first, so a fresh dialog starts on a kappa method and its entries start
    // at 3.
    cboRejectMethod = dropDown(*grid, 0, "cboRejectMethod", QStringLiteral("Method"),
                               {QStringLiteral("Sigma"), QStringLiteral("Winsorized"), QStringLiteral("Linear fit"), kGesd},
                               QStringLiteral("Winsorized"));
    cboRejectMethod->setToolTip(QStringLiteral("How each pixel's outlying values (satellite and aircraft trails, hot "
                                               "pixels, cosmic-ray hits) are found before the rest are averaged. "
                                               "Linear fit suits large stacks; GESD takes a largest fraction of "
                                               "outliers and a significance instead of kappas."));
    txtKappaLow = entry(*grid, 1, 0, "txtKappaLow", QStringLiteral("Kappa low"), QStringLiteral("3"));
    txtKappaHigh = entry(*grid, 2, 0, "txtKappaHigh", QStringLiteral("Kappa high"), QStringLiteral("3"));
    cboNormalization = dropDown(*grid, 3, "cboNormalization", QStringLiteral("Normalisation"),
                                {QStringLiteral("None"), QStringLiteral("Additive"), QStringLiteral("Multiplicative"),
                                 QStringLiteral("Additive + scale")},
                                QStringLiteral("Additive + scale"));
    cboNormalization->setToolTip(QStringLiteral("How each frame's sky is brought to the first frame's before "
                                                "rejection, so that a brighter or hazier frame is not taken for "
                                                "outliers."));
    // Feeds FrameWeighting::Noise: 1 / background noise squared.
    chkWeightNoise = check(*grid, 4, 0, "chkWeightNoise", QStringLiteral("Weight by noise"), false, 2);
    chkWeightNoise->setToolTip(QStringLiteral("Each frame counts by 1 / its background noise squared."));
    chkRejectionMaps = check(*grid, 5, 0, "chkRejectionMaps", QStringLiteral("Save rejection maps"), false, 2);
    chkRejectionMaps->setToolTip(QStringLiteral("Save beside the stack two images counting, per pixel, the frames "
                                                "rejected low (_rejlow.fts) and high (_rejhigh.fts)."));
    // Also when the settings load a method: its stored entries load after it and win.
    connect(cboRejectMethod, &QComboBox::currentTextChanged, this, &AlignCombineWindow::suitEntriesToMethod);
    return rejection;
}

void AlignCombineWindow::suitEntriesToMethod() {
    const bool gesd = cboRejectMethod->currentText() == kGesd;
    // Switching between Sigma, Winsorized and Linear fit keeps whatever kappas were typed; only a
    // move into or out of GESD replaces them.
    if (gesd == entriesForGesd_)
        return;
    entriesForGesd_ = gesd;
    // The number format of the program's entries (the system's, or a test's default).
    txtKappaLow->setText(gesd ? QLocale().toString(0.3) : QStringLiteral("3"));
    // For GESD, low becomes the largest fraction of outliers (0.3) and high becomes the
    // significance (0.05), both within the 0 to 0.5 range that CombineOptions expects.
    txtKappaHigh->setText(gesd ? QLocale().toString(0.05) : QStringLiteral("3"));
}
