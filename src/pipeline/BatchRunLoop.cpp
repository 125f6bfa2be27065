/*
 * Runs one batch reduction of the selected input files. A BatchRunner first applies the
 * calibration options to the engine and prepares the progress bar. It then walks the input list,
 * opening, calibrating, debayering, processing and saving each selected file in turn, and finally
 * hands the combine mask to the combine stage. Between steps it records the step text in
 * state().currentStep, writes to the status log and yields to the event loop, then checks the
 * cancel flag so that Cancel takes effect at the next check. Per-run values live in values_, and
 * open images live in the shared imageDocs slots, indexed by position in the input list.
 */
#include "pipeline/BatchRun.h"

#include "engine/automation/ObjectRegistry.h"
#include "engine/core/ErrorNumbers.h"
#include "forms/AlignCombineWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "groups/Masters.h"
#include "pipeline/CcdSoftKeys.h"
#include "pipeline/CombineStage.h"
#include "pipeline/MatchedCalibration.h"
#include "pipeline/OutputNames.h"
#include "pipeline/RunReports.h"
#include "pipeline/SmartStretch.h"
#include "pipeline/StageSwitches.h"
#include "processing/DebayerStep.h"
#include "processing/ProcessingApplier.h"
#include "state/EngineCall.h"
#include "state/EnginePath.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

/// One run of reduceFile. Each step returns false when the run ends there.
class BatchRunner {
public:
    explicit BatchRunner(Program &program) : program_(program) {}

    // Every exception thrown by any step lands in the catch below and goes to reportRunError. The
    // reset after it runs whether the run finished, stopped early or failed.
    void run() {
        state().imagesSkipped = 0;
        try {
            if (setUp() && runLoop())
                endStage();
        } catch (...) {
            reportRunError(program_, currentError());
        }
        matched_.reset(); // the group selected in the group list comes back into the editor
    }

private:
    ProgramState &state() { return program_.state; }
    FileListBox &inputFiles() { return *program_.frmControl->File2; }
    void step(const QString &text) { state().currentStep = text; }
    bool cancelled() const { return program_.state.cancelRequested; }

    // Throws instead of returning null, so no step has to check for a missing engine application
    // itself.
    engine::Application &application() {
        if (!state().maximApp)
            throw engine::standardError(engine::err::ObjectNotSet, "the imaging application is not running");
        return *state().maximApp;
    }

    // The vector is grown on demand, so any list index gives a valid slot. Assigning to or
    // resetting the returned reference writes straight into the shared vector.
    std::shared_ptr<engine::Document> &slot(int index) {
        auto &docs = state().imageDocs;
        // The input list can be read afresh during a yield; the slots follow it.
        if (docs.size() <= static_cast<std::size_t>(index))
            docs.resize(static_cast<std::size_t>(index) + 1);
        return docs[static_cast<std::size_t>(index)];
    }

    // Throws when the slot is empty, for example when opening was skipped because images are left
    // unopened and a later step still asks for the document.
    engine::Document &documentIn(int index) {
        const auto &document = slot(index);
        if (!document)
            throw engine::standardError(engine::err::ObjectNotSet,
                                        "no image is open for " + inputFiles().fileName(index).toStdString());
        return *document;
    }

    bool setUp();
    void setCalibrationOptions();
    void setUpCalibration();
    void setUpMatchedGroup(bool buildMasters);
    bool runLoop();
    bool reduceEntry(int index);
    void buildSaveName(engine::Document &document);
    void saveImage(engine::Document &document);
    void endStage();

    Program &program_;
    BatchRunValues values_;
    std::unique_ptr<MatchedCalibration> matched_; // each light calibrated with the group it matches
    // setUpMatchedGroup reuses this line to put the image's line back after the group's own log
    // lines.
    QString imageLine_;                           // "Processing image #n of m..."
};

// CalClear drops the calibration of any earlier run before new options are set. With nothing
// selected, the run stops here only when calibration is on. With calibration off it goes on to the
// loop and the combine stage.
bool BatchRunner::setUp() {
    statuslog::set(program_, QString());
    application().CalClear();
    step(QStringLiteral("Entering reduceFile()"));
    setCalibrationOptions();

    statuslog::set(program_, QStringLiteral("Setting up..."));
    step(QStringLiteral("Set application's calibration values (reDim array)"));
    // The vector holds one more slot than there are list entries, matching the sizing used by the
    // combine stage.
    state().imageDocs.assign(static_cast<std::size_t>(inputFiles().count()) + 1, nullptr);
    values_.selectedCount = inputFiles().selectedCount();
    QProgressBar &progress = *program_.frmControl->runProgress;
    progress.setRange(0, values_.selectedCount);
    progress.setValue(0);
    progress.show();
    if (values_.selectedCount == 0 && !stages::calibrationDisabled(program_)) {
        program_.dialogs.inform(QStringLiteral("There are no images selected; nothing to calibrate."));
        return false;
    }

    // This is the default mask of the input folder. buildSaveName replaces it with an
    // output-folder mask once an image is saved.
    values_.combineMask = outputnames::asFolder(inputFiles().path()) + QStringLiteral("*.fit");
    step(QStringLiteral("Set calibration call"));
    if (!stages::calibrationDisabled(program_)) {
        // Matched per image, each group is set up when the first light needs it.
        if (program_.frmControl->options_match_groups->isChecked())
            matched_ = std::make_unique<MatchedCalibration>(program_);
        else
            setUpCalibration();
    }
    values_.imageNumber = 0;
    return true;
}

void BatchRunner::setCalibrationOptions() {
    const GroupEditorWindow &group = *program_.frmDetails;
    engine::Application &app = application();
    step(QStringLiteral("Set application's calibration values (scaling)"));
    // Text that is not a number falls back to a scale of 1; for example, "abc" gives 1.
    app.CalManualScale = numbers::toNumber(group.txtScale_manual->text()).value_or(1);
    // The scale type runs from 0 to 3, and 3 is taken whenever none of the first three options is
    // checked.
    if (group.optScale_None->isChecked())
        app.CalScaleType = 0;
    else if (group.optScale_Duration->isChecked())
        app.CalScaleType = 1;
    else if (group.optScale_DurationTemp->isChecked())
        app.CalScaleType = 2;
    else
        app.CalScaleType = 3;
    // One checkbox drives both the dark and the flat median settings.
    app.CalMedianDark = group.chkMedian->isChecked();
    app.CalMedianFlat = group.chkMedian->isChecked();
    step(QStringLiteral("Set application's calibration values (auto-apply dark to flats)"));
    app.CalAutoFlat = group.chkScale_flats->isChecked();
}

void BatchRunner::setUpCalibration() {
    const GroupEditorWindow &group = *program_.frmDetails;
    const int frames = group.List1->count() + group.List2->count() + group.List3->count();
    if (frames > 3)
        statuslog::set(program_, QStringLiteral("There are more than 3 calibration frames (") + QString::number(frames) +
                                     QStringLiteral(")...please be patient..."));
    statuslog::set(program_, QStringLiteral("Setting calibration frames..."));
    // The yield lets the log show the new line before the long calibration set-up blocks.
    yieldToEvents();
    setCalibration(program_);
    statuslog::append(program_, QStringLiteral("done.") + kCrLf);
    yieldToEvents();
    step(QStringLiteral("Create master frames"));
    // Masters are built only after setCalibration has given the engine its frames.
    createMasters(program_);
}

// Called back from MatchedCalibration::prepare when a light needs a group that is not yet set up.
// It starts from a cleared engine calibration and sets the options again before setting this
// group's frames. prepare decides whether masters are built.
void BatchRunner::setUpMatchedGroup(bool buildMasters) {
    application().CalClear();
    setCalibrationOptions();
    step(QStringLiteral("Set calibration call"));
    setCalibration(program_);
    statuslog::append(program_, QStringLiteral("done."));
    yieldToEvents();
    if (buildMasters) {
        step(QStringLiteral("Create master frames"));
        createMasters(program_, MasterAnnouncements::NewLines);
    }
    // The light's own line goes on after the group's.
    statuslog::append(program_, kCrLf + imageLine_);
}

bool BatchRunner::runLoop() {
    // The entry count is taken once, as the run began its loop.
    const int entries = inputFiles().count();
    // The first false return stops the run, and endStage is then skipped.
    for (int index = 0; index < entries; ++index)
        if (!reduceEntry(index))
            return false;
    return true;
}

// Returns false to end the whole run: on cancel, a calibration failure or a blank save name. It
// returns true to go on, both for entries that are not selected and for lights that the matched
// calibration declines. imageNumber counts only selected entries. For example, with entries 0 to 4
// and only 1 and 3 selected, entry 3 gets image #2 and the log reads "Processing image #2 of
// 2...".
bool BatchRunner::reduceEntry(int index) {
    yieldToEvents();
    if (cancelled())
        return false;
    if (!inputFiles().isSelected(index))
        return true;

    ++values_.imageNumber;
    // A name is built for each image afresh: an image must never be saved under the name
    // of the one before it.
    values_.saveName.clear();
    const QString number = QString::number(values_.imageNumber);
    step(QStringLiteral("Creating MaxIm DL object for selected image #") + number +
         QStringLiteral(", (loop iteration is ") + QString::number(index) + QLatin1Char(')'));
    imageLine_ = QStringLiteral("Processing image #") + number + QStringLiteral(" of ") +
                 QString::number(values_.selectedCount) + QStringLiteral("...");
    // Matched per image, the log keeps a line per image: it says which group took each.
    if (matched_ && values_.imageNumber > 1)
        statuslog::append(program_, kCrLf + imageLine_);
    else
        statuslog::set(program_, imageLine_);
    // The bar's range was set to 0 to selectedCount, so the last selected image fills it.
    program_.frmControl->runProgress->setValue(values_.imageNumber);
    yieldToEvents();

    if (!stages::imagesLeftUnopened(program_)) {
        // The document is stored in its slot before OpenFile, so later steps find it through
        // documentIn.
        const auto document = program_.engine.create<engine::Document>("MaxIm.Document");
        slot(index) = document;
        const std::string path = enginePath(inputFiles().filePath(index));
        engineCall(program_, [&] { document->OpenFile(path); });
        // Header keys are converted right after opening so that every later step reads the
        // converted values. A failure there is reported but does not stop this light.
        convertCcdSoftKeys(program_, *document);
    }
    if (cancelled())
        return false;

    if (!stages::calibrationDisabled(program_)) {
        // When prepare declines a light, its document is dropped and the loop moves on to the next
        // entry.
        if (matched_ && !matched_->prepare(inputFiles().fileName(index), documentIn(index).header(),
                                           [this](bool buildMasters) { setUpMatchedGroup(buildMasters); })) {
            slot(index).reset();
            return true;
        }
        statuslog::append(program_, QStringLiteral(" calibrating..."));
        yieldToEvents();
        engine::Document &document = documentIn(index);
        // A calibration failure gets its own report here and stops the run without reaching the
        // catch in run.
        try {
            engineCall(program_, [&] { document.Calibrate(); });
        } catch (...) {
            reportCalibrationError(program_, currentError());
            return false;
        }
        statuslog::append(program_, QStringLiteral(" done..."));
        yieldToEvents();
    }

    // A colour light is debayered right after calibration; processed in the loop, it is
    // debayered by the applier after the repairs that work on its mosaic.
    if (stages::imageToBeSaved(program_) && !stages::processingInLoop(program_))
        debayerLight(program_, documentIn(index));

    yieldToEvents();
    if (cancelled())
        return false;
    if (stages::imageToBeSaved(program_))
        buildSaveName(documentIn(index));
    if (cancelled())
        return false;
    if (stages::processingInLoop(program_))
        applyProcessingOptions(program_, documentIn(index));
    if (cancelled())
        return false;

    if (stages::imageToBeSaved(program_)) {
        if (values_.saveName.isEmpty()) {
            const QString blank = QStringLiteral("Name for saving files is blank or corrupt; cannot continue.");
            statuslog::append(program_, kCrLf + blank);
            yieldToEvents();
            program_.dialogs.inform(blank);
            // Besides returning false, this raises the cancel flag, just as Cancel would.
            state().cancelRequested = true;
            return false;
        }
        saveImage(documentIn(index));
    }
    // Drops the run's reference to the document once this light is done.
    slot(index).reset();
    return true;
}

// Most lines here only record progress text. The save name depends on the display name, the DDP
// option and whether calibration is off. The combine mask is rebuilt from the output folder text
// for each image.
void BatchRunner::buildSaveName(engine::Document &document) {
    step(QStringLiteral("Building save name and combine mask."));
    const QString displayName = QString::fromStdString(document.DisplayName());
    step(QStringLiteral("Found '.fit'"));
    if (values_.imageNumber == 1)
        step(QStringLiteral("Building root name while processing first image."));
    const bool ddp = program_.frmProcess->optSharp_DDP->isChecked();
    step(ddp ? QStringLiteral("DDP processing is selected.") : QStringLiteral("DDP processing is NOT selected."));
    const bool calibrationDisabled = stages::calibrationDisabled(program_);
    step(QString(ddp ? QStringLiteral("DDP; ") : QStringLiteral("No DDP; ")) +
         (calibrationDisabled ? QStringLiteral("No calibration active.") : QStringLiteral("Calibration is active.")));
    values_.saveName = outputnames::saveName(displayName, ddp, calibrationDisabled);
    values_.combineMask = outputnames::combineMask(program_.frmControl->Text1->text(), ddp, calibrationDisabled);
    step(QStringLiteral("Checking to see if processing options are active."));
}

void BatchRunner::saveImage(engine::Document &document) {
    // The stretch is applied to the document before it is saved, so the saved file carries the
    // stretched values.
    if (program_.frmAlignCombine->chkStretch->isChecked())
        smartstretch::stretchTo16Bits(program_, document);
    // The prefix can be changed during a yield; it is checked where it is used.
    const QString prefix = state().outputPrefix;
    const QString prefixProblem = outputnames::prefixProblem(prefix);
    if (!prefixProblem.isEmpty())
        throw engine::standardError(engine::err::InvalidCall, prefixProblem.toStdString());
    statuslog::append(program_, kCrLf + QStringLiteral("Saving as ") + prefix + values_.saveName + QStringLiteral("..."));
    yieldToEvents();
    // The path is built from the output folder text, the input folder, the prefix and the save
    // name.
    const QString path =
        outputnames::outputPath(program_.frmControl->Text1->text(), inputFiles().path(), prefix, values_.saveName);
    step(QStringLiteral("Saving image ") + QString::fromStdString(document.DisplayName()) +
         QStringLiteral(" using filename ") + path);
    const std::string target = enginePath(path);
    engineCall(program_, [&] { document.SaveFile(target, 3, false, 1); });
    statuslog::append(program_, QStringLiteral(" - saved..."));
    yieldToEvents();
}

// Cancel is checked once more after a final yield, so a cancel that arrives late in the last image
// still skips the combine.
void BatchRunner::endStage() {
    yieldToEvents();
    if (cancelled())
        return;
    program_.frmControl->Command2->setEnabled(false);
    // Skipped lights are reported only when the combine stage returns true and calibration was
    // matched per image.
    if (runCombineStage(program_, values_.combineMask) && matched_)
        matched_->reportSkipped();
}

} // namespace

// Each call builds a fresh runner, so values_, matched_ and imageLine_ start empty every run.
void reduceFile(Program &program) {
    BatchRunner(program).run();
}
