#pragma once

#include "toolkit/Dialogs.h"

#include <QString>

#include <cstdio>

/// Writes `text` to `out` at once, CR LF as LF: a terminal or a cron mail wants plain line feeds.
void printText(std::FILE *out, const QString &text);

/// The program's dialogs when it runs without a window: every message box is printed to
/// standard error and answered by its default button; file and folder dialogs are cancelled
/// and modal windows are not shown. Yes/No questions are answered Yes only while the caller
/// has confirmed them (the command line's --yes); declinedQuestions() counts those
/// answered No.
class ConsoleDialogs : public Dialogs {
public:
    explicit ConsoleDialogs(std::FILE *out = stderr) : out_(out) {}

    void setQuestionsConfirmed(bool confirmed) { questionsConfirmed_ = confirmed; }
    int declinedQuestions() const { return declinedQuestions_; }

    MessageAnswer message(const MessageRequest &request) override;
    std::optional<QStringList> openFiles(const OpenFilesRequest &request) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &startFolder) override;
    void showModal(QDialog &window) override;

private:
    void print(const QString &text) { printText(out_, text + QLatin1Char('\n')); }

    std::FILE *out_;
    bool questionsConfirmed_ = false;
    int declinedQuestions_ = 0;
};
