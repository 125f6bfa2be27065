// The input/output floor of a night: the time to read every input frame once and write
// every output once with cfitsio alone, one after the other, as a plain program would.
// Nothing is computed; no calibration or stacking can take less than this.
//
// usage: morvane_fits_floor NIGHT OUTPUT [STACKS]
//   NIGHT   a night folder: bias/, dark/, flat/, light/ holding FITS files
//   OUTPUT  where the outputs go: three masters, one file per light, the stacks (16-bit)
//   STACKS  how many stacks the night makes (default 2)

#include <fitsio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> framesIn(const fs::path &folder) {
    std::vector<fs::path> frames;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension == ".fit" || extension == ".fits" || extension == ".fts")
            frames.push_back(entry.path());
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

bool fail(const std::string &what, int status) {
    char text[FLEN_STATUS] = "";
    fits_get_errstatus(status, text);
    std::fprintf(stderr, "%s: %s\n", what.c_str(), text);
    return false;
}

bool readFrame(const fs::path &path, std::vector<float> &pixels, long axes[2]) {
    fitsfile *file = nullptr;
    int status = 0, anyNull = 0;
    fits_open_diskfile(&file, path.c_str(), READONLY, &status);
    fits_get_img_size(file, 2, axes, &status);
    pixels.resize(static_cast<std::size_t>(axes[0]) * static_cast<std::size_t>(axes[1]));
    fits_read_img(file, TFLOAT, 1, static_cast<LONGLONG>(pixels.size()), nullptr, pixels.data(), &anyNull, &status);
    fits_close_file(file, &status);
    return status == 0 || fail("reading " + path.string(), status);
}

bool writeFrame(const fs::path &path, std::vector<float> &pixels, long axes[2]) {
    fitsfile *file = nullptr;
    int status = 0;
    std::error_code ignored;
    fs::remove(path, ignored); // cfitsio does not replace a file
    fits_create_diskfile(&file, path.c_str(), &status);
    fits_create_img(file, USHORT_IMG, 2, axes, &status);
    fits_write_img(file, TFLOAT, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(), &status);
    fits_close_file(file, &status);
    return status == 0 || fail("writing " + path.string(), status);
}

} // namespace

int main(int argc, char **argv) {
    const int stacks = argc == 4 ? std::atoi(argv[3]) : 2;
    if ((argc != 3 && argc != 4) || stacks < 1) {
        std::fprintf(stderr, "usage: morvane_fits_floor NIGHT OUTPUT [STACKS]\n");
        return 2;
    }
    const fs::path night = argv[1], output = argv[2];
    fs::create_directories(output);
    std::vector<fs::path> inputs;
    for (const char *kind : {"bias", "dark", "flat", "light"})
        for (const fs::path &frame : framesIn(night / kind))
            inputs.push_back(frame);
    const std::size_t lights = framesIn(night / "light").size();
    if (inputs.empty()) {
        std::fprintf(stderr, "no FITS frames in %s/bias, dark, flat or light\n", night.c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    std::vector<float> pixels;
    long axes[2] = {0, 0};
    for (const fs::path &input : inputs)
        if (!readFrame(input, pixels, axes))
            return 1;
    const std::size_t outputs = 3 + lights + static_cast<std::size_t>(stacks); // masters, calibrated lights, stacks
    for (std::size_t i = 0; i < outputs; ++i)
        if (!writeFrame(output / ("floor_" + std::to_string(i) + ".fit"), pixels, axes))
            return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("read %zu frames, wrote %zu: %.3f s\n", inputs.size(), outputs, seconds);
    return 0;
}
