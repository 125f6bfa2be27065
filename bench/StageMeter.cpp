/*
 * Measures each stage's wall time, process CPU time and peak resident memory, and keeps every
 * finished stage for a summary and a tab-separated table. start records the clocks and resets the
 * peak; stop must follow it, since it reads key_, name_ and begin_ from the last start.
 */
#include "StageMeter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

namespace bench {
namespace {

void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

/// The peak resident memory since the last reset, in MiB (0 where the system does not say).
double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // VmHWM is given in kB: a value of 524288 gives 512 MiB.
        if (line.rfind("VmHWM:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            double kib = 0.0;
            fields >> kib;
            return kib / 1024.0;
        }
    }
    return 0.0;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Sums user and system time of the whole process, so threads add up: four busy threads for 1 s
    // give about 4 s.
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void printStage(const StageMeter::Stage &stage) {
    std::printf("%-40s %7.2f s  (cpu %6.2f s)  peak %6.0f MiB\n", stage.name.c_str(), stage.seconds,
                stage.cpuSeconds, stage.peakMiB);
    std::fflush(stdout);
}

} // namespace

void StageMeter::start(const std::string &key, const std::string &name) {
    key_ = key;
    name_ = name;
    resetPeakMemory();
    cpuBegin_ = cpuSeconds();
    begin_ = std::chrono::steady_clock::now();
}

const StageMeter::Stage &StageMeter::stop() {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin_).count();
    stages_.push_back({key_, name_, seconds, cpuSeconds() - cpuBegin_, peakMemoryMiB()});
    printStage(stages_.back());
    return stages_.back();
}

void StageMeter::printSummary() const {
    Stage all{"all", "all engine stages"};
    for (const Stage &stage : stages_) {
        all.seconds += stage.seconds;
        all.cpuSeconds += stage.cpuSeconds;
        // Peaks are reset for each stage, so the overall peak is the largest stage's, not a sum.
        all.peakMiB = std::max(all.peakMiB, stage.peakMiB);
    }
    printStage(all);
}

void StageMeter::writeTable(const std::string &path) const {
    std::ofstream table(path);
    table << "stage\tseconds\tcpu_seconds\tpeak_mib\n";
    for (const Stage &stage : stages_)
        table << stage.key << '\t' << stage.seconds << '\t' << stage.cpuSeconds << '\t' << stage.peakMiB << '\n';
}

} // namespace bench
