#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

/// The header viewer: a file's FITS header cards as text.
/// Window name "frmFITS"; each control carries its name as objectName.
class FitsHeaderWindow : public QDialog {
    Q_OBJECT
public:
    explicit FitsHeaderWindow(QWidget *parent = nullptr);

    // Header text and OK
    QPlainTextEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyResizeRule();
};
