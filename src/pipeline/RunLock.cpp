#include "pipeline/RunLock.h"

#include <QDir>

RunLock::RunLock(const QString &homeFolder) : file_(QDir(homeFolder).filePath(QStringLiteral("morvane.lock"))) {
    // A run of a large night takes far longer than Qt's default of 30 seconds; only a lock
    // whose process has gone counts as stale.
    file_.setStaleLockTime(0);
}

bool RunLock::tryLock() {
    return file_.tryLock(0);
}

QString RunLock::busyMessage() const {
    const QString path = QDir::toNativeSeparators(file_.fileName());
    if (file_.error() != QLockFile::LockFailedError)
        return QStringLiteral("Cannot create the lock file ") + path +
               QStringLiteral("; no batch run can start until it can be written.");
    qint64 pid = 0;
    QString host, application;
    const QString holder = file_.getLockInfo(&pid, &host, &application)
                               ? QStringLiteral(" (process %1 on %2)").arg(pid).arg(host)
                               : QString();
    return QStringLiteral("Another batch run is in progress") + holder + QStringLiteral(" and holds ") + path +
           QStringLiteral(". Try again when it has ended.");
}
