/*
 * Drives the engine's stacking over a set of light files and reports how well it registered them.
 * stackLights reads and aligns every file in one timed stage and applies the frame rules. For each
 * requested method it sets the rejection kappas and weights, combines the frames, and saves a
 * 16-bit FITS image under shared display limits. It then writes the per-frame transforms and
 * measures as CSV. When the lights carry their true placements in their headers, it compares each
 * found transform with the truth on a grid of points.
 */
#include "StackBench.h"

#include "SyntheticNight.h"

#include "engine/display/DisplayLimits.h"
#include "engine/fits/FitsFile.h"
#include "engine/stacking/FrameRules.h"
#include "engine/stacking/ImageStack.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>
#include <vector>

namespace bench {
namespace fs = std::filesystem;
namespace {

// Indexed by the align and combine numbers the caller passes, for stage keys and file names: align
// 1 with combine 3 writes stack_stars_sigma.fit.
const char *const alignNames[] = {"auto", "stars", "none"};
const char *const combineNames[] = {"sum", "average", "median", "sigma", "winsorized", "linearfit", "gesd"};

// Only a keyword holding a double counts; an absent keyword or one of another type gives nullopt.
std::optional<double> number(const engine::FitsHeader &header, const char *keyword) {
    const engine::FitsValue value = header.get(keyword);
    if (const auto *n = std::get_if<double>(&value))
        return *n;
    return std::nullopt;
}

/// Where a synthetic light sees the sky, from its header (SHIFTX, SHIFTY, and when present
/// ROTANGLE, SKYSCALE and SKYMIRR, 1 for mirrored); nullopt for other frames.
std::optional<engine::AffineTransform> placementOf(const engine::StackFrame &frame) {
    const engine::FitsHeader &header = frame.header;
    const auto dx = number(header, "SHIFTX"), dy = number(header, "SHIFTY");
    if (!dx || !dy)
        return std::nullopt;
    // Missing rotation, scale or mirroring default to 0 degrees, 1 and not mirrored, so lights
    // whose headers carry only shifts and angle still get a placement.
    return lightPlacement(frame.width, frame.height, *dx, *dy, number(header, "ROTANGLE").value_or(0.0),
                          number(header, "SKYSCALE").value_or(1.0), number(header, "SKYMIRR").value_or(0.0) != 0.0);
}

/// RMS of |found(p) - truth(p)| over a 16 x 16 grid spanning the frame.
double gridError(const engine::AffineTransform &found, const engine::AffineTransform &truth, int width, int height) {
    double sum = 0;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            // Steps of a fifteenth of the span put grid points on both edges: for width 1000, x
            // runs 0, 66.6, ... 999.
            const engine::Point2 p{(width - 1) * i / 15.0, (height - 1) * j / 15.0};
            const engine::Point2 a = found.apply(p), b = truth.apply(p);
            sum += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
        }
    return std::sqrt(sum / 256.0);
}

std::string csvText(const std::string &text) {
    std::string quoted = "\"";
    // CSV quoting doubles each quote: a"b becomes "a""b".
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

void writeTransforms(const engine::StackReport &report, const fs::path &path) {
    std::ofstream csv(path);
    csv << "file,a11,a12,tx,a21,a22,ty,stars,rms_px\n";
    char line[512];
    for (const engine::FrameOutcome &frame : report.frames) {
        const std::string file = csvText(fs::path(frame.name).filename().string());
        // A left-out frame's row holds only the file and its reason, with no transform columns.
        if (!frame.included) {
            csv << file << "," << csvText("left out: " + frame.reason) << "\n";
            continue;
        }
        const engine::AffineTransform &t = frame.alignment.transform;
        std::snprintf(line, sizeof line, ",%.9f,%.9f,%.5f,%.9f,%.9f,%.5f,%d,%.4f\n", t.a11, t.a12, t.tx, t.a21, t.a22,
                      t.ty, frame.alignment.stars, frame.alignment.rmsPixels);
        csv << file << line;
    }
}

} // namespace

std::vector<std::string> stackLights(StageMeter &meter, const std::vector<std::string> &paths, int align, const std::vector<int> &combines,
                 const std::optional<std::pair<double, double>> &kappas, const std::string &folder,
                 const engine::FrameSelection &rules, int weight) {
    // The timed stage covers reading every file as well as aligning it.
    meter.start("register", std::string("register (") + alignNames[align] + "): read, measure, align, resample, park");
    std::vector<engine::StackFrame> frames;
    for (const std::string &path : paths) {
        frames.push_back(engine::stackFrameOf(path));
    }
    engine::PreparedStack prepared =
        engine::prepareStack(frames, static_cast<engine::AlignMethod>(align), engine::Normalisation::Additive);
    meter.stop();
    const engine::StackReport &report = prepared.report;
    std::printf("  %d of %zu frames aligned\n", report.combined, report.frames.size());
    // selectFrames returns how many frames the rules left out.
    if (rules.anyRule())
        std::printf("  frame selection (%s) left out %d frames\n", engine::describeRules(rules).c_str(),
                    engine::selectFrames(prepared, rules));
    std::vector<engine::FrameRow> table = engine::frameTableOf(report, prepared.align);
    // Built at the first rejection method and reused by later ones; it is made before meter.start,
    // so its time falls in no stage.
    std::optional<engine::PreparedStack> rescaled; // for the rejection stacks, made once
    std::vector<std::string> stacks;
    for (const int combine : combines) {
        const auto method = static_cast<engine::StackMethod>(combine);
        engine::CombineOptions options(method);
        if (engine::rejects(method)) {
            const bool gesd = method == engine::StackMethod::Gesd;
            // Without caller kappas, GESD takes 0.3 low and 0.05 high, and the other rejection
            // methods take 3 and 3.
            std::tie(options.low, options.high) = kappas.value_or(gesd ? std::pair{0.3, 0.05} : std::pair{3.0, 3.0});
            if (!rescaled) {
                rescaled.emplace(engine::prepareStack(frames, static_cast<engine::AlignMethod>(align),
                                                      engine::Normalisation::AdditiveScale));
                // The same rules run on the second preparation, so the rejection stacks see the
                // same selection.
                engine::selectFrames(*rescaled, rules);
            }
        }
        meter.start(std::string("stack_") + combineNames[combine], std::string(combineNames[combine]) + " stack, saved");
        // weight 1 asks for noise weighting; 2 and 3 give quality weights from the registration
        // report, by FWHM or by stars, to every method but the median.
        options.weighting = weight == 1 ? engine::FrameWeighting::Noise : engine::FrameWeighting::None;
        if (weight >= 2 && options.method != engine::StackMethod::Median)
            options.weights = engine::qualityWeights(report, weight == 2 ? engine::QualityWeight::Fwhm
                                                                         : engine::QualityWeight::Stars);
        // Rejection methods take the additive-with-scale preparation; the others take the additive
        // one.
        const engine::StackResult result = engine::combinePrepared(rescaled && engine::rejects(method) ? *rescaled : prepared,
                                                                   options);
        // Each stack's report replaces the table, so frames.csv holds the last stack's view of the
        // frames, or the registration's when combines is empty.
        table = engine::frameTableOf(result.report, prepared.align);
        const fs::path stackPath =
            fs::path(folder) / (std::string("stack_") + alignNames[align] + "_" + combineNames[combine] + ".fit");
        std::vector<const engine::Image *> planes{&result.image};
        for (const engine::Image &plane : result.colourPlanes)
            planes.push_back(&plane);
        // One pair of limits over the image and its colour planes together keeps the planes'
        // relative levels when written.
        const auto [black, white] = engine::automaticDisplayLimits(planes);
        engine::writeFits16(stackPath.string(), planes, result.header, black, white);
        meter.stop();
        stacks.push_back(stackPath.string());
        std::printf("  stacked image %s\n", stackPath.c_str());
        if (engine::rejects(method))
            std::printf("  rejected %.2f %% low, %.2f %% high\n", result.report.rejectedLowPercent,
                        result.report.rejectedHighPercent);
    }
    writeTransforms(report, fs::path(folder) / "transforms.csv");
    engine::writeFrameTable((fs::path(folder) / "frames.csv").string(), table);
    const engine::NightFigures night = engine::nightFigures(table);
    std::printf("  frames: median FWHM %.2f px, roundness %.2f; measures in %s\n", night.medianFwhm,
                night.medianRoundness, (fs::path(folder) / "frames.csv").c_str());

    // Registration error against the synthetic night's known placements.
    const auto referencePlacement = placementOf(frames.front());
    double sum = 0, worst = 0;
    int measured = 0;
    // Runs only when the reference frame carries a placement; index 0 is the reference itself and
    // is skipped.
    for (std::size_t i = 1; i < report.frames.size() && referencePlacement; ++i) {
        const engine::FrameOutcome &frame = report.frames[i];
        const auto placement = placementOf(frames[i]);
        if (!frame.included || !placement)
            continue;
        // The true map from this frame to the reference, joined from the inverse of this frame's
        // placement and the reference's placement.
        const engine::AffineTransform truth = referencePlacement->after(placement->inverse());
        const double error = gridError(frame.alignment.transform, truth, prepared.width, prepared.height);
        std::printf("  %s: error %.4f px, %d stars paired, rms_px %.4f\n", fs::path(frame.name).filename().c_str(),
                    error, frame.alignment.stars, frame.alignment.rmsPixels);
        // The summary RMS is taken over frames, each frame's error already being its own grid RMS.
        sum += error * error;
        worst = std::max(worst, error);
        ++measured;
    }
    if (measured > 0)
        std::printf("  registration error against the known placements: RMS %.4f px, worst frame %.4f px (%d frames)\n",
                    std::sqrt(sum / measured), worst, measured);
    for (const engine::FrameOutcome &frame : report.frames)
        if (!frame.included)
            std::printf("  left out %s: %s\n", frame.name.c_str(), frame.reason.c_str());
    std::printf("  transforms in %s\n", (fs::path(folder) / "transforms.csv").c_str());
    return stacks;
}

} // namespace bench
