// Long-run memory check: calibrates and saves the same synthetic light many times, as a
// batch run of hundreds of frames would, and prints the resident memory along the way.
// Usage: morvane_batch_memory <scratch folder> [frames = 500] [size = 512]
#include "../SyntheticNight.h"
#include "engine/automation/Application.h"
#include "engine/automation/Document.h"
#include "engine/core/MemoryPolicy.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// The process's resident memory in MiB, from /proc/self/statm.
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv) {
    engine::keepFreedMemoryForReuse(); // as the program does
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <scratch folder> [frames = 500] [size = 512]\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    const int frames = argc > 2 ? std::atoi(argv[2]) : 500;
    const int size = argc > 3 ? std::atoi(argv[3]) : 512;
    bench::NightPlan plan;
    plan.width = plan.height = size;
    plan.frames = 5;
    plan.lights = 1;
    const bench::NightFiles night = bench::writeSyntheticNight(folder.string(), plan);

    const auto application = std::make_shared<engine::Application>();
    for (const auto &path : night.bias)
        application->CalAddBias(path);
    for (const auto &path : night.dark)
        application->CalAddDark(path);
    for (const auto &path : night.flat)
        application->CalAddFlat(path);
    application->CalSet();

    const fs::path output = folder / "calibrated";
    fs::create_directories(output);
    std::printf("frames of %d x %d: resident memory before the run %.1f MiB\n", size, size, residentMiB());
    double atFifty = 0.0;
    for (int i = 1; i <= frames; ++i) {
        const auto document = application->newDocument();
        document->OpenFile(night.light.front());
        document->Calibrate();
        document->KernelFilter(7, 3);
        document->SaveFile((output / ("light_" + std::to_string(i) + "_CAL.fit")).string(), 3, false, 1);
        application->Documents().CloseAll();
        if (i == 50)
            atFifty = residentMiB();
        if (i % 50 == 0)
            std::printf("image %d: %.1f MiB\n", i, residentMiB());
    }
    if (atFifty > 0.0)
        std::printf("growth from image 50 to image %d: %+.1f %%\n", frames, 100.0 * (residentMiB() / atFifty - 1.0));
    return 0;
}
