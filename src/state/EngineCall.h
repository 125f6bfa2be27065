#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class Program;

namespace enginecall_detail {
/// Runs `work` on a worker thread and serves the window's events until it has finished.
/// `work` keeps its own outcome and throws nothing.
void runServingEvents(Program &program, const std::function<void()> &work);
} // namespace enginecall_detail

/// Runs one long engine call on a worker thread while the window keeps serving its events, as
/// a yield does: repaints, Cancel, the option windows, Open and Info. Meanwhile the engine's
/// progress (frames aligned, rows combined) is shown in the run's progress bar. Returns the
/// call's value, or rethrows what it threw (an AutomationError reaches the caller's reports
/// unchanged).
///
/// Only during a batch run, whose inputs the window has locked (RunInputsLock); elsewhere the
/// call runs directly, as every call did before, since no event may be served there.
///
/// `call` may touch only engine objects: widgets and the program state belong to the window's
/// thread. Calls run one at a time, in the caller's order.
template <class Call>
std::invoke_result_t<Call &> engineCall(Program &program, Call &&call) {
    using Result = std::invoke_result_t<Call &>;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        enginecall_detail::runServingEvents(program, [&] {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<Result> result;
        enginecall_detail::runServingEvents(program, [&] {
            try {
                result.emplace(call());
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}

/// True while an engine call is waited for.
bool engineCallInFlight(const Program &program);

/// Runs `action` at once when no engine call is in flight. Otherwise holds it until the call
/// has returned and then queues it, so that it runs at the next point the window's events are
/// served (the run's next yield): where a click on it was served when calls held the window.
void afterEngineCall(Program &program, std::function<void()> action);
