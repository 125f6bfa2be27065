/*
 * Builds the modal calibration library dialog from top to bottom: a table of groups, the
 * temperature tolerance entry and the check button, a table of selected input files, and Close.
 * Both tables come from one helper, which takes their headers from groupColumns and inputColumns
 * and makes them read-only with single-row selection. Both start with no rows. Close is the only
 * control connected in this file, and it accepts the dialog.
 */
#include "forms/CalibrationLibraryWindow.h"

#include "toolkit/NamedControl.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidget *table(QWidget *parent, const char *name, const QStringList &columns) {
    // The column count comes from the list itself, so headers and columns always match in number;
    // the table starts with zero rows.
    auto *created = namedControl<QTableWidget>(parent, name, 0, int(columns.size()));
    created->setHorizontalHeaderLabels(columns);
    // With no edit triggers, cells change only from code, never by typing. A double-click still
    // emits the table's signals.
    created->setEditTriggers(QAbstractItemView::NoEditTriggers);
    created->setSelectionBehavior(QAbstractItemView::SelectRows);
    created->setSelectionMode(QAbstractItemView::SingleSelection);
    created->verticalHeader()->hide();
    // The last column takes whatever width the others leave.
    created->horizontalHeader()->setStretchLastSection(true);
    return created;
}

} // namespace

const QStringList &CalibrationLibraryWindow::groupColumns() {
    // The list is built once, on the first call, and returned by reference, so every caller sees
    // the same list. Its order is the column order of tblGroups, ten columns in all.
    static const QStringList columns{QStringLiteral("Group"),       QStringLiteral("Temp."),
                                     QStringLiteral("Bin"),         QStringLiteral("Exposure"),
                                     QStringLiteral("Flat filter"), QStringLiteral("Bias"),
                                     QStringLiteral("Dark"),        QStringLiteral("Flat"),
                                     QStringLiteral("Masters"),     QStringLiteral("Dark scaling")};
    return columns;
}

const QStringList &CalibrationLibraryWindow::inputColumns() {
    static const QStringList columns{QStringLiteral("File"),     QStringLiteral("Type"),   QStringLiteral("Bin"),
                                     QStringLiteral("Temp."),    QStringLiteral("Exposure"), QStringLiteral("Filter"),
                                     QStringLiteral("Group or reason")};
    return columns;
}

CalibrationLibraryWindow::CalibrationLibraryWindow(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLibrary"));
    setWindowTitle(QStringLiteral("Calibration Library"));
    setModal(true);

    auto *window = new QVBoxLayout(this);
    lblGroups = namedControl<QLabel>(this, "lblGroups",
                                     QStringLiteral("Calibration groups (double-click a group to edit it):"));
    window->addWidget(lblGroups);
    tblGroups = table(this, "tblGroups", groupColumns());
    // Both tables get stretch factor 1, so they share the spare height equally; the labels and the
    // tolerance row keep their natural height.
    window->addWidget(tblGroups, 1);

    auto *row = new QHBoxLayout;
    lblTolerance = namedControl<QLabel>(this, "lblTolerance", QStringLiteral("Temperature tolerance (C):"));
    row->addWidget(lblTolerance);
    txtTempTolerance = namedControl<QLineEdit>(this, "txtTempTolerance", QStringLiteral("2"));
    txtTempTolerance->setMaximumWidth(70);
    txtTempTolerance->setToolTip(QStringLiteral("A light takes a group whose temperature is within this many degrees "
                                                "of its own (SET-TEMP, else CCD-TEMP)."));
    row->addWidget(txtTempTolerance);
    row->addStretch(1);
    cmdCheckInput = namedControl<QPushButton>(this, "cmdCheckInput", QStringLiteral("Check the input folder"));
    cmdCheckInput->setToolTip(QStringLiteral("Show the group each selected input file would be calibrated with, "
                                             "without calibrating anything."));
    // Auto-default is off on both buttons, so Enter in the tolerance entry presses neither of
    // them.
    cmdCheckInput->setAutoDefault(false);
    row->addWidget(cmdCheckInput);
    window->addLayout(row);

    lblInput = namedControl<QLabel>(this, "lblInput", QStringLiteral("Selected input files:"));
    window->addWidget(lblInput);
    tblInput = table(this, "tblInput", inputColumns());
    window->addWidget(tblInput, 1);

    cmdClose = namedControl<QPushButton>(this, "cmdClose", QStringLiteral("Close"));
    cmdClose->setAutoDefault(false);
    window->addWidget(cmdClose, 0, Qt::AlignRight);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    // This size is in pixels, not twips.
    resize(1000, 640);
}
