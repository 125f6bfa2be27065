/*
 * Simulates a whole observing night of bias, dark, flat and light frames from one fixed camera and
 * sky model, written as 16-bit FITS files. makeModel draws the bias pattern, dark current,
 * vignetting with dust and the star list from fixed seeds. Each frame kind hands makeFrame a
 * noiseless signal per pixel, and makeFrame adds bias, shot and read noise and cosmic rays. Lights
 * see the stars, and on a colour night a nebula, through a drift and rotation from lightPlacement
 * that their headers record. listNight finds such files again by folder.
 */
#include "SyntheticNight.h"

#include "ColourSky.h"

#include "engine/core/Image.h"
#include "engine/fits/FitsFile.h"
#include "engine/fits/FitsHeader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace bench {
namespace fs = std::filesystem;
using engine::Image;

namespace {

constexpr double readNoise = 8.0;
constexpr double biasLevel = 1000.0;
constexpr double pi = 3.14159265358979323846;

/// A small fast generator (splitmix64), seeded per frame and row so rows fill in parallel.
class Random {
public:
    // The seed is scrambled: seeds one apart would otherwise start sequences one step apart,
    // and neighbouring rows would repeat each other shifted by a pixel (diagonal streaks).
    explicit Random(std::uint64_t seed) : state_(scramble(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL)) {}
    std::uint64_t next() { return scramble(state_ += 0x9E3779B97F4A7C15ULL); }
    // Keeps the top 53 bits of a draw and scales them into [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    /// Close enough to a unit normal for noise (sum of four uniforms).
    double normal() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772; }

private:
    static std::uint64_t scramble(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};

/// The fixed parts of the camera and sky that every frame shares.
struct NightModel {
    Image bias;       // bias level per pixel
    Image darkRate;   // ADU per second per pixel (with glow and hot pixels)
    Image response;   // vignetting and dust shadows
    std::vector<ColourStar> stars; // grey (ratios 1) on a monochrome night
    std::optional<engine::BayerPattern> sites; // a colour camera's pattern over the stored pixels
    Nebula nebula{};  // on a colour night
};

NightModel makeModel(const NightPlan &plan) {
    const int w = plan.width, h = plan.height;
    // Random(1) makes every night of one size the same camera and the same star field.
    NightModel model{Image(w, h), Image(w, h), Image(w, h), {}, {}, {}};
    Random random(1);
    // Each column gets its own bias offset, with a spread of 6 ADU from normal().
    std::vector<double> columnOffset(static_cast<std::size_t>(w));
    for (double &offset : columnOffset)
        offset = 6.0 * random.normal();
    const double cx = w / 2.0, cy = h / 2.0, radius = std::hypot(cx, cy);
    struct Mote {
        double x, y, radius;
    };
    std::vector<Mote> dust;
    for (int i = 0; i < 6; ++i)
        dust.push_back({random.uniform() * w, random.uniform() * h, 10.0 + 20.0 * random.uniform()});
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Bias is the level plus the column's offset plus 0.004 ADU per row: 12 ADU more at
            // row 3000.
            model.bias.at(x, y) = static_cast<float>(biasLevel + columnOffset[static_cast<std::size_t>(x)] + 0.004 * y);
            // Glow from the corner (0, 0) falls by a factor e every 0.05 * w pixels: 0.05 ADU/s at
            // the corner, about 0.018 after 200 pixels on a 4000-pixel-wide frame.
            const double glow = 0.05 * std::exp(-std::hypot(x, y) / (0.05 * w));
            model.darkRate.at(x, y) = static_cast<float>(0.01 + glow);
            const double r = std::hypot(x - cx, y - cy) / radius;
            // r is 1 at a corner, so vignetting leaves 0.65 of the light there and all of it at
            // the centre.
            double response = 1.0 - 0.35 * r * r;
            // Six discs of 10 to 30 pixels each dim what they cover to 0.93; overlapping discs
            // multiply.
            for (const Mote &mote : dust) {
                if (std::hypot(x - mote.x, y - mote.y) < mote.radius)
                    response *= 0.93; // a donut of shadow left by dust on the filter
            }
            model.response.at(x, y) = static_cast<float>(response);
        }
    // One pixel in 2000 gets a dark rate of 0.5 to 50.5 ADU/s in place of its own; a pixel drawn
    // twice keeps the later rate.
    const std::size_t hotPixels = static_cast<std::size_t>(w) * h / 2000;
    for (std::size_t i = 0; i < hotPixels; ++i)
        model.darkRate.at(static_cast<int>(random.uniform() * w), static_cast<int>(random.uniform() * h)) =
            static_cast<float>(0.5 + 50.0 * random.uniform());
    // At least 50 stars, else one per 15000 pixels, placed up to 100 pixels beyond each edge so
    // drift and rotation bring stars in; fluxes run log-uniformly from 500 to 200000.
    const int starCount = std::max(50, w * h / 15000);
    for (int i = 0; i < starCount; ++i)
        model.stars.push_back({random.uniform() * (w + 200) - 100, random.uniform() * (h + 200) - 100,
                               500.0 * std::pow(400.0, random.uniform()), 1.0, 1.0});
    if (plan.colour) {
        // Stored row y of a frame kept bottom-up is the sensor's row h - 1 - y.
        model.sites = plan.bottomUp ? plan.colour->flipped(h) : *plan.colour;
        model.nebula = nebulaFor(w, h);
        Random colours(2); // a sequence of its own: the star field is the monochrome night's
        for (ColourStar &star : model.stars) {
            // a is drawn into a variable first because argument evaluation order is unspecified,
            // so the two draws keep a fixed order.
            const double a = colours.uniform();
            star = colouredStar(star.x, star.y, star.flux, a, colours.uniform());
        }
    }
    return model;
}

/// The share of a green quantity that pixel (x, y) sees: 1 on a monochrome night.
double siteRatio(const NightModel &model, double red, double blue, int x, int y) {
    return model.sites ? colourRatio(red, blue, model.sites->colourAt(x, y)) : 1.0;
}

/// Stars placed by skyToFrame, 1.6-pixel Gaussian profiles, total flux per star (in each
/// pixel's own colour on a colour night).
Image starField(const NightModel &model, int w, int h, const engine::AffineTransform &skyToFrame) {
    Image field(w, h);
    constexpr double sigma = 1.6;
    constexpr int reach = 7;
    for (const ColourStar &star : model.stars) {
        const engine::Point2 p = skyToFrame.apply({star.x, star.y});
        const double sx = p.x, sy = p.y;
        // Dividing by 2 pi sigma squared makes the profile sum to the star's flux; reach 7 covers
        // about 4.4 sigma, and the window is clipped to the frame.
        const double peak = star.flux / (2.0 * pi * sigma * sigma);
        for (int y = std::max(0, static_cast<int>(sy) - reach); y <= std::min(h - 1, static_cast<int>(sy) + reach); ++y)
            for (int x = std::max(0, static_cast<int>(sx) - reach); x <= std::min(w - 1, static_cast<int>(sx) + reach);
                 ++x) {
                const double r2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
                field.at(x, y) += static_cast<float>(peak * siteRatio(model, star.red, star.blue, x, y) *
                                                     std::exp(-r2 / (2.0 * sigma * sigma)));
            }
    }
    return field;
}

/// Fills a frame row by row: signal(x, y) is the noiseless level above the bias; shot and
/// read noise are added, and a few cosmic-ray hits when asked.
Image makeFrame(const NightModel &model, std::uint64_t seed, int cosmicRays,
                const std::function<double(int, int)> &signal) {
    const int w = model.bias.width, h = model.bias.height;
    Image frame(w, h);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        // Per-row seeds let rows fill in parallel and keep a frame the same at any thread count.
        Random random(seed * 100003 + static_cast<std::uint64_t>(y));
        for (int x = 0; x < w; ++x) {
            const double s = signal(x, y);
            // The signal counts as electrons at gain 1, so shot noise is its root; a negative
            // signal adds none.
            const double noise = std::sqrt(readNoise * readNoise + std::max(0.0, s));
            frame.at(x, y) = static_cast<float>(model.bias.at(x, y) + s + noise * random.normal());
        }
    }
    // Cosmic rays draw from a stream of their own, placed serially after the rows, each adding
    // 2000 to 22000 ADU.
    Random random(seed ^ 0xC05u);
    for (int i = 0; i < cosmicRays; ++i)
        frame.at(static_cast<int>(random.uniform() * w), static_cast<int>(random.uniform() * h)) +=
            static_cast<float>(2000.0 + 20000.0 * random.uniform());
    return frame;
}

engine::FitsHeader frameHeader(const NightPlan &plan, const char *type, double seconds, double temperature) {
    engine::FitsHeader header;
    header.set("IMAGETYP", std::string(type));
    header.set("EXPTIME", seconds);
    header.set("CCD-TEMP", temperature);
    header.set("XBINNING", 1.0);
    header.set("YBINNING", 1.0);
    if (plan.colour) {
        header.set("BAYERPAT", plan.colour->name());
        header.set("XBAYROFF", 0.0);
        header.set("YBAYROFF", 0.0);
        // ROWORDER matches the pattern flip makeModel applies to bottom-up frames.
        header.set("ROWORDER", std::string(plan.bottomUp ? "BOTTOM-UP" : "TOP-DOWN"));
    }
    return header;
}

std::string frameName(const std::string &kind, int index) {
    // Numbers count from 1, padded to three digits: index 0 gives bias_001.fit.
    std::string number = std::to_string(index + 1);
    number.insert(0, 3 - std::min<std::size_t>(3, number.size()), '0');
    return kind + "_" + number + ".fit";
}

/// Writes count frames of a kind into folder/kind.
std::vector<std::string> writeKind(const std::string &folder, const std::string &kind, int count,
                                   const std::function<void(int, const std::string &)> &writeOne) {
    const fs::path directory = fs::path(folder) / kind;
    fs::create_directories(directory);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back((directory / frameName(kind, i)).string());
        writeOne(i, paths.back());
    }
    return paths;
}

} // namespace

NightFiles writeSyntheticNight(const std::string &folder, const NightPlan &plan) {
    const NightModel model = makeModel(plan);
    const int w = plan.width, h = plan.height;
    // At least 2 cosmic rays per frame, else one per 200000 pixels; bias frames get a quarter in
    // integer division, so none when this is 2 or 3.
    const int rays = std::max(2, w * h / 200000);
    NightFiles night;
    night.bias = writeKind(folder, "bias", plan.frames, [&](int i, const std::string &path) {
        // Seeds 1000, 2000, 3000 and 4000 plus the index give each kind and frame its own noise,
        // and the ranges stay apart while a kind has fewer than 1000 frames.
        engine::writeFits16(path, makeFrame(model, 1000 + i, rays / 4, [](int, int) { return 0.0; }),
                            frameHeader(plan, "Bias Frame", 0.0, plan.darkTemperature), 0.0, 65535.0);
    });
    night.dark = writeKind(folder, "dark", plan.frames, [&](int i, const std::string &path) {
        const auto signal = [&](int x, int y) { return model.darkRate.at(x, y) * plan.darkSeconds; };
        engine::writeFits16(path, makeFrame(model, 2000 + i, rays, signal),
                            frameHeader(plan, "Dark Frame", plan.darkSeconds, plan.darkTemperature), 0.0, 65535.0);
    });
    night.flat = writeKind(folder, "flat", plan.frames, [&](int i, const std::string &path) {
        // i % 7 cycles the level through 15000, 16000, ... 21000 and back.
        const double level = 15000.0 + 1000.0 * (i % 7); // twilight fades between flats
        const auto signal = [&](int x, int y) {
            const double lamp = model.sites ? flatLampColour[static_cast<std::size_t>(model.sites->colourAt(x, y))] : 1.0;
            // Flats carry dark current for their own exposure too, but no cosmic rays.
            return model.darkRate.at(x, y) * plan.flatSeconds + level * lamp * model.response.at(x, y);
        };
        engine::writeFits16(path, makeFrame(model, 3000 + i, 0, signal),
                            frameHeader(plan, "Flat Field", plan.flatSeconds, plan.darkTemperature), 0.0, 65535.0);
    });
    // Dark current doubles every 6 degrees: lights 6 degrees warmer than the darks get twice the
    // rate, 12 degrees four times.
    const double darkFactor = std::exp2((plan.lightTemperature - plan.darkTemperature) / 6.0);
    night.light = writeKind(folder, "light", plan.lights, [&](int i, const std::string &path) {
        // The known placement an alignment should find: a drift and a slow field rotation.
        const double dx = 3.25 * i, dy = -1.75 * i, degrees = 0.01 * i;
        // Light 10 is shifted by 32.5, -17.5 pixels and turned 0.1 degrees; light 0 is neither
        // shifted nor turned.
        const engine::AffineTransform placement = lightPlacement(w, h, dx, dy, degrees);
        const Image stars = starField(model, w, h, placement);
        const engine::AffineTransform frameToSky = placement.inverse();
        const auto signal = [&](int x, int y) {
            const double current = model.darkRate.at(x, y) * plan.lightSeconds * darkFactor;
            if (!model.sites)
                return current + (300.0 + stars.at(x, y)) * model.response.at(x, y);
            const engine::CfaColour colour = model.sites->colourAt(x, y);
            // The nebula is sampled at the pixel's sky position so it moves with the stars.
            const engine::Point2 sky = frameToSky.apply({static_cast<double>(x), static_cast<double>(y)});
            const double glow = nebulaAt(model.nebula, sky.x, sky.y);
            return current + (skyLevels[static_cast<std::size_t>(colour)] +
                              glow * colourRatio(model.nebula.red, model.nebula.blue, colour) + stars.at(x, y)) *
                                 model.response.at(x, y);
        };
        engine::FitsHeader header = frameHeader(plan, "Light Frame", plan.lightSeconds, plan.lightTemperature);
        header.set("SHIFTX", dx);
        header.set("SHIFTY", dy);
        header.set("ROTANGLE", degrees);
        engine::writeFits16(path, makeFrame(model, 4000 + i, rays, signal), header, 0.0, 65535.0);
    });
    if (model.sites)
        writeColourTruth((fs::path(folder) / "colour_truth.csv").string(), {model.stars, model.nebula});
    return night;
}

engine::AffineTransform lightPlacement(int width, int height, double dx, double dy, double degrees, double scale,
                                       bool mirrored) {
    // m negates the first column, mirroring x before rotation and scale.
    const double a = degrees * pi / 180.0, m = mirrored ? -1.0 : 1.0;
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    engine::AffineTransform t{scale * std::cos(a) * m, -scale * std::sin(a), 0.0,
                              scale * std::sin(a) * m, scale * std::cos(a), 0.0};
    // Rotating about the origin moves the frame centre; tx and ty bring it back and add the shift,
    // so the centre lands at (cx + dx, cy + dy). For width 1001, cx is 500.
    const engine::Point2 centre = t.apply({cx, cy});
    t.tx = cx - centre.x + dx;
    t.ty = cy - centre.y + dy;
    return t;
}

NightFiles listNight(const std::string &folder) {
    const auto list = [&](const char *kind) {
        std::vector<std::string> paths;
        const fs::path directory = fs::path(folder) / kind;
        // A missing kind folder gives an empty list, not an error.
        if (!fs::is_directory(directory))
            return paths;
        for (const auto &entry : fs::directory_iterator(directory)) {
            std::string extension = entry.path().extension().string();
            // Lowercasing the extension lets .FIT and .Fits match as well.
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (entry.is_regular_file() && (extension == ".fit" || extension == ".fits" || extension == ".fts"))
                paths.push_back(entry.path().string());
        }
        // Directory order is unspecified; sorting puts the zero-padded names in frame order.
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    return {list("bias"), list("dark"), list("flat"), list("light")};
}

} // namespace bench
