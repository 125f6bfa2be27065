/*
 * Shows the engine's progress report in the main window's run progress bar while an object of this
 * class lives. A timer calls poll every 50 ms. The first poll that sees an activity saves the
 * bar's range, value and format, and restore applies that copy and drops it.
 */
#include "state/EngineProgressDisplay.h"

#include "engine/core/Progress.h"
#include "forms/MainWindow.h"
#include "state/Program.h"

#include <QProgressBar>

namespace {

constexpr int kPollMilliseconds = 50;

QString formatOf(engine::Progress::Activity activity) {
    using Activity = engine::Progress::Activity;
    switch (activity) {
    case Activity::AligningFrames: return QStringLiteral("Aligning frames: %v of %m");
    case Activity::CombiningRows: return QStringLiteral("Combining rows: %v of %m");
    case Activity::CombiningBias: return QStringLiteral("Master bias: row %v of %m");
    case Activity::CombiningDark: return QStringLiteral("Master dark: row %v of %m");
    case Activity::CombiningFlat: return QStringLiteral("Master flat: row %v of %m");
    case Activity::None: break;
    }
    return QString();
}

} // namespace

EngineProgressDisplay::EngineProgressDisplay(Program &program) : program_(program) {
    timer_.setInterval(kPollMilliseconds);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    // Without an engine application there is nothing to poll, so the timer is never started and
    // the bar is left alone.
    if (program_.state.maximApp)
        timer_.start();
}

EngineProgressDisplay::~EngineProgressDisplay() {
    restore();
}

void EngineProgressDisplay::poll() {
    const engine::Progress::Snapshot now = program_.state.maximApp->progress().snapshot();
    if (now.activity == engine::Progress::Activity::None || now.total <= 0) {
        restore();
        return;
    }
    QProgressBar &bar = *program_.frmControl->runProgress;
    if (!runState_)
        runState_ = BarState{bar.minimum(), bar.maximum(), bar.value(), bar.format()};
    bar.setFormat(formatOf(now.activity));
    bar.setRange(0, now.total);
    // QProgressBar fills %v and %m with value and maximum, so done 812 of total 2048 reads
    // "Combining rows: 812 of 2048"; a done count above the total is shown as the total.
    bar.setValue(std::min(now.done, now.total));
}

void EngineProgressDisplay::restore() {
    if (!runState_)
        return;
    QProgressBar &bar = *program_.frmControl->runProgress;
    bar.setFormat(runState_->format);
    bar.setRange(runState_->minimum, runState_->maximum);
    bar.setValue(runState_->value);
    runState_.reset();
}
