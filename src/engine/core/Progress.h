#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

/// What a long engine call is doing, "n of m", for a caller on another thread to show while
/// it waits. The call updates it (from any of its threads); the caller polls snapshot().
/// Activity, count and total live in one atomic word, so a snapshot is never torn.
class Progress {
public:
    enum class Activity : std::uint8_t {
        None,           // no long operation under way
        AligningFrames, // frames read, aligned and parked for a combine
        CombiningRows,  // rows of the aligned frames combined
        CombiningBias,  // rows of the master bias combined
        CombiningDark,  // rows of the master dark combined
        CombiningFlat,  // rows of the master flat combined
    };

    struct Snapshot {
        Activity activity = Activity::None;
        int done = 0;
        int total = 0;
    };

    /// Starts an activity of `total` steps, none done yet.
    void begin(Activity activity, int total) { word_.store(pack(activity, 0, total), std::memory_order_relaxed); }
    /// Counts steps done; safe from several threads at once.
    void advance(int steps = 1) { word_.fetch_add(static_cast<std::uint64_t>(steps), std::memory_order_relaxed); }
    void end() { word_.store(0, std::memory_order_relaxed); }

    Snapshot snapshot() const {
        const std::uint64_t word = word_.load(std::memory_order_relaxed);
        return {static_cast<Activity>(word >> 56), static_cast<int>(word & kCountMask),
                static_cast<int>((word >> 28) & kCountMask)};
    }

private:
    // activity in bits 56..63, total in bits 28..55, done in bits 0..27: a count never
    // reaches 2^28 (rows or frames), so advancing never carries into the total.
    static constexpr std::uint64_t kCountMask = (std::uint64_t{1} << 28) - 1;
    static std::uint64_t pack(Activity activity, int done, int total) {
        return (static_cast<std::uint64_t>(activity) << 56) |
               ((static_cast<std::uint64_t>(total) & kCountMask) << 28) | (static_cast<std::uint64_t>(done) & kCountMask);
    }

    std::atomic<std::uint64_t> word_{0};
};

/// Ends the activity when the scope is left, also by an exception.
class ProgressScope {
public:
    ProgressScope(Progress *progress, Progress::Activity activity, int total) : progress_(progress) {
        if (progress_)
            progress_->begin(activity, total);
    }
    ~ProgressScope() {
        if (progress_)
            progress_->end();
    }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

    void advance(int steps = 1) {
        if (progress_)
            progress_->advance(steps);
    }

private:
    Progress *progress_;
};

} // namespace engine
