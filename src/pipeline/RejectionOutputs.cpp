/*
 * Carries the align-and-combine window's rejection settings onto the combining document and reads
 * its results back. prepare runs before the combine, and normalizes supplies the call's normalize
 * argument. rejectedText and saveMaps then work on the combined document.
 */
#include "pipeline/RejectionOutputs.h"

#include "engine/automation/Document.h"
#include "forms/AlignCombineWindow.h"
#include "state/EngineCall.h"
#include "state/EnginePath.h"
#include "state/NumberFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

#include <limits>

namespace rejectionoutputs {
namespace {

double entryValue(const QLineEdit &entry) {
    // An entry that does not parse becomes NaN rather than a default, so the engine sees the bad
    // value and can name it.
    return numbers::toNumber(entry.text()).value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace

void prepare(const AlignCombineWindow &window, engine::Document &document) {
    document.CombineKappaLow = entryValue(*window.txtKappaLow);
    document.CombineKappaHigh = entryValue(*window.txtKappaHigh);
    // The drop-down lists None, Additive, Multiplicative, Additive + scale: the engine's codes.
    document.CombineNormalization = std::max(window.cboNormalization->currentIndex(), 1);
    document.CombineWeighting = window.chkWeightNoise->isChecked() ? 1 : 0;
    document.CombineRejectionMaps = window.chkRejectionMaps->isChecked();
}

bool normalizes(const AlignCombineWindow &window) { return window.cboNormalization->currentIndex() != 0; }

QString rejectedText(const engine::Document &combined) {
    const QLocale format;
    return QStringLiteral("  rejected ") + format.toString(combined.RejectedLowPercent(), 'f', 1) +
           QStringLiteral(" % low, ") + format.toString(combined.RejectedHighPercent(), 'f', 1) + QStringLiteral(" % high");
}

void saveMaps(Program &program, engine::Document &combined, const QString &stackPath) {
    QString base = stackPath;
    if (base.endsWith(QStringLiteral(".fts"), Qt::CaseInsensitive))
        base.chop(4);
    const std::string low = enginePath(base + QStringLiteral("_rejlow.fts"));
    const std::string high = enginePath(base + QStringLiteral("_rejhigh.fts"));
    engineCall(program, [&] {
        // Each map is saved only when the combine produced one, and both saves run inside a single
        // engine call.
        if (const auto map = combined.RejectionMapLow())
            map->SaveFile(low, 3, false, 1);
        if (const auto map = combined.RejectionMapHigh())
            map->SaveFile(high, 3, false, 1);
    });
}

} // namespace rejectionoutputs
