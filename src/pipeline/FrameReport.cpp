/*
 * Turns the rows a combine measured for each frame into a CSV beside the saved stack and one
 * summary line in the status log. writeAndLog computes the night's figures, writes the table
 * through the engine and logs the outcome, using tablePathFor to place the table next to the
 * stack.
 */
#include "pipeline/FrameReport.h"

#include "engine/core/AutomationError.h"
#include "state/EnginePath.h"
#include "state/Program.h"
#include "state/StatusLog.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace framereport {
namespace {

/// "median FWHM 3.02 px, roundness 0.95", in the system's number format.
QString nightText(const engine::NightFigures &night) {
    // A non-finite median FWHM is reported as "no stars measured" rather than printed as a number.
    if (!std::isfinite(night.medianFwhm))
        return QStringLiteral("no stars measured");
    return QStringLiteral("median FWHM %1 px, roundness %2")
        .arg(QLocale().toString(night.medianFwhm, 'f', 2), QLocale().toString(night.medianRoundness, 'f', 2));
}

} // namespace

QString tablePathFor(const QString &stackPath) {
    const QFileInfo stack(stackPath);
    // Only the last extension is cut: "night/M42.fts" gives "night/M42_frames.csv", and a name
    // without an extension keeps its whole path.
    const QString base = stack.suffix().isEmpty() ? stackPath : stackPath.left(stackPath.size() - stack.suffix().size() - 1);
    return base + QStringLiteral("_frames.csv");
}

QString writeAndLog(Program &program, const std::vector<engine::FrameRow> &rows, const QString &stackPath) {
    if (rows.empty())
        return QString();
    // Computed before the write, so the summary line has its figures even when the table cannot be
    // written.
    const engine::NightFigures night = engine::nightFigures(rows);
    const QString table = tablePathFor(stackPath);
    QString written;
    try {
        engine::writeFrameTable(enginePath(table), rows);
        // Set only once the write has returned, so the summary names the table only when it
        // exists.
        written = table;
    } catch (const engine::AutomationError &error) {
        statuslog::append(program, kCrLf + QStringLiteral("Frame table not written: ") +
                                       QString::fromStdString(error.description()));
    }
    statuslog::append(program, kCrLf + QStringLiteral("Kept %1 of %2 frames; ").arg(night.used).arg(rows.size()) +
                                   nightText(night) +
                                   (written.isEmpty() ? QString()
                                                      : QStringLiteral("; frame table ") + QFileInfo(table).fileName()));
    return written;
}

} // namespace framereport
