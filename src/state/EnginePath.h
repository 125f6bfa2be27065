#pragma once

#include <QFile>
#include <QString>

#include <string>

/// A path as the engine's file calls take it: the file system's own encoding of the name.
inline std::string enginePath(const QString &path) {
    return QFile::encodeName(path).toStdString();
}
