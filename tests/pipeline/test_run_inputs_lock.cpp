/*
 * Checks that, while a run is going, the main window disables every command that could change the
 * run's inputs, and afterwards restores every command to its earlier state. A recording hook
 * notices the first SaveFile call and schedules a zero-delay timer. The timer fires during the
 * run's next event-loop yield; it snapshots each command's enabled state, then clicks or triggers
 * several locked commands. After process returns, the snapshots are compared with the states taken
 * before the run.
 */
#include "NightFixture.h"

#include "forms/MainWindow.h"
#include "state/StatusLog.h"

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// lockedDuringRun true means the command must be disabled during the run; false means it keeps
// whatever state it had before.
struct Command { const char *name; bool lockedDuringRun; };

// Everything that would change what a run works on is locked; what the run expects the user
// to reach in its yields (Cancel, option windows, stage switches, viewers) is not.
const Command kCommands[] = {
    {"File1", true}, {"Command3", true}, {"Command9", true}, {"Command8", true}, {"Command14", true},
    {"Label10", true}, {"Label11", true}, {"Label12", true}, {"Text2", true}, {"Text1", true},
    {"txtCombineFolder", true}, {"txtOutputPrefix", true},
    {"file_new", true}, {"file_input", true}, {"file_output", true}, {"file_combine", true},
    {"options_reset", true}, {"tool_convert_CCDSoft", true}, {"tool_make_map", true},
    {"tool_calibration_library", true}, {"options_match_groups", true},
    {"Command13", false}, {"Command12", false}, {"Command6", false}, {"Command7", false},
    {"options_processing", false}, {"options_align_combine", false}, {"option_disable_combine", false},
    {"options_disabled_cal", false}, {"file_exit", false},
};

// Actions are looked up before widgets by object name; a name found as neither fails the test and
// counts as disabled.
bool isEnabled(const MainWindow &window, const char *name) {
    if (const auto *action = window.findChild<QAction *>(QString::fromLatin1(name)))
        return action->isEnabled();
    const auto *widget = window.findChild<QWidget *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget && widget->isEnabled();
}

TEST(RunInputsLock, CommandsThatChangeTheRunsInputsAreLockedInItsYieldsAndRestoredAfter) {
    Night night(3);
    Program &program = night.program();
    MainWindow &window = *program.frmControl;
    // With Command3 enabled beforehand, seeing it disabled during the run proves the lock is real.
    window.Command3->setEnabled(true); // as a selected group leaves it
    const auto log = night.recordDocuments();
    std::map<std::string, bool> duringRun;
    bool cancelEnabled = false;
    // rfind at position 0 is a prefix test. The non-empty duringRun guard limits scheduling to the
    // first SaveFile.
    log->afterCall = [&](const std::string &call) {
        if (call.rfind("SaveFile", 0) != 0 || !duringRun.empty())
            return;
        // As a user would in the next yield: look, then press what can be pressed.
        QTimer::singleShot(0, qApp, [&] {
            for (const Command &c : kCommands)
                duringRun[c.name] = isEnabled(window, c.name);
            cancelEnabled = window.Command2->isEnabled();
            // These presses target locked commands; the run still ending with three outputs and no
            // messages shows they had no effect.
            window.Command14->click();
            window.Command9->click();
            window.file_input->trigger();
            window.options_reset->trigger();
            window.File1->setCurrentRow(-1);
        });
    };
    // The baseline is taken before process, so the comparison afterwards checks that states are
    // restored.
    const std::map<std::string, bool> before = [&] {
        std::map<std::string, bool> states;
        for (const Command &c : kCommands)
            states[c.name] = isEnabled(window, c.name);
        return states;
    }();
    night.process();

    ASSERT_FALSE(duringRun.empty());
    for (const Command &c : kCommands) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(duringRun[c.name], c.lockedDuringRun ? false : before.at(c.name));
        EXPECT_EQ(isEnabled(window, c.name), before.at(c.name));
    }
    // Command2 must be enabled during the run and disabled again afterwards.
    EXPECT_TRUE(cancelEnabled);
    EXPECT_FALSE(window.Command2->isEnabled());
    EXPECT_TRUE(night.dialogs().messageTexts().isEmpty()) << night.dialogs().lastMessage().toStdString();
    EXPECT_EQ(night.outputFiles().size(), 3);
    EXPECT_TRUE(statuslog::text(program).endsWith(QStringLiteral("Processing completed.")))
        << statuslog::text(program).toStdString();
}

} // namespace
