/*
 * Shows errors through the program's dialogs in one form: number and description, kCrLf, then what
 * was being done.
 */
#include "state/ErrorReport.h"

#include "engine/core/ErrorNumbers.h"
#include "state/CurrentError.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"

#include <QFile>

namespace {

void report(Program &program, int number, const QString &description, const QString &whatWasBeingDone) {
    program.dialogs.reportError(QStringLiteral("Error #") + QString::number(number) + QStringLiteral(": ") +
                                description + kCrLf + whatWasBeingDone);
}

} // namespace

void reportCurrentError(Program &program, const QString &whatWasBeingDone) {
    // currentError rethrows the active exception, so this too must run inside a catch block.
    const ReportedError error = currentError();
    report(program, error.number, error.description, whatWasBeingDone);
}

bool removeFileOrReport(Program &program, const QString &path) {
    QFile file(path);
    // QFile::remove also fails when the file does not exist; the report then carries QFile's
    // reason in parentheses, as in "Deleting the file a.fit (reason).".
    if (file.remove())
        return true;
    report(program, engine::err::PathFileAccess,
           QString::fromStdString(engine::standardDescription(engine::err::PathFileAccess)),
           QStringLiteral("Deleting the file ") + path + QStringLiteral(" (") + file.errorString() + QStringLiteral(")."));
    return false;
}
