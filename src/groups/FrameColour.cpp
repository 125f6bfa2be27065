/*
 * Reads each frame's Bayer pattern from its FITS header and keeps a calibration group's frames to
 * one colour layout. groupPattern takes the pattern of the editor's first readable frame.
 * framesOfGroupColour checks newly chosen frames against it, and connectGroupPatternLabel shows it
 * again whenever a frame list's model changes. Every query reopens the files, so no pattern is
 * stored.
 */
#include "groups/FrameColour.h"

#include "engine/core/AutomationError.h"
#include "engine/fits/BayerPattern.h"
#include "engine/fits/FitsFile.h"
#include "forms/GroupEditorWindow.h"
#include "state/EnginePath.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListWidget>

namespace {

// An empty pattern stands for a monochrome frame, so messages spell that out.
QString patternText(const QString &pattern) {
    return pattern.isEmpty() ? QStringLiteral("none (monochrome)") : pattern;
}

// The label stays blank both for a monochrome group and for a group without a readable frame.
void showPattern(GroupEditorWindow &editor) {
    const QString pattern = groupPattern(editor).value_or(QString());
    editor.lblPattern->setText(pattern.isEmpty() ? QString() : QStringLiteral("Bayer: ") + pattern);
}

} // namespace

std::optional<QString> framePattern(const QString &path) {
    try {
        const engine::FitsImageReader reader(enginePath(path));
        const auto pattern = engine::bayerPatternOf(reader.header(), reader.height());
        return pattern ? QString::fromStdString(pattern->name()) : QString();
    } catch (const engine::AutomationError &) {
        return std::nullopt;
    }
}

std::optional<QString> groupPattern(const GroupEditorWindow &editor) {
    for (const QListWidget *list : {editor.List1, editor.List2, editor.List3})
        for (int row = 0; row < list->count(); ++row)
            if (const auto pattern = framePattern(list->item(row)->text()))
                return pattern;
    return std::nullopt;
}

// For example, in a group without readable frames, choosing A (RGGB), B (unreadable) and C
// (monochrome) accepts A and B and refuses C with "Expected: RGGB; actual: none (monochrome)".
QStringList framesOfGroupColour(Program &program, const QStringList &paths) {
    std::optional<QString> expected = groupPattern(*program.frmDetails);
    QStringList accepted;
    QString refusals;
    for (const QString &path : paths) {
        const std::optional<QString> pattern = framePattern(path);
        if (pattern && !expected)
            expected = pattern;
        // A frame with a pattern has set expected on the line above if nothing had, so the
        // dereference holds.
        if (!pattern || *pattern == *expected) {
            accepted << path;
            continue;
        }
        refusals += path + kCrLf + QStringLiteral("Bayer pattern does not match. Expected: ") + patternText(*expected) +
                    QStringLiteral("; actual: ") + patternText(*pattern) + kCrLf + kCrLf;
    }
    if (!refusals.isEmpty())
        program.dialogs.inform(QStringLiteral("Frames not added to the group:") + kCrLf + kCrLf + refusals);
    return accepted;
}

void connectGroupPatternLabel(GroupEditorWindow &editor) {
    for (QListWidget *list : {editor.List1, editor.List2, editor.List3}) {
        QAbstractItemModel *model = list->model();
        const auto refresh = [&editor] { showPattern(editor); };
        // The label, made before the lists, is gone before the window's destruction empties them.
        QObject::connect(model, &QAbstractItemModel::rowsInserted, editor.lblPattern, refresh);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, editor.lblPattern, refresh);
        QObject::connect(model, &QAbstractItemModel::modelReset, editor.lblPattern, refresh);
    }
}
