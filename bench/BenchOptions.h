#pragma once

#include "engine/fits/BayerPattern.h"
#include "engine/processing/Debayer.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// What the night bench runs on and how.
struct BenchOptions {
    int width = 2048;
    int height = 2048;
    bool sizeGiven = false;
    int frames = 20;            // bias, dark and flat frames each, for a synthetic night
    int lights = 20;            // light frames, for a synthetic night
    std::optional<engine::BayerPattern> colour; // a synthetic colour night of this pattern
    bool bottomUp = false;      // its frames store their rows bottom-up
    engine::DebayerMethod debayer = engine::DebayerMethod::RCD; // lights with a pattern, after calibration
    std::string colourAccuracyOf; // only measure this colour stack against --input's colour truth
    int scaleType = 1;          // CalScaleType
    bool median = true;         // median (else average) combine of every kind
    bool autoFlat = false;      // CalAutoFlat
    int align = 1;              // stacking of the calibrated lights: 0 auto, 1 stars, 2 none
    std::vector<int> combines{2}; // stacks of the registered lights: the engine's combine types 0 to 6
    std::optional<std::pair<double, double>> kappas; // rejection stacks; default 3,3 (GESD 0.3,0.05)
    bool select = false;        // the four frame rules at their first-start bounds
    std::optional<double> keepBest; // keep the best this % of the frames
    int weight = 0;             // 0 none, 1 noise, 2 FWHM, 3 stars
    std::string input;          // an existing night (bias/, dark/, flat/, light/); empty: synthesise one
    std::string realField;      // a real star image to make a night of lights alone from; empty: none
    std::string output = "night-bench";
    bool writeNightOnly = false; // write the synthetic night into --output and stop
    bool bloom = false;         // run the bloom-removal stage instead of a night
    int bloomedStars = 50;      // saturated, bloomed stars in the bloom stage's frame
    bool processing = false;    // time the processing members instead of a night
    bool display = false;       // time the viewer's restretch and statistics instead of a night
    bool help = false;
};

/// Reads the command line. Returns the options, or nullopt after printing what is wrong.
std::optional<BenchOptions> parseOptions(int argc, char **argv);

/// The --help text.
std::string usageText();

} // namespace bench
