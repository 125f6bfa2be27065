#pragma once

#include <opencv2/core/utility.hpp>

namespace engine {

/// Runs body(i) for i in [0, count) on OpenCV's thread pool; body must not throw. The pixel
/// operations use this between their OpenCV calls rather than OpenMP: OpenMP's threads keep
/// spinning for a while after a loop and would take the cores from OpenCV's next call.
template <class Body>
void parallelRows(int count, Body &&body) {
    cv::parallel_for_(cv::Range(0, count), [&](const cv::Range &range) {
        for (int i = range.start; i < range.end; ++i)
            body(i);
    });
}

} // namespace engine
