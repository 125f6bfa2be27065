/*
 * Hands a group's frames or masters to the engine's calibration set, then builds, stamps and saves
 * new master frames. setCalibration must run first. For each kind it adds the existing master and
 * clears that kind's need flag, or else adds the listed frames, walking every row so that the last
 * row becomes current. createMasters then builds only the masters still needed. For each one it
 * combines a master, reads header values from the current frame, writes them as stamps and saves
 * the master beside the group file. byKind picks among values given in bias, dark, flat order, so
 * one code path serves all three kinds.
 */
#include "groups/Masters.h"

#include "engine/automation/Application.h"
#include "engine/automation/ObjectRegistry.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/fits/FitsFile.h"
#include "engine/plugins/ScrubberPlugin.h"
#include "forms/GroupEditorWindow.h"
#include "forms/ProcessingWindow.h"
#include "groups/FrameHeaders.h"
#include "groups/FrameKind.h"
#include "groups/GroupFile.h"
#include "state/EngineCall.h"
#include "state/EnginePath.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>

#include <functional>
#include <memory>

namespace {

const QString kBlankLine = kCrLf + kCrLf;
const QString kFramesMayDiffer = QStringLiteral("Calibration frames may be of different sizes, have a bad header, etc.");

// The member-function pointers let one engineCall serve all three kinds. A false result is treated
// by setCalibration as the engine refusing the file.
bool addToCalibrationSet(Program &program, FrameKind kind, const QString &path) {
    using AddFrame = bool (engine::Application::*)(const std::string &);
    AddFrame bias = &engine::Application::CalAddBias, dark = &engine::Application::CalAddDark,
             flat = &engine::Application::CalAddFlat;
    engine::Application &app = *program.state.maximApp;
    const std::string file = enginePath(path);
    return engineCall(program, [&] { return (app.*byKind(kind, bias, dark, flat))(file); });
}

std::shared_ptr<engine::Document> combineMaster(Program &program, FrameKind kind) {
    using CombineMaster = std::shared_ptr<engine::Document> (engine::Application::*)();
    CombineMaster bias = &engine::Application::CalMasterBias, dark = &engine::Application::CalMasterDark,
                  flat = &engine::Application::CalMasterFlat;
    engine::Application &app = *program.state.maximApp;
    return engineCall(program, [&] { return (app.*byKind(kind, bias, dark, flat))(); });
}

// Returns a reference into ProgramState, so an assignment through it keeps the combined master
// alive there until createMasters resets it.
std::shared_ptr<engine::Document> &masterDocument(ProgramState &state, FrameKind kind) {
    return byKind(kind, state.masterBiasDoc, state.masterDarkDoc, state.masterFlatDoc);
}

// For a dark, for example, the message is "The Dark frame [" + path + "] could not be loaded."; a
// flat is called a Flat-field frame.
QString refusedFrameMessage(FrameKind kind, const QString &path) {
    static const QString bias = QStringLiteral("The Bias frame ["), dark = QStringLiteral("The Dark frame ["),
                         flat = QStringLiteral("The Flat-field frame [");
    return byKind(kind, bias, dark, flat) + path + QStringLiteral("] could not be loaded.");
}

QString statusAnnouncement(FrameKind kind, int frameCount) {
    return QStringLiteral("Creating master ") + kindText(kind) + QStringLiteral(" from ") + QString::number(frameCount) +
           QStringLiteral(" input files...");
}

// A header keyword with the value to write on the master. buildMaster skips any blank value.
struct Stamp {
    const char *keyword;
    engine::FitsValue value;
};

// Y binning takes the X binning value; the frames' own Y binning is not read.
std::vector<Stamp> masterStamps(const ProgramState &state, FrameKind kind) {
    const engine::FitsValue &temperature = byKind(kind, state.biasTemp, state.darkTemp, state.flatTemp);
    const engine::FitsValue &bin = byKind(kind, state.biasBin, state.darkBin, state.flatBin);
    // IMAGETYP gets the kind's label followed by four spaces. A flat gets five stamps, the usual
    // four plus FILTER from flatFilter; a bias or dark gets four.
    std::vector<Stamp> stamps{{"CCD-TEMP", temperature},
                              {"IMAGETYP", kindLabel(kind).toStdString() + "    "},
                              {"XBINNING", bin},
                              {"YBINNING", bin}};
    if (kind == FrameKind::Flat)
        stamps.push_back({"FILTER", state.flatFilter});
    return stamps;
}

// A failed step of a master build is reported and the next step is still attempted.
void attemptStep(Program &program, const QString &kindLabelText, const std::function<void()> &step) {
    // Only AutomationError is caught and reported. Any other exception propagates out of
    // buildMaster.
    try {
        step();
    } catch (const engine::AutomationError &error) {
        program.dialogs.reportError(QStringLiteral("Error while creating master calibration frames #") +
                                    QString::number(error.number()) + QStringLiteral(": ") + kCrLf +
                                    QString::fromStdString(error.description()) + kBlankLine +
                                    QStringLiteral("Unable to create master ") + kindLabelText +
                                    QStringLiteral(" calibration frames.") + kBlankLine + kFramesMayDiffer);
    }
}

void reportFatalMasterError(Program &program, const QString &kindLabelText, const engine::AutomationError &error) {
    // ObjectNotSet, the error fixDisplayLimits raises when no master was combined, gets an
    // explanation of the likely cause instead of the engine's own description.
    const QString text =
        error.number() == engine::err::ObjectNotSet
            ? QStringLiteral("No master calibration frame exists or could be created.") + kCrLf +
                  QStringLiteral("This usually means that no valid calibration frames were located from which to "
                                 "create a master frame.")
            : QString::fromStdString(error.description());
    program.dialogs.reportError(QStringLiteral("FATAL ERROR while creating master calibration frames. Error #") +
                                QString::number(error.number()) + QStringLiteral(": ") + kCrLf + text + kBlankLine +
                                QStringLiteral("Unable to create master ") + kindLabelText +
                                QStringLiteral(" calibration frame."));
}

// Reading and reassigning the display limits fixes them on the master; with no master
// document this is the fatal error 91.
void fixDisplayLimits(const std::shared_ptr<engine::Document> &document) {
    if (!document)
        throw engine::standardError(engine::err::ObjectNotSet);
    const double maximum = document->StretchMax();
    document->SetStretchMax(maximum);
    const double minimum = document->StretchMin();
    document->SetStretchMin(minimum);
}

// All three conditions must hold: the need flag is still set (setCalibration clears it when a
// master was used), at least one frame is listed, and the Create Master box is ticked.
bool mastersWanted(Program &program, FrameKind kind) {
    return needMaster(program.state, kind) && frameList(*program.frmDetails, kind).count() > 0 &&
           createMasterBox(*program.frmDetails, kind).isChecked();
}

// Builds one master; false when a fatal error stops master creation.
bool buildMaster(Program &program, FrameKind kind, MasterAnnouncements announcements) {
    ProgramState &state = program.state;
    const QListWidget &list = frameList(*program.frmDetails, kind);
    const QString path = masterPath(program, state.activeGroup, kind);
    // The old master is removed before anything else, so a build that stops early leaves no master
    // from the previous frames at the path.
    if (QFileInfo(path).isFile())
        QFile::remove(path);
    const QString kindLabelText = kindLabel(kind);

    // ReplaceLog starts the log afresh with the bias line and ends each "saved." with CR LF, so
    // the dark and flat lines begin on new lines. NewLines puts CR LF before each announcement
    // instead. Twelve dark frames give "Creating master " + kindText + " from 12 input files...".
    if (announcements == MasterAnnouncements::NewLines)
        statuslog::append(program, kCrLf + statusAnnouncement(kind, list.count()));
    else if (kind == FrameKind::Bias)
        statuslog::set(program, statusAnnouncement(kind, list.count()));
    else
        statuslog::append(program, statusAnnouncement(kind, list.count()));
    // Gives pending events, such as painting the new log text, a turn before the combine starts.
    yieldToEvents();

    std::shared_ptr<engine::Document> &document = masterDocument(state, kind);
    // A failed combine is only reported here and leaves the document as it was. If the document is
    // still null, fixDisplayLimits raises the fatal error below.
    attemptStep(program, kindLabelText, [&] { document = combineMaster(program, kind); });
    try {
        fixDisplayLimits(document);
    } catch (const engine::AutomationError &error) {
        reportFatalMasterError(program, kindLabelText, error);
        // Returning false makes createMasters skip the kinds that come after this one.
        return false;
    }
    // setCalibration made each row current in turn, so this item is normally the last listed
    // frame, and its header supplies the stamp values. With no current item, an empty path is
    // passed.
    const QListWidgetItem *current = list.currentItem();
    const QString framePath = current ? current->text() : QString();
    attemptStep(program, kindLabelText, [&] { readFrameAttributes(program, framePath); });
    // A stamp the frames' headers did not provide (IMAGETYP was not exactly the kind's word)
    // must not blank the master's own value: later runs scale darks by it.
    for (const Stamp &stamp : masterStamps(state, kind))
        if (!engine::isBlank(stamp.value))
            attemptStep(program, kindLabelText, [&] { document->SetFITSKey(stamp.keyword, stamp.value); });
    const std::string file = enginePath(path);
    attemptStep(program, kindLabelText,
                [&] { engineCall(program, [&] { document->SaveFile(file, 3, false, 1); }); });
    statuslog::append(program, QStringLiteral("saved.") +
                                   (announcements == MasterAnnouncements::NewLines ? QString() : kCrLf));
    return true;
}

} // namespace

void scrubFrame(Program &program, const QString &path) {
    // Each call opens the frame in a fresh engine document and later saves it back over the same
    // file.
    const auto document = program.engine.create<engine::Document>("MaxIm.Document");
    const std::string file = enginePath(path);
    // Scrubbing rewrites the raw frame in place as 16 bits; a float or signed frame would
    // lose its values for good.
    const bool survivesSave = engineCall(program, [&] {
        document->OpenFile(file);
        return engine::survivesSixteenBitSave(document->imageArray());
    });
    // The frame is left unscrubbed, but setCalibration still adds it to the calibration set
    // afterwards.
    if (!survivesSave) {
        program.dialogs.inform(QStringLiteral("The frame [") + path +
                               QStringLiteral("] was not scrubbed: its pixel values are not all whole numbers from 0 "
                                              "to 65535, so rewriting it as a 16-bit file would change them. It is "
                                              "used as it is."));
        return;
    }
    const auto scrubber = program.engine.create<engine::ScrubberPlugin>("Scrubber.Plugin");
    scrubber->ImageAvgIntensity = 10;
    scrubber->RowsOrColumns = std::string(1, 'R'); // not = "R": GCC 12 reports a false -Wrestrict
    scrubber->DoRowAverage = false;
    scrubber->DoImageAverage = true;
    // Scrubbing and saving share one engineCall, so a failure of either propagates to
    // setCalibration.
    engineCall(program, [&] {
        scrubber->scrub(*document);
        document->SaveFile(file, 3, false, 1);
    });
}

void setCalibration(Program &program) {
    ProgramState &state = program.state;
    engine::Application &app = *state.maximApp;
    // For each kind, the set receives either the master alone or the raw frames. Both go in only
    // when the engine refuses the master, which then falls through to the frames.
    for (FrameKind kind : kFrameKinds) {
        const QString master = masterPath(program, state.activeGroup, kind);
        // An empty activeGroup never uses a master, even if a file named "_master_BIAS.fit" exists
        // in the home folder.
        if (!state.activeGroup.isEmpty() && QFileInfo(master).isFile()) {
            // The master stands for every raw frame of its kind. One the engine refuses (a
            // damaged file) is reported and the raw frames take its place; a new master is
            // then built from them.
            if (addToCalibrationSet(program, kind, master)) {
                // needMaster returns an assignable flag. Clearing it keeps createMasters from
                // rebuilding the master that was just handed to the engine.
                needMaster(state, kind) = false;
                continue;
            }
            program.dialogs.inform(refusedFrameMessage(kind, master));
        }
        QListWidget &list = frameList(*program.frmDetails, kind);
        // Flats are never scrubbed. Bias and dark frames are scrubbed when the Processing window's
        // Scrub box is ticked.
        const bool scrub = kind != FrameKind::Flat && program.frmProcess->chkScrub->isChecked();
        for (int row = 0; row < list.count(); ++row) {
            // The current entry is the one createMasters reads the frame attributes from.
            list.setCurrentRow(row, QItemSelectionModel::NoUpdate);
            const QString path = list.item(row)->text();
            if (scrub)
                scrubFrame(program, path);
            // A refused frame is reported and skipped, and the remaining rows are still added.
            if (!addToCalibrationSet(program, kind, path))
                program.dialogs.inform(refusedFrameMessage(kind, path));
        }
    }
    // Unlike the add calls above, a CalSet failure is reported here and does not propagate.
    try {
        engineCall(program, [&] { app.CalSet(); });
    } catch (const engine::AutomationError &error) {
        program.dialogs.reportError(QStringLiteral("Error ") + QString::number(error.number()) + QStringLiteral(": ") +
                                    QString::fromStdString(error.description()) + kBlankLine +
                                    QStringLiteral("Unable to create master calibration frames.") + kBlankLine +
                                    kFramesMayDiffer);
    }
}

// Kinds are built in kFrameKinds order, and a fatal error in one skips the rest. Either way the
// master documents are released afterwards.
void createMasters(Program &program, MasterAnnouncements announcements) {
    for (FrameKind kind : kFrameKinds) {
        if (mastersWanted(program, kind) && !buildMaster(program, kind, announcements))
            break;
    }
    for (FrameKind kind : kFrameKinds)
        masterDocument(program.state, kind).reset();
}

// The notice frame and the Create Master boxes swap places, and hideStatusFrame reverses exactly
// these steps.
void showStatusFrame(Program &program, const QString &title, const QString &message) {
    GroupEditorWindow &editor = *program.frmDetails;
    editor.lblTitle->setText(title);
    editor.lblMsg->setText(message);
    editor.frmStatus->setVisible(true);
    for (FrameKind kind : kFrameKinds)
        createMasterBox(editor, kind).setVisible(false);
}

void hideStatusFrame(Program &program) {
    GroupEditorWindow &editor = *program.frmDetails;
    editor.lblTitle->clear();
    editor.lblMsg->clear();
    editor.frmStatus->setVisible(false);
    for (FrameKind kind : kFrameKinds)
        createMasterBox(editor, kind).setVisible(true);
}

void setCalibrationOnSave(Program &program) {
    const QString message =
        QStringLiteral("You selected 'Set Calibration on save.'") +
        QStringLiteral("If you have a large number of calibration frames, this can take a long time. ") +
        QStringLiteral("The exact amount of time depends on the number of frames, the size of the frames, ") +
        QStringLiteral("and the combine method. For example, a median combine of your calibration frames ") +
        QStringLiteral("will take longer than an average combine. But a median combine is the best method ") +
        QStringLiteral("for combining calibration frames because it does the best job of removing things ") +
        QStringLiteral("like cosmic ray hits.") + kBlankLine +
        QStringLiteral("So hang tight, and wait until this operation competes. ") +
        QStringLiteral("This message will display until the operation finishes.");
    showStatusFrame(program, QStringLiteral("Long Operation Underway"), message);
    try {
        setCalibration(program);
        createMasters(program);
    } catch (...) {
        // The notice must not stay up over the caller's report of the failure.
        hideStatusFrame(program);
        throw;
    }
    hideStatusFrame(program);
}
