#pragma once

#include "toolkit/Dialogs.h"

class QWidget;

/// The program's dialogs on the desktop: Qt message boxes, file dialogs and exec().
class QtDialogs : public Dialogs {
public:
    /// `parent` owns the message boxes and file dialogs (the main window once it exists).
    void setParentWindow(QWidget *parent) { parent_ = parent; }

    MessageAnswer message(const MessageRequest &request) override;
    std::optional<QStringList> openFiles(const OpenFilesRequest &request) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &startFolder) override;
    void showModal(QDialog &window) override;

private:
    QWidget *parent_ = nullptr;
};
