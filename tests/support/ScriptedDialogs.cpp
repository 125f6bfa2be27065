/*
 * Answers the program's dialogs without blocking. Each call first appends its request to a public
 * record, then pops its answer from the queue the test filled. Modal windows are shown, handed to
 * the next scripted action, and hidden again before the call returns.
 */
#include "ScriptedDialogs.h"

#include <QDialog>

namespace {

// A missing answer and a queued nullopt look alike here, so a test can script a cancel between
// real answers.
template <class T>
std::optional<T> takeFront(std::deque<std::optional<T>> &queue) {
    if (queue.empty())
        return std::nullopt;
    std::optional<T> answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

} // namespace

MessageAnswer ScriptedDialogs::message(const MessageRequest &request) {
    messages.push_back(request);
    // OK-only boxes leave questionAnswers untouched, so queued answers stay lined up with the
    // Yes/No questions.
    if (request.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    if (questionAnswers.empty())
        return MessageAnswer::No;
    const MessageAnswer answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

std::optional<QStringList> ScriptedDialogs::openFiles(const OpenFilesRequest &request) {
    openFilesRequests.push_back(request);
    return takeFront(openFilesAnswers);
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString &title, const QString &startFolder) {
    folderRequests.push_back({title, startFolder});
    return takeFront(folderAnswers);
}

void ScriptedDialogs::showModal(QDialog &window) {
    modalWindows << window.objectName();
    window.show();
    if (!modalActions.empty()) {
        // An empty std::function in the queue is consumed but does nothing, which lets a test skip
        // one window.
        const std::function<void(QDialog &)> action = std::move(modalActions.front());
        modalActions.pop_front();
        if (action)
            action(window);
    }
    // A window the action did not close is noted and hidden, so the program sees it closed as
    // after exec().
    if (window.isVisible()) {
        windowsLeftOpen << window.objectName();
        window.hide();
    }
}

QStringList ScriptedDialogs::messageTexts() const {
    QStringList texts;
    for (const MessageRequest &request : messages)
        texts << request.text;
    return texts;
}

QString ScriptedDialogs::lastMessage() const {
    return messages.empty() ? QString() : messages.back().text;
}
