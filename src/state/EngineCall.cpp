#include "state/EngineCall.h"

#include "state/EngineProgressDisplay.h"
#include "state/Program.h"

#include <QCoreApplication>
#include <QObject>

#include <optional>
#include <thread>
#include <vector>

namespace enginecall_detail {

void runServingEvents(Program &program, const std::function<void()> &work) {
    ProgramState &state = program.state;
    // Events may only be served where the window has locked what a run must not see.
    if (!state.runInProgress) {
        work();
        return;
    }
    // Nested when an action served during a call makes a call of its own; the progress is
    // shown by the outermost.
    std::optional<EngineProgressDisplay> progress;
    if (state.engineCallsInFlight == 0)
        progress.emplace(program);

    // The worker's last act posts `done` to this thread. Posted events are delivered in order,
    // so whatever was posted here during the call (a queued signal, a test's action) is served
    // before the wait ends, however fast the call was. An event still queued for `wakeUp` when
    // it goes is dropped with it.
    QObject wakeUp;
    bool done = false;
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&wakeUp, [&done] { done = true; }, Qt::QueuedConnection);
    });
    ++state.engineCallsInFlight;
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker.join();
    --state.engineCallsInFlight;

    if (state.engineCallsInFlight > 0)
        return;
    std::vector<std::function<void()>> held;
    held.swap(state.afterEngineCall);
    for (std::function<void()> &action : held)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

} // namespace enginecall_detail

bool engineCallInFlight(const Program &program) {
    return program.state.engineCallsInFlight > 0;
}

void afterEngineCall(Program &program, std::function<void()> action) {
    if (engineCallInFlight(program))
        program.state.afterEngineCall.push_back(std::move(action));
    else
        action();
}
