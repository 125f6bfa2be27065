/*
 * Adds the colour group, which controls debayering of one-shot-colour lights. It holds a tick box
 * and two drop-down lists, method and Bayer pattern, that can be used only while the box is
 * ticked. createColour builds the group in the dialog's left column. connectColourRules, called
 * from connectRules once every control exists, keeps the lists' enabled state in step with the
 * tick.
 */
#include "forms/ProcessingWindow.h"

#include "toolkit/FormRows.h"

#include <QComboBox>
#include <QGroupBox>

using formrows::check;

namespace {

// A caption and a fixed list; the caption greys with the list.
QComboBox *dropDown(QGridLayout &grid, int row, const char *name, const QString &caption, const QStringList &items,
                    const QString &chosen) {
    // The caption and list are parented to the widget the grid is installed on, so the grid must
    // already be set on its box, as createColour does when it creates it.
    QWidget *parent = grid.parentWidget();
    auto *label = new QLabel(caption, parent);
    grid.addWidget(label, row, 0);
    auto *list = namedControl<QComboBox>(parent, name);
    list->addItems(items);
    // On a non-editable list, setCurrentText selects the item with that text. If the chosen text
    // matches no item, the first item stays selected.
    list->setCurrentText(chosen);
    new formrows::CaptionFollowsControl(*label, *list);
    grid.addWidget(list, row, 1);
    return list;
}

} // namespace

QGroupBox *ProcessingWindow::createColour() {
    auto *box = new QGroupBox(QStringLiteral("Colour"), this);
    auto *grid = new QGridLayout(box);
    chkDebayer = check(*grid, 0, 0, "chkDebayer", QStringLiteral("Debayer colour frames"), true, 2);
    chkDebayer->setToolTip(QStringLiteral("Lights of a colour camera (their header names a Bayer pattern, or a "
                                          "pattern is chosen below) become colour images right after calibration "
                                          "and the repair of dead, hot and mapped pixels. Unticked, they are saved "
                                          "as raw mosaics, and the combine debayers each before aligning."));
    cboDebayerMethod = dropDown(*grid, 1, "cboDebayerMethod", QStringLiteral("Method"),
                                {QStringLiteral("Bilinear"), QStringLiteral("RCD")}, QStringLiteral("RCD"));
    cboDebayerMethod->setToolTip(QStringLiteral("RCD keeps stars round and free of colour fringes; bilinear is "
                                                "the simple average of the nearest pixels of each colour."));
    cboBayerPattern = dropDown(*grid, 2, "cboBayerPattern", QStringLiteral("Pattern"),
                               {QStringLiteral("From header"), QStringLiteral("RGGB"), QStringLiteral("BGGR"),
                                QStringLiteral("GRBG"), QStringLiteral("GBRG")},
                               QStringLiteral("From header"));
    cboBayerPattern->setToolTip(QStringLiteral("The colour filters over the first two stored rows. A chosen pattern "
                                               "holds for every light, also those whose header names none."));
    return box;
}

void ProcessingWindow::connectColourRules() {
    const auto enableChoices = [this](bool ticked) {
        cboDebayerMethod->setEnabled(ticked);
        cboBayerPattern->setEnabled(ticked);
    };
    // This is applied once right away, because toggled fires only on a change. The lists therefore
    // start in step with the box's starting tick.
    enableChoices(chkDebayer->isChecked());
    connect(chkDebayer, &QCheckBox::toggled, this, enableChoices);
}
