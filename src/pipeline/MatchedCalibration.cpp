/*
 * Chooses a calibration group for each light of a matched run. The library and temperature
 * tolerance are read once, at construction. prepare matches each header and loads a group into the
 * editor only when it differs from the one the engine holds. The destructor reloads the group that
 * was active at the start. loadDuringRun wraps every load so that the status log and the
 * Properties button come out as they went in, even when the load throws.
 */
#include "pipeline/MatchedCalibration.h"

#include "forms/MainWindow.h"
#include "groups/CalibrationLibraryActions.h"
#include "groups/GroupFile.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Loading a group empties the status log and enables Properties. During a run the log stays
// as it was (a terminal echoing it sees no change) and Properties stays locked.
template <class Load>
void loadDuringRun(Program &program, Load load) {
    QPushButton &properties = *program.frmControl->Command3;
    const bool propertiesEnabled = properties.isEnabled();
    // Signals are blocked first, so neither the load's emptying of the log nor the restore below
    // announces a change from the log widget.
    const QSignalBlocker quiet(program.frmControl->txtStatusMsgs);
    const QString record = statuslog::text(program);
    const auto restore = [&] {
        statuslog::set(program, record);
        properties.setEnabled(propertiesEnabled);
    };
    try {
        load();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

} // namespace

// The library and tolerance are read only here, so edits to them during the run do not reach it.
MatchedCalibration::MatchedCalibration(Program &program)
    : program_(program), library_(readLibrary(program)), tolerance_(temperatureTolerance(program)),
      selectedGroup_(program.state.activeGroup) {}

MatchedCalibration::~MatchedCalibration() {
    if (!inEngine_)
        return; // the editor still holds the selected group
    try {
        loadDuringRun(program_, [this] { loadGroup(program_); });
    } catch (...) {
        // The selected group's own fault was reported when it was selected; the run is over.
    }
    program_.state.activeGroup = selectedGroup_;
}

bool MatchedCalibration::prepare(const QString &fileName, const engine::FitsHeader &header,
                                 const std::function<void(bool buildMasters)> &setUpGroup) {
    const GroupMatch match = matchGroup(lightHeaderOf(header), library_, tolerance_);
    if (!match.group) {
        statuslog::append(program_, QLatin1Char(' ') + fileName + QStringLiteral(" skipped: ") + match.problem +
                                        QLatin1Char('.'));
        skipped_ << fileName + QStringLiteral(": ") + match.problem;
        // Counted on the shared state as well as in skipped_, so the run's totals include lights
        // that no group matched.
        ++program_.state.imagesSkipped;
        return false;
    }
    const LibraryGroup &group = library_[*match.group];
    if (inEngine_ != match.group) {
        statuslog::append(program_, kCrLf + QStringLiteral("Calibration group ") + group.name +
                                        QStringLiteral(": setting calibration frames..."));
        yieldToEvents();
        // Set before the load, so a load that throws still leaves the destructor to reload the
        // selected group.
        inEngine_ = match.group;
        loadDuringRun(program_, [&] { loadGroupFromFile(program_, group.fileName); });
        // insert returns true only the first time a group appears, so masters are built once per
        // group per run, even when that attempt failed. For lights matching g1, g2, g1, the
        // masters of g1 and g2 are built, and g1 is then reloaded without building them again.
        setUpGroup(mastersTried_.insert(*match.group).second);
    }
    statuslog::append(program_, QStringLiteral(" group ") + group.name + QStringLiteral(" (") + match.why +
                                    QStringLiteral(")..."));
    return true;
}

void MatchedCalibration::reportSkipped() {
    if (skipped_.isEmpty())
        return;
    statuslog::append(program_, QLatin1Char(' ') + skippedSummary(int(skipped_.size())));
    program_.dialogs.inform(QStringLiteral("These images were not calibrated and not saved, since no calibration "
                                           "group matches them:") +
                            kCrLf + kCrLf + skipped_.join(kCrLf));
}

QString skippedSummary(int count) {
    // One image takes the singular; any other count, zero included, takes the plural.
    return count == 1 ? QStringLiteral("1 image skipped, not calibrated.")
                      : QString::number(count) + QStringLiteral(" images skipped, not calibrated.");
}
