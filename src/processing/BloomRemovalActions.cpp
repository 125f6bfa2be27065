/*
 * Connects the processing window's bloom box and options button, and the bloom removal window's
 * Reset and Done buttons. Before connecting, it fills the window's stored controls from the
 * settings store. The bloom box's state and the bloom removal window's method choice are kept
 * consistent in two places: when the box is ticked, and when Done is pressed.
 */
#include "processing/BloomRemovalActions.h"

#include "forms/BloomRemovalWindow.h"
#include "forms/ProcessingWindow.h"
#include "forms/StatusMessageWindow.h"
#include "processing/BloomSettings.h"
#include "state/Program.h"
#include "state/SettingsStore.h"
#include "toolkit/Dialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

bool anyPassEnabled(const BloomRemovalWindow &window) {
    const QList<QCheckBox *> passes = window.passBoxes();
    return std::any_of(passes.begin(), passes.end(), [](const QCheckBox *pass) { return pass->isChecked(); });
}

void bloomBoxTicked(Program &program) {
    const BloomRemovalWindow &bloom = *program.frmBloomRemoval;
    // The tick is refused only for the optStarizona method with no pass enabled. While settings
    // are loading, the tick is kept as loaded, whatever the passes are.
    if (!bloom.optStarizona->isChecked() || anyPassEnabled(bloom) || program.state.loadingSettings)
        return;
    program.dialogs.inform(QStringLiteral("No blooming passes are enabled. Please enable 1 or more passes."));
    // Unticking sends toggled with false, which the connection ignores, so the message is not
    // shown twice.
    program.frmProcess->chkRemoveBlooming->setChecked(false);
}

void resetQuillonSettings(Program &program) {
    // A section that was never stored leaves nothing to delete.
    program.settings.deleteSettingsSection(kQuillonApplication, QStringLiteral("Resume"));
    // Reloading after the section is deleted puts each stored control back to its default, because
    // no stored key remains.
    getBloomSettings(program);
}

void bloomRemovalDone(Program &program) {
    BloomRemovalWindow &window = *program.frmBloomRemoval;
    QCheckBox &bloomBox = *program.frmProcess->chkRemoveBlooming;
    if (window.optStarizona->isChecked()) {
        // With no pass enabled the bloom box is forced off. With passes enabled and
        // chkAutoBloomRemoval ticked it is forced on. Otherwise it stays as the user left it.
        if (!anyPassEnabled(window))
            bloomBox.setChecked(false);
        else if (window.chkAutoBloomRemoval->isChecked())
            bloomBox.setChecked(true);
    } else if (window.optBuiltIn->isChecked()) {
        // For the built-in method, Done only saves. Whether anything is written depends on
        // saveBloomSettings' own tests.
        saveBloomSettings(program);
    }
    window.hide();
}

} // namespace

void connectBloomRemoval(Program &program) {
    ProcessingWindow &process = *program.frmProcess;
    BloomRemovalWindow &bloom = *program.frmBloomRemoval;

    program.frmMsg->progressBar->resize(0, program.frmMsg->progressBar->height());
    getBloomSettings(program);

    QObject::connect(process.chkRemoveBlooming, &QCheckBox::toggled, &process, [&program](bool ticked) {
        if (ticked)
            bloomBoxTicked(program);
    });
    QObject::connect(process.Command2, &QPushButton::clicked, &process,
                     [&program] { program.dialogs.showModal(*program.frmBloomRemoval); });
    QObject::connect(bloom.Command3, &QPushButton::clicked, &bloom, [&program] { resetQuillonSettings(program); });
    QObject::connect(bloom.Command1, &QPushButton::clicked, &bloom, [&program] { bloomRemovalDone(program); });
}
