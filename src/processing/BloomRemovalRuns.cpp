#include "processing/BloomRemovalRuns.h"

#include "engine/automation/ObjectRegistry.h"
#include "engine/plugins/QuillonPlugin.h"
#include "engine/plugins/RemoveBloomingPlugin.h"
#include "forms/BloomRemovalWindow.h"
#include "processing/EntryNumber.h"
#include "state/CurrentError.h"
#include "state/EngineCall.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"

#include <QCheckBox>
#include <QLineEdit>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

struct PassControls {
    const QCheckBox *enable;
    const QLineEdit *saturation, *length, *width;
};

// A length or width as the plug-in takes it: a 16-bit whole number, rounded to the nearest
// (halves away from zero). No value when the entry is no number or lies outside 16 bits.
std::optional<int> wholeNumber16(const QLineEdit &entry) {
    const std::optional<double> value = numbers::toNumber(entry.text());
    if (!value)
        return std::nullopt;
    const double rounded = std::round(*value);
    if (rounded < std::numeric_limits<std::int16_t>::min() || rounded > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

bool cancelled(const Program &program) {
    return program.state.cancelRequested;
}

void reportMissingPlugin(Program &program, const ReportedError &error) {
    const QString numberAndDescription =
        QStringLiteral("Error #") + QString::number(error.number) + QStringLiteral(": ") + error.description +
        QLatin1Char('.');
    statuslog::append(program, QStringLiteral("No bloom removal plug-in.") + numberAndDescription);
    program.dialogs.reportError(numberAndDescription + kCrLf + kCrLf +
                                QStringLiteral("Blooming removal plug-in not present, cannot remove blooming.") +
                                kCrLf + QStringLiteral("Click to continue."));
}

// Why a pass's entries do not convert: one is no number, or a length or width lies beyond 16 bits.
QString entryProblem(const PassControls &pass) {
    for (const QLineEdit *entry : {pass.saturation, pass.length, pass.width})
        if (!numbers::toNumber(entry->text()))
            return QStringLiteral("not a number");
    return QStringLiteral("out of range");
}

// One pass. Its entries are not validated anywhere, so a pass whose saturation, length or
// width does not convert is skipped, with its log piece saying so: the log must show that an
// enabled pass did not run. A failing call is skipped silently; the passes after it still run.
void runPass(Program &program, engine::RemoveBloomingPlugin &plugin, const PassControls &pass, int passNumber,
             int &flag, engine::Document &document) {
    const std::optional<double> saturation = numbers::toNumber(pass.saturation->text());
    const std::optional<int> length = wholeNumber16(*pass.length);
    const std::optional<int> width = wholeNumber16(*pass.width);
    const QString piece = QStringLiteral(" pass %1...").arg(passNumber);
    if (!saturation || !length || !width) {
        statuslog::append(program, piece + QStringLiteral(" skipped (") + entryProblem(pass) + QLatin1Char(')'));
        return;
    }
    statuslog::append(program, piece);
    yieldToEvents();
    try {
        engineCall(program, [&] { plugin.RemoveBlooms(*saturation, *length, *width, flag, document); });
    } catch (...) {
        // Not reported, by design of the passes.
    }
}

int tickValue(const QCheckBox &box) {
    return box.isChecked() ? 1 : 0;
}

double number(const QLineEdit &entry) {
    return readEntry(entry).required();
}

} // namespace

void runStarizonaPasses(Program &program, engine::Document &document) {
    const BloomRemovalWindow &window = *program.frmBloomRemoval;
    // One flag for the image's passes; whatever the plug-in leaves in it is not read.
    int flag = 0;

    statuslog::append(program, QStringLiteral(" bloom removal..."));
    yieldToEvents();
    std::shared_ptr<engine::RemoveBloomingPlugin> plugin;
    try {
        plugin = program.engine.create<engine::RemoveBloomingPlugin>("Remove_Blooming.Plugin");
    } catch (...) {
        reportMissingPlugin(program, currentError());
    }
    if (cancelled(program))
        return;

    const PassControls passes[] = {{window.chkEnable1, window.txtSat1, window.txtLen1, window.txtWidth1},
                                   {window.chkEnable2, window.txtSat2, window.txtLen2, window.txtWidth2},
                                   {window.chkEnable3, window.txtSat3, window.txtLen3, window.txtWidth3},
                                   {window.chkEnable4, window.txtSat4, window.txtLen4, window.txtWidth4}};
    int passNumber = 0;
    for (const PassControls &pass : passes) {
        ++passNumber;
        if (plugin && pass.enable->isChecked())
            runPass(program, *plugin, pass, passNumber, flag, document);
        yieldToEvents();
        if (cancelled(program))
            return;
    }
}

void runQuillonPlugin(Program &program, engine::Document &document) {
    const BloomRemovalWindow &window = *program.frmBloomRemoval;
    const auto plugin = program.engine.create<engine::QuillonPlugin>("Quillon.Plugin");
    // Left untouched unless asked for: the plug-in keeps its own default.
    if (window.chkRegistry->isChecked())
        plugin->saveSettings = true;
    plugin->bloomLimit = number(*window.txtBloomLimit);
    plugin->starLimit = number(*window.txtStarLimit);
    plugin->fuzzyDistance = number(*window.txtFillDistance);
    plugin->iterations = number(*window.txtBloomIterations);
    plugin->noiseFactor = number(*window.txtNoiseFactor);
    plugin->starRounding = tickValue(*window.chkFixTopBottom);
    plugin->fuzzyActive = tickValue(*window.chkFuzzy);
    plugin->autoLimits = tickValue(*window.chkAuto);
    plugin->starSize = number(*window.txtStarSize);
    plugin->AutoIncrement = number(*window.txtBloomIncrement);
    plugin->starAdjustment = number(*window.txtStarAdjust);
    plugin->leftAdjustment = number(*window.txtLeftAdjust);
    plugin->rightAdjustment = number(*window.txtRightAdjust);
    plugin->fixByRotation = tickValue(*window.chkRotate);
    plugin->displayRotatedStars = tickValue(*window.chkNoStars);
    plugin->minStarSize = number(*window.txtMinStarSize);
    plugin->starFactor = number(*window.txtStarFactor);
    engineCall(program, [&] { plugin->quillonize(document); });
}
