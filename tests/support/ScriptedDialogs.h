#pragma once

#include "toolkit/Dialogs.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

/// Dialogs for tests: nothing blocks. Every request is recorded; answers come from queues
/// that the test fills beforehand.
/// - Yes/No questions take the next queued answer, No when the queue is empty; OK boxes
///   answer Ok and leave the queue alone.
/// - File and folder dialogs take the next queued answer; an empty queue is a cancel.
/// - A modal window is shown, the next queued action (if any) runs inside it, and the call
///   returns with the window hidden, as exec() returns.
class ScriptedDialogs : public Dialogs {
public:
    struct FolderRequest {
        QString title;
        QString startFolder;
    };

    // What the program asked for, in order.
    std::vector<MessageRequest> messages;
    std::vector<OpenFilesRequest> openFilesRequests;
    std::vector<FolderRequest> folderRequests;
    QStringList modalWindows;      // objectName of each window shown modally
    QStringList windowsLeftOpen;   // those still visible when their action ended

    // Answers, taken from the front.
    std::deque<MessageAnswer> questionAnswers;
    std::deque<std::optional<QStringList>> openFilesAnswers;
    std::deque<std::optional<QString>> folderAnswers;
    std::deque<std::function<void(QDialog &)>> modalActions;

    MessageAnswer message(const MessageRequest &request) override;
    std::optional<QStringList> openFiles(const OpenFilesRequest &request) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &startFolder) override;
    void showModal(QDialog &window) override;

    /// The texts of the recorded messages.
    QStringList messageTexts() const;
    /// The last message's text; empty when there was none.
    QString lastMessage() const;
};
