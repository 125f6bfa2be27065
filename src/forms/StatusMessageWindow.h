#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;

/// The small status message window with a progress line.
/// Window name "frmMsg"; each control carries its name as objectName.
class StatusMessageWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatusMessageWindow(QWidget *parent = nullptr);

    // Controls
    QLabel *lblTitle = nullptr;
    QLabel *Image1 = nullptr;
    QFrame *Line1 = nullptr;
    QPlainTextEdit *txtMsg = nullptr;
    QFrame *progressBar = nullptr;

    /// Centres the window over the main window.
    void centerMsg(const QWidget &mainWindow);
};
