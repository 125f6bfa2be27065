#pragma once

#include "toolkit/Dialogs.h"

class QWidget;

/// The program's dialogs on the desktop: Qt message boxes, file dialogs and exec().
class QtDialogs : public Dialogs {
public:
    /// `parent` owns the message boxes and file dialogs when no other window of the program is
    /// active (the main window once it exists). Boxes, dialogs and modal windows open centred
    /// on the window that opened them.
    void setParentWindow(QWidget *parent) { parent_ = parent; }

    MessageAnswer message(const MessageRequest &request) override;
    std::optional<QStringList> openFiles(const OpenFilesRequest &request) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &startFolder) override;
    void showModal(QDialog &window) override;

private:
    QWidget *opener() const;

    QWidget *parent_ = nullptr;
};
