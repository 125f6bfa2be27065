/*
 * Turns the command line into a BenchOptions and supplies the help text. parseOptions walks the
 * arguments once, left to right. A flag sets a field directly. Every other option takes the next
 * argument as its value and hands it to one of the small readers (readInt, readSize, indexOf,
 * readNames, readKappas) or to the engine's own name lookups, which fill the field and report
 * whether the text was acceptable. An unknown option, a missing value or a rejected value prints
 * one line to standard error and yields nullopt. The light count and the bloom frame size depend
 * on other options, so they are settled only after the whole line is read, and option order does
 * not matter for them.
 */
#include "BenchOptions.h"

#include <cstdlib>

#include <charconv>
#include <iostream>

namespace bench {
namespace {

// Accepts only a plain decimal integer that fills the whole text and lies in [low, high].
// from_chars takes no leading '+' or whitespace, so "+5", " 5", "12a" and values beyond int all
// fail. On failure out is left untouched.
bool readInt(const std::string &text, int low, int high, int &out) {
    int value = 0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // rest must reach the end of the text, else a number followed by other characters, such as
    // "20k", would pass as 20.
    if (error != std::errc() || rest != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

/// "2048" (square) or "3000x2000".
bool readSize(const std::string &text, int &width, int &height) {
    // With no 'x' the frame is square: "2048" sets both width and height to 2048. With an 'x',
    // "3000x2000" gives width 3000 and height 2000, while "x2000" and "3000x" fail on their empty
    // side. find takes the first 'x', so "3000x2000x5" hands "2000x5" to readInt, which rejects
    // it.
    const auto cross = text.find('x');
    if (cross == std::string::npos)
        return readInt(text, 8, 32767, width) && readInt(text, 8, 32767, height);
    return readInt(text.substr(0, cross), 8, 32767, width) && readInt(text.substr(cross + 1), 8, 32767, height);
}

/// The position of text in names, or -1.
int indexOf(const std::string &text, const std::initializer_list<const char *> names) {
    // The match is exact and case-sensitive. The returned index is the code the option fields
    // store, so the order of names in each call fixes those codes.
    int i = 0;
    for (const char *name : names) {
        if (text == name)
            return i;
        ++i;
    }
    return -1;
}

/// "median" or "average,median": each name's position in names.
bool readNames(const std::string &text, const std::initializer_list<const char *> names, std::vector<int> &out) {
    // Splits on commas and maps each piece through indexOf, so "average,median" gives {1, 2} with
    // the combine list. An empty piece fails, so "", "median," and "sum,,median" all return false.
    // The same name may appear more than once.
    out.clear();
    // The loop runs while first <= size so that a last piece ending at the text's end is still
    // read. Trace for "average,median" (14 characters): first 0, comma 7, piece "average"; first
    // 8, no comma so comma becomes 14, piece "median"; first 15 ends the loop.
    for (std::size_t first = 0; first <= text.size();) {
        // After the last comma find returns npos, and clamping it to size makes the last piece run
        // to the end of the text.
        const std::size_t comma = std::min(text.find(',', first), text.size());
        const int i = indexOf(text.substr(first, comma - first), names);
        if (i < 0)
            return false;
        out.push_back(i);
        first = comma + 1;
    }
    return !out.empty();
}

/// "LOW,HIGH": two numbers above 0.
bool readKappas(const std::string &text, std::optional<std::pair<double, double>> &out) {
    // The comma is required, so a single number such as "3" is rejected rather than used for both
    // kappas.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    char *end = nullptr;
    const double low = std::strtod(text.c_str(), &end);
    // low must fill everything before the comma. With nothing before it, strtod converts nothing
    // and low stays 0, which the positivity check below rejects.
    if (end != text.c_str() + comma)
        return false;
    const double high = std::strtod(text.c_str() + comma + 1, &end);
    // high must run to the end of the text. Writing !(x > 0.0) rather than x <= 0.0 also rejects
    // NaN, so "nan,3" fails while "3,3" gives the pair (3, 3).
    if (*end != '\0' || !(low > 0.0) || !(high > 0.0))
        return false;
    out = std::pair{low, high};
    return true;
}

} // namespace

// The defaults quoted here must match BenchOptions' initialisers and parseOptions, which itself
// applies the bloom frame's 4096.
std::string usageText() {
    return "morvane_bench: times the engine's master building, calibration, alignment and\n"
           "stacking on a night of frames; or its bloom removal, (--processing) its processing\n"
           "members, or (--display) the image viewer's work, on one frame.\n"
           "\n"
           "Usage: morvane_bench [options]\n"
           "\n"
           "  --size N | WxH     frame size of a synthetic night (default 2048, i.e. 2048x2048)\n"
           "  --count N          bias, dark and flat frames each in a synthetic night (default 20)\n"
           "  --lights N         light frames in a synthetic night (default: as --count)\n"
           "  --colour P         a synthetic colour night: raw mosaics of a one-shot-colour camera\n"
           "                     whose filter pattern P (RGGB, BGGR, GRBG or GBRG) is written in\n"
           "                     BAYERPAT; lights of coloured stars and a nebula (their truth in\n"
           "                     DIR/night/colour_truth.csv), flats lit in different levels per colour\n"
           "  --row-order O      how those frames store their rows: top-down (as capture programs\n"
           "                     write them, the default) or bottom-up (ROWORDER)\n"
           "  --debayer M        how lights with a Bayer pattern are debayered right after their\n"
           "                     calibration: bilinear or rcd (default rcd)\n"
           "  --colour-accuracy FILE  only measure the colours of the 3-plane stack FILE (red, green,\n"
           "                     blue, registered on the first light) against the truth of the\n"
           "                     colour night in --input (its colour_truth.csv), e.g. another tool's\n"
           "  --scale-type T     dark scaling: 0 none, 1 exposure, 2 exposure and temperature,\n"
           "                     3 manual (scale 1) (default 1)\n"
           "  --median           median-combine bias, dark and flat frames (default)\n"
           "  --average          average-combine them instead\n"
           "  --auto-flat        take the dark current out of the flats\n"
           "  --align A          registration of the calibrated lights: none, auto (phase correlation)\n"
           "                     or stars (star matching) (default stars)\n"
           "  --combine C[,C]    stacks of the registered lights, each timed: sum, average, median,\n"
           "                     or the rejection stacks sigma, winsorized, linearfit, gesd\n"
           "                     (default median; e.g. average,median,winsorized)\n"
           "  --kappa L,H        kappas of the rejection stacks (default 3,3; for gesd the largest\n"
           "                     fraction of outliers and the significance, default 0.3,0.05)\n"
           "  --select           leave frames out by the four frame rules at their first-start\n"
           "                     bounds (FWHM above 1.5 x the median, roundness below 0.6, stars\n"
           "                     below 50 % of the best frame's, background above 3 sigmas)\n"
           "  --keep-best P      keep only the best P % of the frames (weighted FWHM)\n"
           "  --weight W         weigh the frames: none, noise, fwhm or stars (default none)\n"
           "  --input DIR        use an existing night: DIR/bias, DIR/dark, DIR/flat, DIR/light\n"
           "                     holding FITS files (*.fit, *.fits, *.fts); no synthetic night is made;\n"
           "                     without bias, dark and flat frames the lights are registered and\n"
           "                     stacked as they are\n"
           "  --real-field FILE  synthesise a night of 20 lights alone (no calibration frames) from\n"
           "                     the real star image FILE (its first image): magnified 2 x, each\n"
           "                     light under a known shift, turn (up to 180 degrees), scale and one\n"
           "                     mirrored, with noise, hot pixels and cosmic rays; saturated cores\n"
           "                     stay flat (e.g. a space telescope's globular cluster frame)\n"
           "  --output DIR       where the synthetic night (DIR/night), the masters and the\n"
           "                     calibrated lights (DIR/calibrated), the stacked image,\n"
           "                     transforms.csv (each light's affine map onto the first) and\n"
           "                     frames.csv (each light's measures and fate) are written\n"
           "                     (default night-bench); timings.tsv holds each stage's figures\n"
           "  --write-night      only write the synthetic night (DIR/night: bias/, dark/, flat/,\n"
           "                     light/) and stop\n"
           "  --bloom            instead of a night, time the two bloom-removal plug-ins on one\n"
           "                     synthetic frame (default size 4096) with bloomed stars\n"
           "  --stars N          bloomed stars in that frame (default 50)\n"
           "  --processing       time each processing member (filters, background, resampling,\n"
           "                     DDP, FFT, unsharp mask) on one float star field of --size\n"
           "                     (default 4096) beside the OpenCV primitive it is built on,\n"
           "                     instead of a night; the bad-pixel map goes to --output\n"
           "  --display          time the image viewer's restretch (per curve), statistics and\n"
           "                     histogram on one float star field of --size (default 4096)\n"
           "  --help             this text\n"
           "\n"
           "Each stage prints its seconds and the process's peak memory during that stage.\n"
           "Threads: OMP_NUM_THREADS (default: all cores).\n";
}

// Stops at the first bad argument with one message on standard error. Otherwise it returns the
// filled options even when help is set, leaving the caller to act on it. Later options override
// earlier ones, so "--average --median" ends with median.
std::optional<BenchOptions> parseOptions(int argc, char **argv) {
    BenchOptions options;
    bool lightsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // The value is simply the next argument, whatever it looks like, so "--output --median"
        // takes "--median" as the directory.
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        bool ok = true;
        // Flags are tested before the value check so that a flag given as the last argument still
        // works.
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--median") {
            options.median = true;
        } else if (option == "--average") {
            options.median = false;
        } else if (option == "--auto-flat") {
            options.autoFlat = true;
        } else if (option == "--bloom") {
            options.bloom = true;
        } else if (option == "--processing") {
            options.processing = true;
        } else if (option == "--display") {
            options.display = true;
        } else if (option == "--select") {
            options.select = true;
        } else if (option == "--write-night") {
            options.writeNightOnly = true;
        } else if (!hasValue) {
            std::cerr << "Unknown option or missing value: " << option << "\n";
            return std::nullopt;
        } else {
            // Steps over the value so the next iteration reads the next option.
            ++i;
            // Each branch sets ok from its reader. For --size and --lights the same result is also
            // kept in sizeGiven and lightsGiven, which the defaults after the loop consult.
            if (option == "--size")
                ok = options.sizeGiven = readSize(value, options.width, options.height);
            else if (option == "--stars")
                ok = readInt(value, 1, 10000, options.bloomedStars);
            else if (option == "--count")
                ok = readInt(value, 1, 10000, options.frames);
            else if (option == "--lights")
                ok = lightsGiven = readInt(value, 1, 10000, options.lights);
            else if (option == "--scale-type")
                ok = readInt(value, 0, 3, options.scaleType);
            else if (option == "--align")
                ok = (options.align = indexOf(value, {"auto", "stars", "none"})) >= 0;
            else if (option == "--combine")
                ok = readNames(value, {"sum", "average", "median", "sigma", "winsorized", "linearfit", "gesd"},
                               options.combines);
            else if (option == "--kappa")
                ok = readKappas(value, options.kappas);
            else if (option == "--colour")
                ok = (options.colour = engine::BayerPattern::fromName(value)).has_value();
            else if (option == "--row-order") {
                // top-down is 0 and bottom-up 1. bottomUp is written even for an unknown name, but
                // ok is then false and the options are discarded.
                const int order = indexOf(value, {"top-down", "bottom-up"});
                ok = order >= 0;
                options.bottomUp = order == 1;
            } else if (option == "--debayer") {
                // For an unknown name value_or keeps the previous method, and the false ok ends
                // parsing.
                const auto method = engine::debayerMethodFromName(value);
                ok = method.has_value();
                options.debayer = method.value_or(options.debayer);
            } else if (option == "--colour-accuracy")
                options.colourAccuracyOf = value;
            else if (option == "--real-field")
                options.realField = value;
            else if (option == "--keep-best") {
                // keepBest is written even when readInt fails (percent is then 0), but the false
                // ok discards the options.
                int percent = 0;
                ok = readInt(value, 1, 100, percent);
                options.keepBest = percent;
            } else if (option == "--weight")
                ok = (options.weight = indexOf(value, {"none", "noise", "fwhm", "stars"})) >= 0;
            else if (option == "--input")
                options.input = value;
            else if (option == "--output")
                options.output = value;
            else {
                // A value-taking branch is reached only when a following argument exists, so a
                // misspelt option is reported here as unknown rather than as a bad value.
                std::cerr << "Unknown option: " << option << "\n";
                return std::nullopt;
            }
        }
        // Every failed reader ends here, with a message naming the option and the text it
        // rejected.
        if (!ok) {
            std::cerr << "Bad value for " << option << ": " << value << "\n";
            return std::nullopt;
        }
    }
    // Done after the loop so --lights and --count may come in any order: "--count 30" alone gives
    // 30 lights, and "--count 30 --lights 5" gives 5.
    if (!lightsGiven)
        options.lights = options.frames;
    // The bloom stage's frame becomes 4096 x 4096 unless --size was given, in which case the given
    // size stands. Every other stage keeps the 2048 initialiser here.
    if (options.bloom && !options.sizeGiven)
        options.width = options.height = 4096;
    return options;
}

} // namespace bench
