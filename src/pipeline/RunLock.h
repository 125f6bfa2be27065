#pragma once

#include <QLockFile>
#include <QString>

/// The lock file "morvane.lock" in the home folder. A batch run holds it from its start to
/// its end, whether it was started in the window or from the command line, so that two runs
/// never build or read the same masters at once.
class RunLock {
public:
    explicit RunLock(const QString &homeFolder);

    /// Takes the lock without waiting; false when another live run holds it.
    bool tryLock();
    /// Why tryLock failed, naming the lock file and, when known, the process that holds it.
    QString busyMessage() const;

private:
    QLockFile file_;
};
