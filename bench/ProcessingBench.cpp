/*
 * Times the engine's Document processing members, on a synthetic float star field, against the
 * OpenCV primitive each one rests on, then times debayering against OpenCV's 16-bit demosaicing.
 * starField builds the field, and rows pairs each member call with its primitive.
 * runProcessingBench resets the document to the field before each timed member run, and gives each
 * primitive run a fresh copy of the field. It prints the member's time beside the primitive's,
 * once with a newly allocated output and once with the previous output reused, and their ratios. A
 * bad-pixel map built from a synthetic dark is written into mapFolder first, and the Application's
 * MapFolder points there, so the RemoveBadPixels row finds it.
 */
#include "ProcessingBench.h"

#include "engine/automation/Application.h"
#include "engine/automation/Document.h"
#include "engine/core/ImageMat.h"
#include "engine/processing/BadPixelMap.h"
#include "engine/processing/Debayer.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench {

using engine::Image;

// Fixed seed 5, so every run sees the same field: a 1000 ADU background rising 0.02 per pixel in x
// and 0.01 in y, with Gaussian noise of sigma 12. One star falls per 8000 pixels (4096 x 4096
// gives 2097). Peaks of 200 * 100^u span 200 to 20000 and sigmas span 1.2 to 2.7.
Image starField(int width, int height) {
    Image image(width, height);
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 12.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = 1000.0f + 0.02f * x + 0.01f * y + noise(random);
    std::uniform_real_distribution<double> where(0.0, 1.0);
    const int stars = width * height / 8000;
    for (int s = 0; s < stars; ++s) {
        const double cx = where(random) * width, cy = where(random) * height;
        const double peak = 200.0 * std::pow(100.0, where(random)), sigma = 1.2 + 1.5 * where(random);
        // Each star is drawn within a box of 4 sigma, rounded up (sigma 2.7 gives 11), clipped to
        // the frame for stars near an edge.
        const int r = static_cast<int>(std::ceil(4 * sigma));
        for (int y = std::max(0, int(cy) - r); y <= std::min(height - 1, int(cy) + r); ++y)
            for (int x = std::max(0, int(cx) - r); x <= std::min(width - 1, int(cx) + r); ++x)
                image.at(x, y) += static_cast<float>(
                    peak * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sigma * sigma)));
    }
    return image;
}

namespace {

/// The best of three timings of `run`, each after `prepare` (not timed).
double bestSeconds(const std::function<void()> &prepare, const std::function<void()> &run) {
    // Best of three rounds; `prepare` runs before each round but outside the timing.
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        prepare();
        const auto begin = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    return best;
}

// One table line: the member's label and call, the primitive's label, and the primitive itself.
struct Row {
    std::string operation;
    std::function<void(engine::Document &)> call;
    std::string primitive; // empty: the operation rests on no single OpenCV primitive
    /// Runs the primitive on `work` (a fresh copy of the field) into `out` (empty, so it
    /// allocates its result as the operation has to), or in place where the operation is.
    std::function<void(cv::Mat &work, cv::Mat &out)> runPrimitive;
};

// Square structuring element for the dilation and erosion rows.
cv::Mat rect(int size) { return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(size, size)); }

std::vector<Row> rows(int width, int height) {
    using D = engine::Document;
    // A forward transform and a scaled real inverse, the round trip that the FFT-based rows are
    // set against.
    const auto dftBoth = [](cv::Mat &in, cv::Mat &out) {
        cv::Mat spectrum;
        cv::dft(in, spectrum);
        cv::dft(spectrum, out, cv::DFT_INVERSE | cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
    };
    const auto gaussian = [](int size) {
        return [size](cv::Mat &in, cv::Mat &out) { cv::GaussianBlur(in, out, cv::Size(size, size), 0.0); };
    };
    // What the smooth background model replaces: a cubic upscale of the cell grid to full size.
    const auto gridUpscale = [](cv::Mat &in, cv::Mat &out) {
        // Only the cubic resize is being timed, so the grid is a constant 32 x 32 of 1000 ADU.
        cv::Mat grid(32, 32, CV_32F, cv::Scalar(1000.0f));
        cv::resize(grid, out, in.size(), 0.0, 0.0, cv::INTER_CUBIC);
    };
    // Made once per table; the lambda's copy shares the same data, and the subtraction writes into
    // `in` itself.
    const cv::Mat plane(height, width, CV_32F, cv::Scalar(3.0f));
    const auto subtractPlane = [plane](cv::Mat &in, cv::Mat &) { cv::subtract(in, plane, in); };
    // For float images OpenCV's medianBlur takes only apertures 3 and 5, so the 7-pixel median row
    // is set against the 5-pixel one.
    return {
        {"RemoveBadPixels(Map1, 1)", [](D &d) { d.RemoveBadPixels("Map1", 1); }, "", {}},
        {"KernelFilter(0) high pass", [](D &d) { d.KernelFilter(0); }, "filter2D 3x3",
         [](cv::Mat &in, cv::Mat &out) { cv::filter2D(in, out, CV_32F, cv::Mat::ones(3, 3, CV_32F)); }},
        {"KernelFilter(2) low pass", [](D &d) { d.KernelFilter(2); }, "GaussianBlur 3x3", gaussian(3)},
        {"KernelFilter(3) low pass more", [](D &d) { d.KernelFilter(3); }, "blur 3x3",
         [](cv::Mat &in, cv::Mat &out) { cv::blur(in, out, cv::Size(3, 3)); }},
        {"KernelFilter(5, 50) hot pixels", [](D &d) { d.KernelFilter(5, 50); }, "medianBlur 3",
         [](cv::Mat &in, cv::Mat &out) { cv::medianBlur(in, out, 3); }},
        {"KernelFilter(6, 7) average", [](D &d) { d.KernelFilter(6, 7); }, "blur 7x7",
         [](cv::Mat &in, cv::Mat &out) { cv::blur(in, out, cv::Size(7, 7)); }},
        {"KernelFilter(7, 5) median", [](D &d) { d.KernelFilter(7, 5); }, "medianBlur 5",
         [](cv::Mat &in, cv::Mat &out) { cv::medianBlur(in, out, 5); }},
        {"KernelFilter(7, 7) median", [](D &d) { d.KernelFilter(7, 7); }, "medianBlur 5 (none at 7)",
         [](cv::Mat &in, cv::Mat &out) { cv::medianBlur(in, out, 5); }},
        {"KernelFilter(8, 7) dilation", [](D &d) { d.KernelFilter(8, 7); }, "dilate 7x7",
         [](cv::Mat &in, cv::Mat &out) { cv::dilate(in, out, rect(7)); }},
        {"KernelFilter(9, 3) erosion", [](D &d) { d.KernelFilter(9, 3); }, "erode 3x3",
         [](cv::Mat &in, cv::Mat &out) { cv::erode(in, out, rect(3)); }},
        {"FlattenBackground()", [](D &d) { d.FlattenBackground(); }, "resize cubic grid->full", gridUpscale},
        {"RemoveGradient()", [](D &d) { d.RemoveGradient(); }, "subtract plane in place", subtractPlane},
        {"Flip()", [](D &d) { d.Flip(); }, "flip 0 in place", [](cv::Mat &in, cv::Mat &) { cv::flip(in, in, 0); }},
        {"Mirror()", [](D &d) { d.Mirror(); }, "flip 1 in place", [](cv::Mat &in, cv::Mat &) { cv::flip(in, in, 1); }},
        {"DoubleSize()", [](D &d) { d.DoubleSize(); }, "resize cubic x2",
         [](cv::Mat &in, cv::Mat &out) { cv::resize(in, out, in.size() * 2, 0, 0, cv::INTER_CUBIC); }},
        {"Resize(w*3/4, h*3/4)", [width, height](D &d) { d.Resize(width * 0.75, height * 0.75); },
         "resize area x3/4",
         [](cv::Mat &in, cv::Mat &out) {
             // Integer three quarters of each side (4096 gives 3072), while the member is called
             // with width * 0.75 as a double.
             cv::resize(in, out, cv::Size(in.cols * 3 / 4, in.rows * 3 / 4), 0, 0, cv::INTER_AREA);
         }},
        {"DDP(0, auto, auto, 5) FFT", [](D &d) { d.DDP(0, true, true, 0, 0, 5); }, "dft + inverse", dftBoth},
        {"DDP(2, auto, auto) 5x5", [](D &d) { d.DDP(2, true, true, 0, 0, 5); }, "GaussianBlur 5x5", gaussian(5)},
        {"FFTFilter(0, 20, 50)", [](D &d) { d.FFTFilter(0, "20", "50"); }, "dft + inverse", dftBoth},
        {"UnsharpMask(0, 60, false, 10)", [](D &d) { d.UnsharpMask(0, 60, false, 10); }, "dft + inverse", dftBoth},
        {"UnsharpMask(2, 60, true)", [](D &d) { d.UnsharpMask(2, 60, true, 5); }, "GaussianBlur 5x5", gaussian(5)},
    };
}

/// Debayering the field read as an RGGB mosaic, beside OpenCV's own demosaicing, which
/// works on 16-bit pixels only (ours works on float).
void timeDebayering(const Image &field) {
    const auto pattern = *engine::BayerPattern::fromName("RGGB");
    cv::Mat sixteen, colour;
    // OpenCV demosaicing needs 16-bit input, so the field is converted once, outside any timing;
    // convertTo rounds and saturates to 0..65535.
    engine::matOf(field).convertTo(sixteen, CV_16U);
    struct DebayerRow {
        engine::DebayerMethod method;
        const char *primitive;
        int code;
    };
    std::printf("\n%-32s %9s   %-26s %9s %7s\n", "debayer (float)", "seconds", "OpenCV on 16-bit", "seconds", "ratio");
    for (const DebayerRow &row : {DebayerRow{engine::DebayerMethod::Bilinear, "BayerRG2BGR", cv::COLOR_BayerRG2BGR},
                                  DebayerRow{engine::DebayerMethod::RCD, "BayerRG2BGR_EA", cv::COLOR_BayerRG2BGR_EA}}) {
        // The engine's debayered result is discarded; only the time is kept.
        const double seconds = bestSeconds([] {}, [&] { engine::debayer(field, pattern, row.method); });
        // Released before each round so that cvtColor allocates its output, as the engine's
        // debayer has to.
        const double primitive = bestSeconds([&] { colour.release(); }, [&] { cv::cvtColor(sixteen, colour, row.code); });
        std::printf("%-32s %9.3f   %-26s %9.3f %6.1fx\n", engine::debayerMethodName(row.method), seconds, row.primitive,
                    primitive, seconds / primitive);
    }
}

} // namespace

int runProcessingBench(int width, int height, const char *mapFolder) {
    std::printf("Processing a %d x %d float star field, best of 3 each (OpenCV threads: %d).\n"
                "Primitives write into a new matrix, as the members must (or in place where they do);\n"
                "'reused' writes into the previous run's matrix, without faulting in new pages.\n\n",
                width, height, cv::getNumThreads());
    const Image field = starField(width, height);
    std::filesystem::create_directories(mapFolder);
    // A flat 100 ADU dark with hot pixels of 5000 ADU at random positions (4096 x 4096 gives 16777
    // draws); positions can repeat, so fewer distinct pixels may be set.
    Image dark(width, height, 100.0f);
    std::mt19937 random(9);
    for (int i = 0; i < width * height / 1000; ++i) // 0.1 % hot pixels
        dark.at(static_cast<int>(random() % width), static_cast<int>(random() % height)) = 5000.0f;
    const std::string mapPath = std::string(mapFolder) + "/Map1.map";
    // The count of pixels written to the map is shown in the RemoveBadPixels row.
    const int listed = engine::writeBadPixelMapFromDark(dark, mapPath);

    const auto application = std::make_shared<engine::Application>();
    application->MapFolder = std::string(mapFolder) + "/";
    const auto document = application->newDocument();
    const cv::Mat fieldMat = engine::matOf(field);
    // Both matrices live across all rows; before a row's reused rounds, primitiveOut holds that
    // row's own output from the rounds just timed.
    cv::Mat work = fieldMat.clone(), primitiveOut;

    std::printf("%-32s %9s   %-26s %9s %7s       %9s %7s\n", "member", "seconds", "OpenCV primitive", "new out",
                "ratio", "reused", "ratio");
    bool withinBound = true;
    for (const Row &row : rows(width, height)) {
        // Each round restores the field, because members change the document's image (Flip,
        // DoubleSize and Resize among them) and later rounds and rows must start from the same
        // field.
        const double seconds =
            bestSeconds([&] { document->assign(field, {}); }, [&] { row.call(*document); });
        // A row with no primitive prints only the member's time and the count of listed pixels.
        if (row.primitive.empty()) {
            std::printf("%-32s %9.3f   %-26s\n", row.operation.c_str(), seconds,
                        ("(none: " + std::to_string(listed) + " listed pixels)").c_str());
            continue;
        }
        const double primitive = bestSeconds(
            [&] {
                // A fresh copy each round, because in-place primitives (flip, subtract) would
                // otherwise compound; the release makes the primitive allocate a new output.
                fieldMat.copyTo(work);
                primitiveOut.release();
            },
            [&] { row.runPrimitive(work, primitiveOut); });
        // The same into the matrix of the previous run: no new pages to fault in.
        const double reused = bestSeconds([&] { fieldMat.copyTo(work); }, [&] { row.runPrimitive(work, primitiveOut); });
        const double ratio = seconds / primitive;
        // Stays true only while every row's member is within three times its primitive with a
        // newly allocated output; rows over the bound are marked " >3x".
        withinBound = withinBound && ratio <= 3.0;
        std::printf("%-32s %9.3f   %-26s %9.3f %6.1fx%s   %9.3f %6.1fx\n", row.operation.c_str(), seconds,
                    row.primitive.c_str(), primitive, ratio, ratio > 3.0 ? " >3x" : "    ", reused, seconds / reused);
        std::fflush(stdout);
    }
    // The verdict is only printed; the exit code is 0 either way.
    std::printf("\n%s\n", withinBound ? "Every member within 3x its primitive."
                                      : "Some members take more than 3x their primitive (marked).");
    timeDebayering(field);
    return 0;
}

} // namespace bench
