#include "NightFixture.h"

#include "forms/MainWindow.h"
#include "state/StatusLog.h"

#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;

/// Holds the engine call `call` in flight until `press` has run on the window's thread, as a
/// click made while the call works: the call can only go on once the window served the click.
void pressDuringCall(CallLog &log, const std::string &call, std::function<void()> press) {
    auto pressed = std::make_shared<std::promise<void>>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    log.afterCall = [=](const std::string &made) {
        if (made != call || done->exchange(true))
            return;
        QMetaObject::invokeMethod(
            qApp,
            [=] {
                press();
                pressed->set_value();
            },
            Qt::QueuedConnection);
        EXPECT_EQ(pressed->get_future().wait_for(20s), std::future_status::ready) << "the window served nothing";
    };
}

TEST(BatchRunDuringCalls, CancelPressedDuringACallEndsTheRunAsACancelDoes) {
    Night night(3);
    Program &program = night.program();
    MainWindow &window = *program.frmControl;
    const auto log = night.recordDocuments();
    bool cancelEnabled = false;
    pressDuringCall(*log, "Calibrate M42_002.fit", [&] {
        cancelEnabled = window.Command2->isEnabled();
        window.Command2->click();
    });
    night.process();

    EXPECT_TRUE(cancelEnabled);
    // The call that was running finished; the run stopped at its next check.
    EXPECT_EQ(log->callsOf("Calibrate").size(), 2u);
    EXPECT_EQ(night.outputFiles(), QStringList{QStringLiteral("M42_001_CAL.fit")});
    EXPECT_EQ(night.dialogs().messageTexts(),
              QStringList{QStringLiteral("Processing canceled. Some files may have been completed before processing "
                                         "was canceled. Please check the output folder to see which files were "
                                         "processed, and which were not.")});
    EXPECT_EQ(statuslog::text(program), QStringLiteral("Processing aborted."));
    EXPECT_TRUE(window.Command5->isEnabled());
    EXPECT_FALSE(window.Command2->isEnabled());
    EXPECT_FALSE(program.state.runInProgress);
}

TEST(BatchRunDuringCalls, OpenPressedDuringACallShowsTheFileAndTheRunGoesOn) {
    Night night(3);
    Program &program = night.program();
    const auto log = night.recordDocuments();
    // Open makes a document in the engine while the run's call works on another.
    pressDuringCall(*log, "Calibrate M42_002.fit", [&] { program.frmControl->Command13->click(); });
    night.process();

    ASSERT_TRUE(program.state.viewedDoc);
    EXPECT_EQ(program.state.viewedDoc->DisplayName(), "M42_001.fit");
    EXPECT_EQ(program.state.viewedDoc->XSize(), Night::kWidth);
    EXPECT_TRUE(night.dialogs().messages.empty()) << night.dialogs().lastMessage().toStdString();
    EXPECT_TRUE(statuslog::text(program).endsWith(QStringLiteral("Processing completed.")));
    ASSERT_EQ(night.outputFiles().size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(night.calibrationError(night.outputFolder + QStringLiteral("M42_00%1_CAL.fit").arg(i + 1), i), 0.5);
    }
}

} // namespace
