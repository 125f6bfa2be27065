#pragma once

#include <opencv2/core/utility.hpp>

#include <exception>
#include <mutex>

namespace engine {

/// Runs body(i) for i in [0, count) on OpenCV's thread pool. The pixel operations use this
/// between their OpenCV calls rather than OpenMP: OpenMP's threads keep spinning for a while
/// after a loop and would take the cores from OpenCV's next call. The first exception thrown
/// is carried out and rethrown once every range is done.
template <class Body>
void parallelRows(int count, Body &&body) {
    std::exception_ptr failure;
    std::mutex failureMutex;
    cv::parallel_for_(cv::Range(0, count), [&](const cv::Range &range) {
        try {
            for (int i = range.start; i < range.end; ++i)
                body(i);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace engine
