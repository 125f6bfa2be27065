/*
 * Times the engine calls the image viewer makes, on the synthetic float star field from starField.
 * For each of four stretch curves it builds the lookup table and maps the frame into an 8-bit grey
 * buffer; it then times the mapping alone, whole-frame and rectangle statistics, a 512-bin
 * histogram and the automatic limits. The black and white limits are computed once, before any
 * timing, and every timed call uses them. The grey buffer is allocated once and rewritten by every
 * mapping run. Each figure is the fastest of five rounds, and the slowest restretch is checked
 * against 100 ms.
 */
#include "DisplayBench.h"

#include "ProcessingBench.h"
#include "engine/display/DisplayLimits.h"
#include "engine/display/DisplayMapping.h"
#include "engine/display/ImageStatistics.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

namespace {

// Runs `run` five times back to back and keeps the shortest wall time in milliseconds, so one slow
// round (first-touch page faults, other load) does not count; 1e30 only seeds the minimum.
double bestMilliseconds(const std::function<void()> &run) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto begin = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    return best;
}

} // namespace

int runDisplayBench(int width, int height) {
    std::printf("Viewer work on a %d x %d float star field, best of 5 (OpenCV threads: %d).\n\n", width, height,
                cv::getNumThreads());
    const engine::Image field = starField(width, height);
    const auto [black, white] = engine::automaticDisplayLimits(field);
    // One byte per pixel with rows packed tightly, so the stride handed to mapToGrey is the width
    // in bytes; multiplying in std::size_t keeps a large frame's pixel count from overflowing int.
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::size_t stride = static_cast<std::size_t>(width);

    struct Curve {
        const char *name;
        engine::StretchCurve curve;
    };
    double slowest = 0.0;
    for (const Curve &c : {Curve{"linear", engine::StretchCurve::Linear}, Curve{"square root", engine::StretchCurve::SquareRoot},
                           Curve{"logarithmic", engine::StretchCurve::Logarithmic},
                           Curve{"asinh", engine::StretchCurve::Asinh}}) {
        // The table is built inside the timed lambda because a curve change rebuilds both the
        // table and the mapping.
        const double ms = bestMilliseconds([&] {
            const engine::DisplayLut lut = engine::displayLut(c.curve);
            engine::mapToGrey(field, black, white, lut, grey.data(), stride);
        });
        slowest = std::max(slowest, ms);
        std::printf("restretch, %-12s (table + mapping) %8.1f ms\n", c.name, ms);
    }
    // Built once, outside the timing, so the next line measures the mapping alone.
    const engine::DisplayLut lut = engine::displayLut(engine::StretchCurve::Linear);
    std::printf("marker drag (mapping only)            %8.1f ms\n",
                bestMilliseconds([&] { engine::mapToGrey(field, black, white, lut, grey.data(), stride); }));
    std::printf("statistics of the whole frame         %8.1f ms\n",
                bestMilliseconds([&] { (void)engine::imageStatistics(field); }));
    std::printf("statistics of a 200 x 200 rectangle   %8.1f ms\n",
                bestMilliseconds([&] { (void)engine::imageStatistics(field, {100, 100, 200, 200}); }));
    std::printf("histogram, 512 bins                   %8.1f ms\n",
                bestMilliseconds([&] { (void)engine::pixelHistogram(field, black, white, 512); }));
    std::printf("automatic display limits              %8.1f ms\n",
                bestMilliseconds([&] { (void)engine::automaticDisplayLimits(field); }));
    // Only the restretch rows count toward this verdict, and the exit code is 0 either way.
    std::printf("\nSlowest restretch %s 100 ms.\n", slowest < 100.0 ? "within" : "OVER");
    return 0;
}

} // namespace bench
