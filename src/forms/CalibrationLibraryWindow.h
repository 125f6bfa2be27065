#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

/// The calibration library: every group with its values and masters, the temperature
/// tolerance of the per-image matching, and the group each selected input file would take.
/// Window name "frmLibrary"; each control carries its name as objectName.
class CalibrationLibraryWindow : public QDialog {
    Q_OBJECT
public:
    explicit CalibrationLibraryWindow(QWidget *parent = nullptr);

    /// Columns of tblGroups and tblInput, in order.
    static const QStringList &groupColumns();
    static const QStringList &inputColumns();

    QLabel *lblGroups = nullptr;
    QTableWidget *tblGroups = nullptr;
    QLabel *lblTolerance = nullptr;
    QLineEdit *txtTempTolerance = nullptr;
    QPushButton *cmdCheckInput = nullptr;
    QLabel *lblInput = nullptr;
    QTableWidget *tblInput = nullptr;
    QPushButton *cmdClose = nullptr;
};
