#include "pipeline/CombineStage.h"

#include "engine/automation/Application.h"
#include "engine/automation/ObjectRegistry.h"
#include "forms/AlignCombineWindow.h"
#include "forms/MainWindow.h"
#include "pipeline/FrameReport.h"
#include "pipeline/RejectionOutputs.h"
#include "pipeline/RunReports.h"
#include "pipeline/SmartStretch.h"
#include "pipeline/StageSwitches.h"
#include "processing/FrameSelectionOptions.h"
#include "processing/ProcessingApplier.h"
#include "processing/RejectionChoice.h"
#include "state/CurrentError.h"
#include "state/EngineCall.h"
#include "state/EnginePath.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"
#include "viewer/FrameQualityWindow.h"
#include "viewer/ViewFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace {

/// The methods, fixed when the stage begins.
struct CombineChoice {
    int alignType = 2;  // 0 auto correlation, 1 star match, 2 none
    int combineType = 2; // 0 sum, 1 average, 2 median, 3 to 6 the rejection methods
    QString suffix;
    bool clip = false;      // "Sigma clip": a rejection stack
    bool normalize = true;
};

CombineChoice chosenMethods(const AlignCombineWindow &window) {
    CombineChoice choice;
    if (window.Option1->isChecked())
        choice = {0, 0, QStringLiteral("SUM.fts")};
    else if (window.Option2->isChecked())
        choice = {0, 1, QStringLiteral("AVG.fts")};
    else if (window.Option4->isChecked())
        choice = {0, rejection::combineTypeOf(window), QStringLiteral("CLIP.fts"), true,
                  rejectionoutputs::normalizes(window)};
    else
        choice = {0, 2, QStringLiteral("MEDIAN.fts")};
    choice.alignType = window.optComb_Auto->isChecked() ? 0 : window.optComb_Match->isChecked() ? 1 : 2;
    return choice;
}

class CombineStage {
public:
    CombineStage(Program &program, const QString &combineMask)
        : program_(program), window_(*program.frmAlignCombine), combineMask_(combineMask) {}

    bool run() {
        choice_ = chosenMethods(window_);
        state().framesLeftOut.clear();
        state().frameTables.clear();
        if (cancelled())
            return false;
        if (window_.chkAlignImages->isChecked() && !stages::combiningDisabled(program_) && !combineInputFolder())
            return false;
        yieldToEvents();
        if (cancelled())
            return false;
        if (window_.chkAlignCombine->isChecked() && !stages::combiningDisabled(program_) && !combineOutputFolder())
            return false;
        // Outputs saved into the input folder appear in the list; the images just processed
        // stay selected, so the next run works on them again.
        program_.frmControl->File2->refreshKeepingSelection();
        statuslog::append(program_, kCrLf + QStringLiteral("Processing completed."));
        return true;
    }

private:
    ProgramState &state() { return program_.state; }
    bool cancelled() const { return program_.state.cancelRequested; }
    void step(const QString &text) { state().currentStep = text; }
    std::shared_ptr<engine::Document> newDocument() { return program_.engine.create<engine::Document>("MaxIm.Document"); }

    bool combineInputFolder();
    bool combineOutputFolder();
    QStringList framesLeftOut(engine::Document &combined, const QString &savedName);
    void reportFramesLeftOut(const QStringList &leftOut, const QString &savedName);
    void finishCombined(engine::Document &document);
    void reportFrames(const std::vector<engine::FrameRow> &rows, const QString &stackPath,
                      const engine::FrameSelection &rules);
    void reopen(const QString &path, const QString &logAfterOpening);
    void closeAllDocuments();
    void open(engine::Document &document, const QString &path) {
        const std::string file = enginePath(path);
        engineCall(program_, [&] { document.OpenFile(file); });
    }
    /// Saves a combined image: 16-bit, or 32-bit float when the window asks for it.
    void save(engine::Document &document, const QString &path) {
        const std::string file = enginePath(path);
        const int sizeFormat = window_.chkSaveFloat->isChecked() ? 3 : 1;
        engineCall(program_, [&] { document.SaveFile(file, 3, false, sizeFormat); });
    }
    /// The combine document, with the rejection choices set on it for a rejection stack.
    engine::Document &newCombineDocument() {
        state().combineDoc = newDocument();
        frameselection::applyTo(*state().combineDoc, window_);
        if (choice_.clip)
            rejectionoutputs::prepare(window_, *state().combineDoc);
        return *state().combineDoc;
    }
    /// After a rejection stack is saved: its maps beside it when asked; the log's percentages.
    QString afterSaving(engine::Document &combined, const QString &path) {
        if (!choice_.clip)
            return QString();
        if (window_.chkRejectionMaps->isChecked())
            rejectionoutputs::saveMaps(program_, combined, path);
        return rejectionoutputs::rejectedText(combined);
    }

    Program &program_;
    const AlignCombineWindow &window_;
    const QString combineMask_;
    CombineChoice choice_;
};

bool CombineStage::combineInputFolder() {
    const FileListBox &inputs = *program_.frmControl->File2;
    state().imageDocs.assign(static_cast<std::size_t>(inputs.count()) + 1, nullptr);
    step(QStringLiteral("Open input images"));
    statuslog::append(program_, kCrLf + QStringLiteral("Begin align and combine of input images..."));
    yieldToEvents();
    const QString saveName = state().outputPrefix + QStringLiteral("input_combine") + choice_.suffix;
    int inputCount = 0;
    closeAllDocuments();
    for (int index = 0; index < inputs.count(); ++index) {
        yieldToEvents();
        if (!inputs.isSelected(index))
            continue;
        ++inputCount;
        auto &slot = state().imageDocs[static_cast<std::size_t>(index)];
        slot = newDocument();
        open(*slot, inputs.filePath(index));
    }
    if (cancelled())
        return false;
    if (inputCount == 0) {
        program_.dialogs.inform(QStringLiteral("No input images are selected; cannot combine."));
        return true;
    }
    step(QStringLiteral("Combining input images"));
    statuslog::append(program_, QStringLiteral(" combining..."));
    yieldToEvents();
    engine::Document &combined = newCombineDocument();
    engineCall(program_,
               [&] { combined.CombineImages(choice_.alignType, choice_.normalize, choice_.combineType, true); });
    const QStringList leftOut = framesLeftOut(combined, saveName);
    finishCombined(combined);
    const QString path = state().combineOutputFolder + saveName;
    save(combined, path);
    const QString rejected = afterSaving(combined, path);
    const std::vector<engine::FrameRow> frames = combined.frameTable();
    const engine::FrameSelection rules = combined.CombineFrameRules;
    for (auto &document : state().imageDocs)
        document.reset();
    state().combineDoc.reset();
    if (window_.chkOpenAfterCombine->isChecked()) {
        step(QStringLiteral("Opening previously saved file [") + path + QLatin1Char(']'));
        reopen(path, QString());
    }
    statuslog::append(program_, QStringLiteral(" complete. Saved as: ") + saveName + rejected);
    reportFramesLeftOut(leftOut, saveName);
    reportFrames(frames, path, rules);
    return true;
}

bool CombineStage::combineOutputFolder() {
    step(QStringLiteral("Aligning images"));
    statuslog::append(program_, kCrLf + QStringLiteral("Aligning and combining output folder...(may take a long time)..."));
    yieldToEvents();
    closeAllDocuments();
    step(QStringLiteral("Aligning images - create new document"));
    newCombineDocument();
    const QString outputFolder = program_.frmControl->Text1->text();
    const QString savedName = state().outputPrefix + choice_.suffix;
    const QString path = state().combineOutputFolder + savedName;
    if (outputFolder.isEmpty()) {
        program_.dialogs.inform(QStringLiteral("Cannot align and combine images. No output folder was selected."));
    } else {
        statuslog::append(program_, QStringLiteral(" combining..."));
        yieldToEvents();
        step(QStringLiteral("Aligning images - call CombineFiles()"));
        engine::Document &combined = *state().combineDoc;
        const std::string pattern = enginePath(combineMask_);
        try {
            engineCall(program_,
                       [&] { combined.CombineFiles(pattern, choice_.alignType, choice_.normalize, choice_.combineType, true); });
        } catch (...) {
            reportCombineError(program_, currentError(), combineMask_);
            return false;
        }
        const QStringList leftOut = framesLeftOut(combined, savedName);
        step(QStringLiteral("Aligning images - call stretchImage()"));
        finishCombined(combined);
        step(QStringLiteral("Saving aligned/combined image as ") + outputFolder + savedName);
        save(combined, path);
        const QString rejected = afterSaving(combined, path);
        statuslog::append(program_,
                          QStringLiteral(" complete.") + kCrLf + QStringLiteral("Saved as: ") + savedName + rejected);
        reportFramesLeftOut(leftOut, savedName);
        reportFrames(combined.frameTable(), path, combined.CombineFrameRules);
    }
    state().combineDoc.reset();
    if (window_.chkOpenAfterCombine->isChecked()) {
        statuslog::append(program_, kCrLf + QStringLiteral("SmartStretch in progress..."));
        yieldToEvents();
        reopen(path, QStringLiteral("..."));
    }
    return true;
}

// A combine stands for no file until it is saved: it takes the name it will be saved under,
// so that processing steps and their errors name it. Returns its frames left out, each as
// "file (reason)".
QStringList CombineStage::framesLeftOut(engine::Document &combined, const QString &savedName) {
    combined.setDisplayName(savedName.toStdString());
    QStringList leftOut;
    for (const engine::Document::LeftOutFrame &frame : combined.leftOutFrames())
        leftOut << QFileInfo(QFile::decodeName(QByteArray::fromStdString(frame.name))).fileName() +
                       QStringLiteral(" (") + QString::fromStdString(frame.reason) + QLatin1Char(')');
    return leftOut;
}

// A frame that could not be aligned is left out of the stack. The user must see it where
// they look: a log line each after the saved name, and one message listing them.
void CombineStage::reportFramesLeftOut(const QStringList &leftOut, const QString &savedName) {
    if (leftOut.isEmpty())
        return;
    for (const QString &frame : leftOut)
        statuslog::append(program_, kCrLf + QStringLiteral("  left out: ") + frame);
    state().framesLeftOut += leftOut;
    program_.dialogs.inform(QString::number(leftOut.size()) +
                            (leftOut.size() == 1 ? QStringLiteral(" frame was") : QStringLiteral(" frames were")) +
                            QStringLiteral(" left out of ") + savedName + QLatin1Char(':') + kCrLf + kCrLf +
                            leftOut.join(kCrLf));
}

// Processing after the combine, then the 16-bit stretch, as the options say.
void CombineStage::finishCombined(engine::Document &document) {
    if (stages::processingAfterCombine(program_) && !stages::processingDisabled(program_)) {
        statuslog::append(program_, kCrLf + QStringLiteral("Applying processing after combine..."));
        yieldToEvents();
        applyProcessingOptions(program_, document);
    }
    if (window_.chkStretch->isChecked())
        smartstretch::stretchTo16Bits(program_, document);
}

// The frame table beside the stack and the frames left out in the log; with "Open after
// combine." the table is shown in the Frame quality window.
void CombineStage::reportFrames(const std::vector<engine::FrameRow> &rows, const QString &stackPath,
                                const engine::FrameSelection &rules) {
    const QString table = framereport::writeAndLog(program_, rows, stackPath);
    if (table.isEmpty())
        return;
    state().frameTables.append(table);
    if (window_.chkOpenAfterCombine->isChecked())
        showFrameQuality(program_, table, rules);
}

// The saved combine, opened again and shown; with SmartStretch its display limits are set
// and saved with it. It stays open until the next run.
void CombineStage::reopen(const QString &path, const QString &logAfterOpening) {
    state().combineDoc = newDocument();
    engine::Document &reopened = *state().combineDoc;
    open(reopened, path);
    if (!logAfterOpening.isEmpty())
        statuslog::append(program_, logAfterOpening);
    if (window_.chkStretch->isChecked()) {
        const double minStretch = state().minStretch, maxStretch = state().maxStretch;
        engineCall(program_, [&] { smartstretch::setStretchLimits(reopened, minStretch, maxStretch); });
        save(reopened, path);
    }
    showDocument(program_, state().combineDoc);
}

// Nothing of earlier work may stay open: CombineImages combines every open document. A
// failure here is of no consequence to the combine and is ignored.
void CombineStage::closeAllDocuments() {
    try {
        if (state().maximApp)
            state().maximApp->Documents().CloseAll();
    } catch (...) {
    }
}

} // namespace

bool runCombineStage(Program &program, const QString &combineMask) {
    return CombineStage(program, combineMask).run();
}
