#pragma once

#include "engine/automation/Application.h"
#include "engine/automation/Document.h"
#include "engine/fits/FitsValue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

/// The values that the stages of the program share, for the whole run of the program.
/// One object, owned by Program; nothing here is global.
struct ProgramState {
    // Start-up and core
    std::shared_ptr<engine::Application> maximApp;
    QString homeFolder;          // where group files and masters live, ending with the separator
    QString activeGroup;         // name of the loaded calibration group
    QString versionString;       // "major.minor.revision"
    QString decimalSeparator;    // "." or ","
    bool cancelRequested = false;
    QString currentStep;         // step of a batch run in progress, quoted by error messages
    bool groupListLoading = false;
    bool runInProgress = false;  // a batch run is between its start and its end
    bool closeAfterRun = false;  // the main window was closed during a run: close once it stops
    int imagesSkipped = 0;       // images the last run left uncalibrated: no calibration group matched
    bool abortLogOwed = false;   // the run was stopped: "Processing aborted." is its last log line
    int engineCallsInFlight = 0; // engine calls waited for on a worker thread (EngineCall.h)
    std::vector<std::function<void()>> afterEngineCall; // actions held until those calls return
    std::vector<std::shared_ptr<engine::Document>> imageDocs; // one slot per input file entry
    std::shared_ptr<engine::Document> combineDoc;
    QStringList framesLeftOut;   // the last run's combines left these out, "file (reason)" each
    QString outputPrefix;
    QStringList frameTables;     // the frame tables the last run's combines wrote, in order
    QString combineOutputFolder;
    double minStretch = 0.0;
    double maxStretch = 0.0;
    bool loadingSettings = false;
    QString startupStep;

    // Groups
    QString bias_path, dark_path, flat_path;
    bool needMasterBias = false, needMasterDark = false, needMasterFlat = false;

    // Frame headers: values as read, a number or a text
    engine::FitsValue frameImageType, frameFilter;
    engine::FitsValue refExptime, refCcdTemp, refXbin, refYbin, refNaxis1, refNaxis2;
    engine::FitsValue biasTemp, biasBin, darkTemp, darkBin, flatTemp, flatBin, flatFilter;

    // Group editor
    bool editorHoldsNewGroup = false; // New Group cleared the editor; no file loaded into it yet
    class QListWidget *popupList = nullptr;
    bool startInInputFolder = false;
    QString lastAddFolder;    // folder of the group editor's last Add of any kind
    QString exposureFromFlat; // a new group's exposure as taken from a flat, until a dark replaces it

    // Masters, held only while createMasters runs
    std::shared_ptr<engine::Document> masterBiasDoc, masterDarkDoc, masterFlatDoc;

    // The document of the last Open
    std::shared_ptr<engine::Document> viewedDoc;
};
