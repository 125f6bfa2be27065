#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace bench {

/// Times stages and the process's peak resident memory within each. Linux: the peak is
/// reset at the start of a stage (/proc/self/clear_refs) and read at its end (VmHWM).
class StageMeter {
public:
    struct Stage {
        std::string key;          // short name for tables: bias, calibrate, register, ...
        std::string name;
        double seconds = 0.0;     // wall clock
        double cpuSeconds = 0.0;  // user + system, all threads: steadier on a shared machine
        double peakMiB = 0.0;
    };

    void start(const std::string &key, const std::string &name);
    /// Ends the running stage, prints it and keeps it for the summary.
    const Stage &stop();

    const std::vector<Stage> &stages() const { return stages_; }
    void printSummary() const;
    /// Writes "stage, seconds, cpu_seconds, peak_mib" lines, tab-separated, for other tools.
    void writeTable(const std::string &path) const;

private:
    std::string key_, name_;
    std::chrono::steady_clock::time_point begin_;
    double cpuBegin_ = 0.0;
    std::vector<Stage> stages_;
};

} // namespace bench
