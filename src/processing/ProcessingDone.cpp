/*
 * Validates the processing window's entries when Done is pressed, putting each bad one back to its
 * default. It then either saves the options and hides the window, or tells the user that defaults
 * were set, and in both cases refreshes the main window's summary. repairEntries runs every check
 * regardless of earlier failures. processingDone wraps it so that an exception during the checks
 * is reported and nothing is saved. connectProcessingDone ties this to Command1, with the window
 * as the connection's context.
 */
#include "processing/ProcessingDone.h"

#include "forms/ProcessingWindow.h"
#include "processing/OptionsSummary.h"
#include "state/CurrentError.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "state/SettingsSave.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"
#include "toolkit/OptionButtons.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool isNumericEntry(const QLineEdit &entry) {
    return numbers::isNumeric(entry.text());
}

// Each check puts its defaults back when it fails; all checks run, so that every invalid
// entry is repaired in one Done.
bool repairEntries(ProcessingWindow &window) {
    bool valid = true;
    // Each check is a condition plus a callable that restores defaults. The callable runs only
    // when the condition is false, and any failure clears valid.
    const auto repair = [&valid](bool ok, auto &&putDefaultsBack) {
        if (!ok) {
            putDefaultsBack();
            valid = false;
        }
    };
    // Returns a callable rather than setting the text, so the default is written only when its
    // check fails.
    const auto setText = [](QLineEdit &entry, const char *text) {
        return [&entry, text] { entry.setText(QString::fromLatin1(text)); };
    };

    // Background and midlevel accept any non-empty text, since "auto" is a valid entry there; only
    // an empty entry is repaired.
    repair(!window.txtDDP_BG->text().isEmpty(), setText(*window.txtDDP_BG, "auto"));
    repair(!window.txtDDP_Midlevel->text().isEmpty(), setText(*window.txtDDP_Midlevel, "auto"));
    repair(isNumericEntry(*window.txtDDP_Cutoff), setText(*window.txtDDP_Cutoff, "5"));
    // Width and height are checked and repaired together. A bad value in either selects double
    // size, unticks resize and puts back 765 by 510.
    repair(isNumericEntry(*window.txtMisc_Width) && isNumericEntry(*window.txtMisc_Height), [&window] {
        setOption(*window.optMisc_Double, true);
        window.chkMisc_Resize->setChecked(false);
        window.txtMisc_Width->setText(QStringLiteral("765"));
        window.txtMisc_Height->setText(QStringLiteral("510"));
    });
    // A threshold is checked only while its box is ticked. A bad one unticks the box as well as
    // restoring the threshold.
    repair(!window.chkKernel_Hot->isChecked() || isNumericEntry(*window.txtKernel_thresholdHot), [&window] {
        window.chkKernel_Hot->setChecked(false);
        window.txtKernel_thresholdHot->setText(QStringLiteral("20"));
    });
    repair(!window.chkKernel_Dead->isChecked() || isNumericEntry(*window.txtKernel_thresholdDead), [&window] {
        window.chkKernel_Dead->setChecked(false);
        window.txtKernel_thresholdDead->setText(QStringLiteral("80"));
    });
    repair(isNumericEntry(*window.txtMask_Cutoff), setText(*window.txtMask_Cutoff, "5"));
    repair(isNumericEntry(*window.txtMask_Weight), setText(*window.txtMask_Weight, "50"));
    repair(isNumericEntry(*window.txtFFT_Cutoff), setText(*window.txtFFT_Cutoff, "50"));
    repair(isNumericEntry(*window.txtFFT_Weight), setText(*window.txtFFT_Weight, "30"));
    return valid;
}

} // namespace

bool processingDone(Program &program) {
    ProcessingWindow &window = *program.frmProcess;
    bool valid = false;
    try {
        valid = repairEntries(window);
    } catch (...) {
        // Nothing is saved and the summary stays as it was; the window stays open.
        const ReportedError error = currentError();
        program.dialogs.reportError(QStringLiteral("Error #") + QString::number(error.number) + QStringLiteral(": ") +
                                    error.description + QLatin1Char('.') + kCrLf + kCrLf +
                                    QStringLiteral("An error occurred while validating the entries you just set in the "
                                                   "processing options window."));
        return false;
    }
    if (valid) {
        saveProcessingSettings(program);
        window.hide();
    } else {
        program.dialogs.inform(QStringLiteral("One or more entries in the processing options window were not valid.") +
                               kCrLf + kCrLf + QStringLiteral("As a result, one or more default values have been set.") +
                               kCrLf +
                               QStringLiteral("This means that the processing options may not be set the way you want them."));
    }
    // Runs on both paths, so the summary shows any defaults just put back.
    listOptions(program);
    return valid;
}

void connectProcessingDone(Program &program) {
    // The window is the connection's context, so the connection ends when the window is destroyed.
    QObject::connect(program.frmProcess->Command1, &QPushButton::clicked, program.frmProcess.get(),
                     [&program] { processingDone(program); });
}
