// The night bench: builds masters, calibrates a night's lights and aligns and stacks them
// through the engine's automation members, printing seconds and peak memory per stage; with
// --bloom it times the bloom-removal plug-ins instead, and with --processing the processing
// members. See --help.

#include "BenchOptions.h"
#include "BloomBench.h"
#include "ColourAccuracy.h"
#include "DisplayBench.h"
#include "ProcessingBench.h"
#include "RealFieldNight.h"
#include "StackBench.h"
#include "StageMeter.h"
#include "SyntheticNight.h"

#include "engine/automation/Application.h"
#include "engine/automation/Document.h"
#include "engine/core/AutomationError.h"
#include "engine/core/MemoryPolicy.h"
#include "engine/core/PixelStatistics.h"
#include "engine/fits/FitsFile.h"
#include "engine/stacking/FrameCombiner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace {

using AddFrame = bool (engine::Application::*)(const std::string &);
using BuildMaster = std::shared_ptr<engine::Document> (engine::Application::*)();

// `add` is one of the Application's bias, dark or flat adders, called through the member pointer;
// a false return is reported and the file skipped, so one unusable file does not stop the master
// from being built.
void addAll(engine::Application &application, AddFrame add, const std::vector<std::string> &paths) {
    for (const std::string &path : paths)
        if (!(application.*add)(path))
            std::cerr << "skipped (not a usable FITS image): " << path << "\n";
}

/// One master, the way the program builds it: earlier kinds as their saved masters, this
/// kind's raw frames, CalSet, the master document, saved.
std::string buildMaster(engine::Application &application, bench::StageMeter &meter, const char *key, const char *label,
                        const std::vector<std::pair<AddFrame, std::string>> &masters, AddFrame add,
                        const std::vector<std::string> &frames, BuildMaster build, const fs::path &output) {
    // The stage's time covers clearing, adding the frames, building and saving the master.
    meter.start(key, std::string("master ") + label + " (" + std::to_string(frames.size()) + " frames)");
    // Clears the previous kind's frames so they do not enter this master; the saved masters of
    // earlier kinds are then added back before this kind's raw frames.
    application.CalClear();
    for (const auto &[addMaster, path] : masters)
        (application.*addMaster)(path);
    addAll(application, add, frames);
    // CalSet comes after every add and before the build member, which works from the set it fixes.
    application.CalSet();
    const std::shared_ptr<engine::Document> master = (application.*build)();
    const std::string path = (output / (std::string("master_") + label + ".fit")).string();
    // The master is saved only when the build returned a document; the empty path returned
    // otherwise tells calibrateNight that this kind has no master to add.
    if (master)
        master->SaveFile(path, 3, false, 1);
    meter.stop();
    return master ? path : std::string();
}

/// The median level of five boxes (corners and centre): a flat field and dark current that
/// were taken out properly leave the sky of a calibrated light level across the frame.
std::string backgroundProfile(const engine::Image &image) {
    // Box side is 1/32 of the smaller dimension, at least 4 pixels: 4096 x 4096 gives 128, a 100 x
    // 80 frame gives 4. The five origins, in order, are top-left, top-right, centre, bottom-left
    // and bottom-right.
    const int box = std::max(4, std::min(image.width, image.height) / 32);
    const int xs[] = {0, image.width - box, (image.width - box) / 2, 0, image.width - box};
    const int ys[] = {0, 0, (image.height - box) / 2, image.height - box, image.height - box};
    std::string text;
    for (int i = 0; i < 5; ++i) {
        std::vector<float> values;
        for (int y = ys[i]; y < ys[i] + box; ++y)
            for (int x = xs[i]; x < xs[i] + box; ++x)
                values.push_back(image.at(x, y));
        char number[32];
        // medianInPlace may reorder `values`, which is this box's own copy; entries after the
        // first are preceded by two spaces.
        std::snprintf(number, sizeof number, "%s%.1f", i ? "  " : "", engine::medianInPlace(values.data(), values.size()));
        text += number;
    }
    return text;
}

/// Calibrates and saves each light, debayered by `debayer` when it is a raw mosaic (its
/// header names a Bayer pattern), as the program's batch run does: the saved files' paths.
std::vector<std::string> calibrateLights(engine::Application &application, bench::StageMeter &meter,
                                         const bench::NightFiles &night, engine::DebayerMethod debayer,
                                         const fs::path &output) {
    const fs::path folder = output / "calibrated";
    fs::remove_all(folder); // a stack of this folder must hold this run's lights only
    fs::create_directories(folder);
    double openSeconds = 0.0, calibrateSeconds = 0.0, debayerSeconds = 0.0, saveSeconds = 0.0;
    int debayered = 0;
    std::string rawProfile, calibratedProfile;
    std::vector<std::string> calibrated;
    // Returns the seconds since `mark` and moves `mark` to now, so successive calls split one
    // light's time into its open, calibrate, debayer and save phases.
    const auto since = [](std::chrono::steady_clock::time_point &mark) {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - mark).count();
        mark = now;
        return seconds;
    };
    meter.start("calibrate", "calibrate " + std::to_string(night.light.size()) + " lights (open+cal+save)");
    for (const std::string &path : night.light) {
        auto mark = std::chrono::steady_clock::now();
        const auto document = application.newDocument();
        document->OpenFile(path);
        openSeconds += since(mark);
        // Profiles are taken only for the first light, before and after Calibrate; their cost
        // falls into calibrateSeconds.
        if (path == night.light.front())
            rawProfile = backgroundProfile(document->imageArray());
        document->Calibrate();
        if (path == night.light.front())
            calibratedProfile = backgroundProfile(document->imageArray());
        calibrateSeconds += since(mark);
        // Only raw mosaics are debayered; the others are saved as they came out of Calibrate.
        if (document->bayerPattern()) {
            document->Debayer(static_cast<int>(debayer));
            debayerSeconds += since(mark);
            ++debayered;
        }
        calibrated.push_back((folder / (fs::path(path).stem().string() + "_CAL.fit")).string());
        document->SaveFile(calibrated.back(), 3, false, 1);
        saveSeconds += since(mark);
    }
    meter.stop();
    // The phase sums are totals over all lights.
    std::printf("  of which (wall): open %.2f s, Calibrate %.2f s, ", openSeconds, calibrateSeconds);
    if (debayered > 0)
        std::printf("Debayer (%s, %d lights) %.2f s, ", engine::debayerMethodName(debayer), debayered, debayerSeconds);
    std::printf("save %.2f s\n", saveSeconds);
    std::printf("  first light, background median at the corners and centre (TL TR C BL BR):\n"
                "    raw         %s\n    calibrated  %s\n",
                rawProfile.c_str(), calibratedProfile.c_str());
    return calibrated;
}

/// Builds the masters of the kinds the night has, sets them up and calibrates its lights:
/// the calibrated lights' paths.
std::vector<std::string> calibrateNight(const bench::BenchOptions &options, const bench::NightFiles &night,
                                        bench::StageMeter &meter, const fs::path &output) {
    // A fresh Application per night; its calibration settings are copied from the options before
    // any master is built, because every master and the final set use them.
    const auto application = std::make_shared<engine::Application>();
    application->CalMedianDark = options.median;
    application->CalMedianFlat = options.median;
    application->CalAutoFlat = options.autoFlat;
    application->CalScaleType = options.scaleType;

    using App = engine::Application;
    // Collects the saved masters in the order bias, dark, flat; each buildMaster call receives
    // those before it, so the flat master is built with the bias and dark masters loaded.
    std::vector<std::pair<AddFrame, std::string>> masters;
    const std::string bias =
        buildMaster(*application, meter, "bias", "BIAS", masters, &App::CalAddBias, night.bias, &App::CalMasterBias, output);
    if (!bias.empty())
        masters.emplace_back(&App::CalAddBias, bias);
    const std::string dark =
        buildMaster(*application, meter, "dark", "DARK", masters, &App::CalAddDark, night.dark, &App::CalMasterDark, output);
    if (!dark.empty())
        masters.emplace_back(&App::CalAddDark, dark);
    const std::string flat =
        buildMaster(*application, meter, "flat", "FLAT", masters, &App::CalAddFlat, night.flat, &App::CalMasterFlat, output);
    if (!flat.empty())
        masters.emplace_back(&App::CalAddFlat, flat);

    // The last CalSet inside buildMaster held the flat's raw frames, so a set of the masters alone
    // is made here before the lights are calibrated.
    meter.start("calibration_set", "calibration set from the masters");
    application->CalClear();
    for (const auto &[add, path] : masters)
        ((*application).*add)(path);
    application->CalSet();
    meter.stop();
    return calibrateLights(*application, meter, night, options.debayer, output);
}

/// --select: the four rules at the align-and-combine window's first-start bounds; --keep-best.
engine::FrameSelection frameRules(const bench::BenchOptions &options) {
    // Without --select the rules stay at FrameSelection's defaults; the keep-best percentage is
    // copied in either case.
    engine::FrameSelection rules;
    if (options.select) {
        rules.fwhmAboveMedian = 1.5;
        rules.roundnessBelow = 0.6;
        rules.starsBelowBest = 0.5;
        rules.backgroundSigmas = 3.0;
    }
    rules.keepBestPercent = options.keepBest;
    return rules;
}

/// The colour figures of each 3-plane stack against a colour night's truth, printed and
/// written to colour.tsv in the output folder for other tools.
void measureColourStacks(const std::vector<std::string> &stacks, const std::string &truthPath,
                         const fs::path &output) {
    // A missing or malformed truth file raises std::runtime_error, which main reports.
    const bench::ColourTruth truth = bench::readColourTruth(truthPath);
    std::ofstream table(output / "colour.tsv");
    table << "stack\tstars\tstars_in_place\tred_median\tred_scatter\tblue_median\tblue_scatter\tbalance_red\t"
             "balance_blue\tnebula_red\tnebula_blue\n";
    for (const std::string &path : stacks) {
        const std::vector<engine::Image> planes = engine::FitsImageReader(path).readPlanes();
        // Stacks without exactly three planes (mono stacks) are skipped without a row.
        if (planes.size() != 3)
            continue;
        const bench::ColourFigures f = bench::measureColour(planes, truth);
        std::printf("%s\n  %s\n", path.c_str(), bench::describeColour(f).c_str());
        // One row per colour stack, its columns in the header's order.
        table << fs::path(path).filename().string() << '\t' << f.stars << '\t' << f.starsInPlace << '\t'
              << f.redMedian << '\t' << f.redScatter << '\t' << f.blueMedian << '\t' << f.blueScatter << '\t'
              << f.balanceRed << '\t' << f.balanceBlue << '\t' << f.nebulaRed << '\t' << f.nebulaBlue << '\n';
    }
}

int run(const bench::BenchOptions &options) {
    const fs::path output = options.output;
    fs::create_directories(output);
    bench::NightFiles night;
    // The night comes from one of three sources, checked in this order: a real field, a synthetic
    // night when no input folder is given, or the input folder's frames.
    if (!options.realField.empty()) {
        std::printf("Writing 20 lights seeing %s into %s ...\n", options.realField.c_str(), (output / "night").c_str());
        std::fflush(stdout);
        night = bench::writeRealFieldNight((output / "night").string(), options.realField);
        if (options.writeNightOnly)
            return 0;
    } else if (options.input.empty()) {
        bench::NightPlan plan;
        plan.width = options.width;
        plan.height = options.height;
        plan.frames = options.frames;
        plan.lights = options.lights;
        plan.colour = options.colour;
        plan.bottomUp = options.bottomUp;
        // A colour night's camera is cooled to its set point: lights as cold as the darks, so
        // that its hot pixels calibrate out. Under-corrected ones would be spread by
        // debayering into round coloured blobs, false stars beside those whose colours count.
        if (plan.colour)
            plan.lightTemperature = plan.darkTemperature;
        std::printf("Writing a synthetic %snight of %d x %d frames (%d of each kind, %d lights) into %s ...\n",
                    plan.colour ? ("colour (" + plan.colour->name() + (plan.bottomUp ? ", bottom-up) " : ") ")).c_str()
                                : "",
                    plan.width, plan.height, plan.frames, plan.lights, (output / "night").c_str());
        std::fflush(stdout);
        // The write is timed outside the meter, so it does not appear among the stages.
        const auto begin = std::chrono::steady_clock::now();
        night = bench::writeSyntheticNight((output / "night").string(), plan);
        std::printf("  written in %.1f s (not an engine stage)\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        if (options.writeNightOnly)
            return 0;
    } else {
        night = bench::listNight(options.input);
        // Fails only when all four lists are empty; any one kind alone is enough to go on.
        if (night.bias.empty() && night.dark.empty() && night.flat.empty() && night.light.empty()) {
            std::cerr << "No FITS files in " << options.input << "/bias, dark, flat or light.\n";
            return 1;
        }
    }
    std::printf("Frames: %zu bias, %zu dark, %zu flat, %zu light; %s combine, scale type %d%s\n\n", night.bias.size(),
                night.dark.size(), night.flat.size(), night.light.size(), options.median ? "median" : "average",
                options.scaleType, options.autoFlat ? ", auto flat" : "");

    bench::StageMeter meter;
    std::vector<std::string> lights = night.light;
    // Calibration runs when any of bias, dark or flat exists; the lights are then replaced by the
    // calibrated copies' paths.
    const bool calibration = !(night.bias.empty() && night.dark.empty() && night.flat.empty());
    if (calibration)
        lights = calibrateNight(options, night, meter, output);
    else
        std::printf("No calibration frames (bias, dark and flat empty or missing): the lights are registered and "
                    "stacked as they are.\n");
    std::vector<std::string> stacks;
    // With no lights `stacks` stays empty, and a colour measurement then writes only its header.
    if (!lights.empty())
        stacks = bench::stackLights(meter, lights, options.align, options.combines, options.kappas, output.string(),
                                    frameRules(options), options.weight);
    std::printf("\n");
    meter.printSummary();
    meter.writeTable((output / "timings.tsv").string());
    // Generated nights, real-field or synthetic, are looked for under output/night, and an input
    // folder's night is looked for in that folder; colours are measured only when the truth file
    // is there.
    const fs::path truth = (options.input.empty() ? output / "night" : fs::path(options.input)) / "colour_truth.csv";
    if (fs::exists(truth)) {
        std::printf("\nColours of the stacks against the night's truth (%s):\n", truth.c_str());
        measureColourStacks(stacks, truth.string(), output);
    }
    // Only a calibrated night has masters and a calibrated folder to report.
    if (calibration)
        std::printf("Masters in %s, calibrated lights in %s\n", output.c_str(), (output / "calibrated").c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // Set before any engine work, so that every stage and mode runs under the same allocation
    // policy.
    engine::keepFreedMemoryForReuse(); // as the program does
    const auto options = bench::parseOptions(argc, argv);
    // Exit codes: 2 for options that do not parse, 0 for --help and finished runs, 1 for a caught
    // error.
    if (!options) {
        std::cerr << "Try --help.\n";
        return 2;
    }
    if (options->help) {
        std::cout << bench::usageText();
        return 0;
    }
    try {
        // The modes are checked in this order and the first one set wins; processing and display
        // use 4096 x 4096 unless a size was given.
        if (options->bloom)
            return bench::runBloomBench(*options);
        if (options->processing)
            return bench::runProcessingBench(options->sizeGiven ? options->width : 4096,
                                             options->sizeGiven ? options->height : 4096, options->output.c_str());
        if (options->display)
            return bench::runDisplayBench(options->sizeGiven ? options->width : 4096,
                                          options->sizeGiven ? options->height : 4096);
        if (!options->colourAccuracyOf.empty()) {
            // Measures one given stack file against the truth in the input folder, without
            // building a night.
            const bench::ColourTruth truth = bench::readColourTruth((fs::path(options->input) / "colour_truth.csv").string());
            const std::vector<engine::Image> planes = engine::FitsImageReader(options->colourAccuracyOf).readPlanes();
            std::printf("%s\n", bench::describeColour(bench::measureColour(planes, truth)).c_str());
            return 0;
        }
        return run(*options);
    } catch (const engine::AutomationError &error) {
        std::cerr << "Error #" << error.number() << ": " << error.description() << "\n";
    } catch (const std::exception &error) {
        std::cerr << "Error: " << error.what() << "\n";
    }
    return 1;
}
