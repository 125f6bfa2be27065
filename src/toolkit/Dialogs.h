#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;

/// The program's title on message boxes that name none of their own.
inline const QString kProgramTitle = QStringLiteral("Morvane");

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Information, Question, Warning, Critical };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
    QString text;
    QString title = kProgramTitle;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    MessageAnswer defaultButton = MessageAnswer::Ok;
};

struct OpenFilesRequest {
    QString title;
    QString startFolder;
    QString fileName;        // pre-filled name or pattern, e.g. "*.fit;*.fts"
    QStringList filters;     // e.g. {"All Files (*.*)", "FIT Files(*.fit)", "FTS Files (*.fts)"}
    int selectedFilter = 0;
};

/// Every message box, file dialog and modal window of the program goes through here, so
/// that tests can script the answers (ScriptedDialogs) and nothing blocks.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual MessageAnswer message(const MessageRequest &request) = 0;
    /// The chosen existing files, full paths; nullopt on cancel.
    virtual std::optional<QStringList> openFiles(const OpenFilesRequest &request) = 0;
    /// The chosen folder ending with the separator; nullopt on cancel or failure.
    virtual std::optional<QString> chooseFolder(const QString &title, const QString &startFolder) = 0;
    /// Shows a window modally and returns when it is hidden.
    virtual void showModal(QDialog &window) = 0;

    /// An OK message box with the program's title.
    void inform(const QString &text) { message({text}); }
    /// An OK message box with the error icon: something failed.
    void reportError(const QString &text) { message({text, kProgramTitle, MessageButtons::Ok, MessageIcon::Critical}); }
    /// A Yes/No question with No as the default; true on Yes.
    bool askYesNo(const QString &text, MessageIcon icon, const QString &title = kProgramTitle) {
        return message({text, title, MessageButtons::YesNo, icon, MessageAnswer::No}) == MessageAnswer::Yes;
    }
};
