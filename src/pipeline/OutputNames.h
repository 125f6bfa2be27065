#pragma once

#include <QString>

/// Names under which a batch run saves its images, and the pattern the output-folder
/// combine hands to the engine.
namespace outputnames {

/// The display name cut before the first ".fit" (any letter case), else before the first
/// ".fts", else whole; the base keeps its letter case ("m42.fits" -> "m42").
QString baseName(const QString &displayName);

/// The suffix a saved image gets: "_CAL.fit", "_PROCESSED.fit" (calibration disabled),
/// "_CAL_DDP.fit" or "_PROCESSED_DDP.fit" (Digital Development selected).
QString saveSuffix(bool digitalDevelopment, bool calibrationDisabled);

/// base + the suffix.
QString saveName(const QString &displayName, bool digitalDevelopment, bool calibrationDisabled);

/// The output folder (as typed in Text1) + "*" + the suffix.
QString combineMask(const QString &outputFolder, bool digitalDevelopment, bool calibrationDisabled);

/// A folder text as a prefix of file names: it ends with the separator, so that a typed
/// folder without one never puts files into its parent. An empty text stays empty.
QString asFolder(const QString &folder);

/// Where an image is saved: outputFolder + prefix + saveName, or, when outputFolder is
/// empty, the input folder + separator + prefix + saveName.
QString outputPath(const QString &outputFolder, const QString &inputFolder, const QString &prefix,
                   const QString &saveName);

/// Why `prefix` cannot start saved names (it holds a path separator or ".."), or an empty
/// text when it can. Saved files must stay in the folders the user chose.
QString prefixProblem(const QString &prefix);

} // namespace outputnames
