#include "TestProgram.h"

#include "engine/automation/Application.h"
#include "engine/core/AutomationError.h"
#include "forms/MainWindow.h"
#include "state/CurrentError.h"
#include "state/EngineCall.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Long enough never to be reached when the window serves its events; a failure then shows
// as a failed expectation, not as a hung test.
constexpr auto kPatience = 20s;

/// A test program in the middle of a batch run, the only time calls leave the window's thread.
struct RunningProgram {
    RunningProgram() {
        t.prepareWithoutStartup();
        program.state.runInProgress = true;
    }
    TestProgram t;
    Program &program = *t.program;
};

TEST(EngineCall, ReturnsTheCallsValueFromAWorkerThreadDuringARun) {
    RunningProgram running;
    const std::thread::id window = std::this_thread::get_id();
    const auto [value, thread] =
        engineCall(running.program, [] { return std::make_pair(std::string("M42_001.fit"), std::this_thread::get_id()); });
    EXPECT_EQ(value, "M42_001.fit");
    EXPECT_NE(thread, window);

    // Outside a run nothing locks the window's commands, so no event may be served: the call
    // runs where it is made.
    running.program.state.runInProgress = false;
    EXPECT_EQ(engineCall(running.program, [] { return std::this_thread::get_id(); }), window);
}

TEST(EngineCall, RethrowsWhatTheCallThrewUnchanged) {
    RunningProgram running;
    try {
        engineCall(running.program, [] { throw engine::AutomationError(1004, "No alignment found for M42_003_CAL.fit"); });
        ADD_FAILURE() << "nothing was thrown";
    } catch (const engine::AutomationError &error) {
        EXPECT_EQ(error.number(), 1004);
        EXPECT_EQ(error.description(), "No alignment found for M42_003_CAL.fit");
    }
    try {
        engineCall(running.program, []() -> int { throw std::bad_alloc(); });
        ADD_FAILURE() << "nothing was thrown";
    } catch (...) {
        EXPECT_EQ(currentError().number, 7);
    }
    EXPECT_FALSE(engineCallInFlight(running.program));
}

TEST(EngineCall, TheWindowServesItsEventsWhileTheCallRuns) {
    RunningProgram running;
    // The call ends only once a timer of the window's thread has fired three times.
    std::promise<void> timerFired;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            timerFired.set_value();
    });
    timer.start();
    const bool served =
        engineCall(running.program, [&] { return timerFired.get_future().wait_for(kPatience) == std::future_status::ready; });
    EXPECT_TRUE(served);
    EXPECT_GE(ticks, 3);
}

TEST(EngineCall, ActionsHeldDuringACallRunAtTheNextServingOfEvents) {
    RunningProgram running;
    Program &program = running.program;
    std::vector<std::string> order;
    afterEngineCall(program, [&] { order.push_back("at once"); });
    engineCall(program, [&] {
        // As a click served during the call would.
        QMetaObject::invokeMethod(
            qApp, [&] { afterEngineCall(program, [&] { order.push_back("held"); }); }, Qt::BlockingQueuedConnection);
    });
    order.push_back("call returned");
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"at once", "call returned", "held"}));
}

TEST(EngineCall, TheRunsProgressBarShowsTheEnginesProgressThenWhatTheRunSet) {
    RunningProgram running;
    Program &program = running.program;
    QProgressBar &bar = *program.frmControl->runProgress;
    bar.setRange(0, 20);
    bar.setValue(7);
    const QString runFormat = bar.format();
    engine::Progress &progress = program.state.maximApp->progress();

    struct Seen {
        int maximum = 0, value = 0;
        QString text;
    } seen;
    std::promise<void> shown;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (bar.maximum() != 2048 || seen.maximum != 0)
            return;
        seen = {bar.maximum(), bar.value(), bar.text()};
        shown.set_value();
    });
    look.start();
    engineCall(program, [&] {
        progress.begin(engine::Progress::Activity::CombiningRows, 2048);
        progress.advance(512);
        shown.get_future().wait_for(kPatience);
        progress.end();
    });
    EXPECT_EQ(seen.maximum, 2048);
    EXPECT_EQ(seen.value, 512);
    EXPECT_EQ(seen.text, QStringLiteral("Combining rows: 512 of 2048"));
    EXPECT_EQ(bar.maximum(), 20);
    EXPECT_EQ(bar.value(), 7);
    EXPECT_EQ(bar.format(), runFormat);
}

} // namespace
