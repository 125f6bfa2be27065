/*
 * Builds the names and folders of a run's saved images from the display name, the two stage
 * switches, the output folder and the prefix. saveName and combineMask share saveSuffix, so the
 * combine's pattern matches the suffix of the files the run saved.
 */
#include "pipeline/OutputNames.h"

#include <QDir>

namespace outputnames {

QString baseName(const QString &displayName) {
    // ".fit" also finds ".fits", and the first hit wins, so "m42.fit.fts" gives "m42".
    qsizetype cut = displayName.indexOf(QLatin1String(".fit"), 0, Qt::CaseInsensitive);
    if (cut < 0)
        cut = displayName.indexOf(QLatin1String(".fts"), 0, Qt::CaseInsensitive);
    return cut < 0 ? displayName : displayName.left(cut);
}

QString saveSuffix(bool digitalDevelopment, bool calibrationDisabled) {
    QString suffix = calibrationDisabled ? QStringLiteral("_PROCESSED") : QStringLiteral("_CAL");
    if (digitalDevelopment)
        suffix += QLatin1String("_DDP");
    return suffix + QLatin1String(".fit");
}

QString saveName(const QString &displayName, bool digitalDevelopment, bool calibrationDisabled) {
    return baseName(displayName) + saveSuffix(digitalDevelopment, calibrationDisabled);
}

QString combineMask(const QString &outputFolder, bool digitalDevelopment, bool calibrationDisabled) {
    return asFolder(outputFolder) + QLatin1Char('*') + saveSuffix(digitalDevelopment, calibrationDisabled);
}

QString asFolder(const QString &folder) {
    // Either a slash or the native separator already ends the folder; "C:/night" becomes
    // "C:/night" plus the native separator.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QDir::separator();
}

QString outputPath(const QString &outputFolder, const QString &inputFolder, const QString &prefix,
                   const QString &saveName) {
    // With no output folder, the image is saved beside its input.
    const QString folder = outputFolder.isEmpty() ? asFolder(inputFolder) : asFolder(outputFolder);
    return folder + prefix + saveName;
}

QString prefixProblem(const QString &prefix) {
    // Any "..", even inside a name such as "a..b", is refused.
    if (!prefix.contains(QLatin1Char('/')) && !prefix.contains(QLatin1Char('\\')) &&
        !prefix.contains(QDir::separator()) && !prefix.contains(QLatin1String("..")))
        return {};
    return QStringLiteral("The output prefix \"%1\" cannot be used: it holds a path separator or \"..\", "
                          "and saved files must stay in the output folders you chose. "
                          "Please change the output prefix.")
        .arg(prefix);
}

} // namespace outputnames
