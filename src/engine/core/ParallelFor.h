#pragma once

#include <cstddef>
#include <exception>

namespace engine {

/// Runs body(i) for i in [0, count) on all cores. An exception may not leave an OpenMP
/// region, so the first one thrown is carried out and rethrown once every thread is done.
template <class Body>
void parallelFor(std::ptrdiff_t count, Body &&body) {
    std::exception_ptr failure;
#pragma omp parallel for schedule(dynamic)
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        try {
            body(i);
        } catch (...) {
#pragma omp critical(engine_parallel_for_failure)
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace engine
