#include "state/StatusLog.h"

#include "forms/MainWindow.h"
#include "state/Program.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace statuslog {
namespace {

void caretToEnd(QPlainTextEdit &box) {
    QTextCursor cursor = box.textCursor();
    cursor.movePosition(QTextCursor::End);
    box.setTextCursor(cursor);
}

// The box holds one paragraph per line; the log's texts carry CR LF, so breaks are
// converted on the way in and out.
QString forBox(const QString &text) {
    return QString(text).replace(kCrLf, QStringLiteral("\n"));
}

} // namespace

void set(Program &program, const QString &text) {
    QPlainTextEdit &box = *program.frmControl->txtStatusMsgs;
    box.setPlainText(forBox(text));
    caretToEnd(box);
}

void append(Program &program, const QString &text) {
    QPlainTextEdit &box = *program.frmControl->txtStatusMsgs;
    caretToEnd(box);
    box.insertPlainText(forBox(text));
    caretToEnd(box);
}

QString text(const Program &program) {
    return program.frmControl->txtStatusMsgs->toPlainText().replace(QStringLiteral("\n"), kCrLf);
}

} // namespace statuslog

void yieldToEvents() {
    QCoreApplication::processEvents();
}
