/*
 * Answers dialog requests without a window by printing them. Messages are printed and answered,
 * file and folder choices are always cancelled, and modal windows are hidden without being shown.
 */
#include "toolkit/ConsoleDialogs.h"

#include <QDialog>

// Turns CR LF into LF, encodes the text in the local 8-bit encoding and flushes at once, so each
// text appears before any later output.
void printText(std::FILE *out, const QString &text) {
    const QByteArray bytes = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
    std::fflush(out);
}

MessageAnswer ConsoleDialogs::message(const MessageRequest &request) {
    print(request.title + QStringLiteral(": ") + request.text);
    if (request.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    // When questionsConfirmed_ is set, every question with more than an Ok button is answered Yes.
    // Otherwise the default button is returned, and each default No is counted in
    // declinedQuestions_.
    if (questionsConfirmed_) {
        print(QStringLiteral("(answered Yes: --yes)"));
        return MessageAnswer::Yes;
    }
    if (request.defaultButton == MessageAnswer::No)
        ++declinedQuestions_;
    print(request.defaultButton == MessageAnswer::Yes ? QStringLiteral("(answered Yes, the default)")
                                                      : QStringLiteral("(answered No, the default)"));
    return request.defaultButton;
}

std::optional<QStringList> ConsoleDialogs::openFiles(const OpenFilesRequest &request) {
    print(request.title + QStringLiteral(": no file can be chosen without a window (cancelled)"));
    return std::nullopt;
}

std::optional<QString> ConsoleDialogs::chooseFolder(const QString &title, const QString & /*startFolder*/) {
    print(title + QStringLiteral(": no folder can be chosen without a window (cancelled)"));
    return std::nullopt;
}

void ConsoleDialogs::showModal(QDialog &window) {
    print(window.windowTitle() + QStringLiteral(": not shown without a window"));
    window.hide();
}
