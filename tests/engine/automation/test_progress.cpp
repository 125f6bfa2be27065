/*
 * Checks the shared progress report. advance calls from four threads are all counted, while
 * activity and total stay as begin set them. A four-frame stack run, polled at each frame load,
 * shows AligningFrames over four frames with fewer than four done, and the report returns to no
 * activity afterwards.
 */
#include "engine/core/Progress.h"
#include "engine/stacking/ImageStack.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using Activity = engine::Progress::Activity;

namespace {

TEST(Progress, CountsFromManyThreadsWithoutDisturbingActivityOrTotal) {
    engine::Progress progress;
    progress.begin(Activity::CombiningRows, 100000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads of 20000 advances each must total 80000; any lost update would show as
            // fewer.
            for (int i = 0; i < 20000; ++i)
                progress.advance();
        });
    for (std::thread &thread : threads)
        thread.join();
    const engine::Progress::Snapshot seen = progress.snapshot();
    EXPECT_EQ(seen.activity, Activity::CombiningRows);
    EXPECT_EQ(seen.done, 80000);
    EXPECT_EQ(seen.total, 100000);
    progress.end();
    EXPECT_EQ(progress.snapshot().activity, Activity::None);
}

// What a caller polling the report sees while a combine reads its frames, and after it.
TEST(Progress, AStackCountsItsFramesAndEndsWithNoActivity) {
    engine::Progress progress;
    std::mutex seenMutex;
    std::vector<engine::Progress::Snapshot> seenAtLoads;
    std::vector<engine::StackFrame> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back({"frame " + std::to_string(i + 1), 32, 24, {}, [&, i] {
                              const std::lock_guard lock(seenMutex);
                              seenAtLoads.push_back(progress.snapshot());
                              return engine::Image(32, 24, 100.0f + static_cast<float>(i));
                          },
                          {}});
    const engine::StackResult result =
        engine::stackFrames(frames, engine::AlignMethod::None, engine::StackMethod::Average, false, &progress);
    // The average of 100, 101, 102 and 103 is 101.5.
    EXPECT_FLOAT_EQ(result.image.at(5, 5), 101.5f);
    // Each frame is read once, the reference too: it is measured and parked from one reading.
    ASSERT_EQ(seenAtLoads.size(), 4u);
    for (const engine::Progress::Snapshot &seen : seenAtLoads) {
        EXPECT_EQ(seen.activity, Activity::AligningFrames);
        EXPECT_EQ(seen.total, 4);
        // done stays below 4 at every load, so a frame is counted only after it has been read.
        EXPECT_LT(seen.done, 4);
    }
    EXPECT_EQ(progress.snapshot().activity, Activity::None);
}

} // namespace
