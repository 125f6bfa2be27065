#pragma once

#include "groups/CalibrationLibrary.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>

class Program;
namespace engine { class FitsHeader; }

/// The calibration of a run with "Match calibration group to each image" ticked: each light
/// takes the group its header calls for. The groups' calibration sets are swapped in the
/// engine when the group changes from one light to the next; each group's masters are built
/// the first time a light needs them. At the end the group selected in the group list is
/// loaded again.
class MatchedCalibration {
public:
    explicit MatchedCalibration(Program &program);
    ~MatchedCalibration();
    MatchedCalibration(const MatchedCalibration &) = delete;
    MatchedCalibration &operator=(const MatchedCalibration &) = delete;

    /// Chooses the group of the light `fileName` and makes its calibration set the engine's,
    /// logging why; `setUpGroup` hands the group loaded in the editor to the engine (options,
    /// frames, masters when `buildMasters`). False, after logging the file and what failed,
    /// when no group matches: the light is then neither calibrated nor saved.
    bool prepare(const QString &fileName, const engine::FitsHeader &header,
                 const std::function<void(bool buildMasters)> &setUpGroup);

    /// At the run's end: "Processing completed." gets the count of images skipped, and a
    /// message lists them with the reason.
    void reportSkipped();

private:
    Program &program_;
    std::vector<LibraryGroup> library_;
    double tolerance_;
    std::optional<std::size_t> inEngine_; // the group whose calibration set the engine holds
    std::set<std::size_t> mastersTried_;  // groups whose masters this run has built or tried
    QStringList skipped_;                 // "file: reason"
    QString selectedGroup_;               // activeGroup when the run began
};

/// The end of a run's log when it skipped `count` images.
QString skippedSummary(int count);
