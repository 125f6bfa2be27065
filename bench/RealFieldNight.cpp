/*
 * Builds light frames from a real sky image. Each light is a double-size view of that image
 * through one known placement, sampled by bicubic interpolation and turned into ADU over a
 * pedestal, with shot and read noise, hot pixels and cosmic-ray hits added. writeRealFieldNight
 * reads the image once, cleans it and takes its median as the level beyond its edge. For each
 * placement it builds the transform with lightPlacement, renders the light with lightOf and writes
 * it as a 16-bit FITS file whose header records the placement.
 */
#include "RealFieldNight.h"

#include "engine/core/Image.h"
#include "engine/core/PixelStatistics.h"
#include "engine/fits/FitsFile.h"
#include "engine/fits/FitsHeader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

namespace bench {
namespace fs = std::filesystem;
using engine::Image;

namespace {

// Electrons become ADU as pedestal + gain * electrons: 10000 electrons give 200 + 3000 = 3200 ADU.
constexpr double gain = 0.3;        // ADU per electron
constexpr double pedestal = 200.0;  // ADU
constexpr double readNoise = 8.0;   // ADU

// One light's view of the sky, handed as it stands to lightPlacement and copied into that light's
// header.
struct Placement {
    double dx, dy, degrees, scale;
    bool mirrored;
};

// The first is the reference.
const Placement placements[] = {
    {0, 0, 0, 1, false},           {12.3, -7.9, 0.1, 1, false},        {-40.6, 25.2, 0.3, 1.002, false},
    {88.1, -60.4, 0.5, 0.998, false}, {-120.7, 90.3, 0.8, 1.004, false}, {150.2, 140.9, 1.0, 0.996, false},
    {-200.5, -180.8, 1.2, 1, false}, {250.4, -30.1, 1.5, 1.006, false}, {-255.6, 220.7, 2.0, 0.994, false},
    {5.5, 5.5, -0.2, 1, false},      {-17.25, 33.75, -0.7, 1.008, false}, {63.9, -190.6, -1.1, 0.992, false},
    {-99.9, -99.1, -1.6, 1.01, false}, {180.3, 77.7, -2.0, 0.99, false},  {30.3, -20.2, 37, 1, false},
    {-60.6, 40.4, 90, 1, false},     {70.7, -10.1, 180, 1, false},       {-15.5, -45.5, -90, 1.003, false},
    {20.0, 12.0, 143, 0.997, true},  {100.1, -50.2, -37, 1.001, false},
};

/// Catmull-Rom weights for a sample at fraction t past the second of four pixels.
void cubicWeights(double t, double w[4]) {
    // At t = 0 the weights are 0, 1, 0, 0 and at t = 1 they are 0, 0, 1, 0, so the curve passes
    // through the pixels; for any t they sum to 1.
    const double t2 = t * t, t3 = t2 * t;
    w[0] = 0.5 * (-t3 + 2 * t2 - t);
    w[1] = 0.5 * (3 * t3 - 5 * t2 + 2);
    w[2] = 0.5 * (-3 * t3 + 4 * t2 + t);
    w[3] = 0.5 * (t3 - t2);
}

/// The sky seen through one placement: each light pixel samples the sky image's bicubic
/// interpolant (one fixed continuous function, so every light sees the same sky), in double
/// precision; outside the image, the sky level.
Image lightOf(const Image &sky, double skyLevel, const engine::AffineTransform &skyToLight, unsigned seed) {
    const int w = 2 * sky.width, h = 2 * sky.height;
    const engine::AffineTransform back = skyToLight.inverse();
    Image light(w, h);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        // Each row seeds its own generator from the light's seed and the row, so rows fill in
        // parallel and a light comes out the same at any thread count.
        std::mt19937 random(seed * 100003u + static_cast<unsigned>(y));
        std::normal_distribution<double> normal(0.0, 1.0);
        for (int x = 0; x < w; ++x) {
            // Magnified sky pixel u covers the image's pixel (u - 0.5) / 2.
            const engine::Point2 u = back.apply({static_cast<double>(x), static_cast<double>(y)});
            // u.x = 0.5 lands on image column 0 and u.x = 2.5 on column 1.
            const double sx = (u.x - 0.5) / 2.0, sy = (u.y - 0.5) / 2.0;
            const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
            double electrons = skyLevel;
            // The four-by-four neighbourhood from ix - 1 to ix + 2 must lie inside the image;
            // nearer the edge or outside it, the pixel keeps the sky level.
            if (ix >= 1 && iy >= 1 && ix + 2 < sky.width && iy + 2 < sky.height) {
                double wx[4], wy[4];
                cubicWeights(sx - ix, wx);
                cubicWeights(sy - iy, wy);
                electrons = 0.0;
                for (int j = 0; j < 4; ++j) {
                    const float *row = sky.row(iy - 1 + j);
                    double across = 0.0;
                    for (int i = 0; i < 4; ++i)
                        across += wx[i] * row[ix - 1 + i];
                    electrons += wy[j] * across;
                }
            }
            const double level = pedestal + gain * electrons;
            // Noise in ADU is the root of read noise squared plus the level, pedestal included: at
            // 3200 ADU that is sqrt(64 + 3200), about 57 ADU.
            light.at(x, y) = static_cast<float>(level + std::sqrt(readNoise * readNoise + std::max(0.0, level)) * normal(random));
        }
    }
    std::mt19937 hot(7); // hot pixels stay on the sensor; cosmic rays fall anywhere
    std::mt19937 rays(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The fixed seed puts hot pixels at the same places in every light of one size, one per 2000
    // pixels (8000 on a 4000 x 4000 light), while cosmic rays follow each light's own seed, one
    // per 200000 pixels.
    for (int i = 0; i < w * h / 2000; ++i)
        light.at(static_cast<int>(unit(hot) * w), static_cast<int>(unit(hot) * h)) += static_cast<float>(500.0 + 5000.0 * unit(hot));
    for (int i = 0; i < w * h / 200000; ++i)
        light.at(static_cast<int>(unit(rays) * w), static_cast<int>(unit(rays) * h)) += static_cast<float>(2000.0 + 20000.0 * unit(rays));
    return light;
}

} // namespace

NightFiles writeRealFieldNight(const std::string &folder, const std::string &skyImage) {
    Image sky = engine::FitsImageReader(skyImage).readImage();
    std::vector<float> values;
    // Non-finite pixels become 0 in the image itself, not only in the list, so the interpolation
    // never reads them.
    for (float &v : sky.pixels) {
        if (!std::isfinite(v))
            v = 0.0f;
        values.push_back(v);
    }
    // The median of the cleaned pixels, taken over a copy, stands for the sky beyond the image's
    // edge.
    const double skyLevel = engine::medianInPlace(values.data(), values.size());
    const fs::path directory = fs::path(folder) / "light";
    fs::create_directories(directory);
    NightFiles night;
    // The seed names the file and drives the light's noise and cosmic rays, so the 20 lights
    // differ: light_001.fit to light_020.fit.
    unsigned seed = 1;
    for (const Placement &p : placements) {
        const engine::AffineTransform skyToLight =
            lightPlacement(2 * sky.width, 2 * sky.height, p.dx, p.dy, p.degrees, p.scale, p.mirrored);
        engine::FitsHeader header;
        header.set("IMAGETYP", std::string("Light Frame"));
        header.set("EXPTIME", 60.0);
        header.set("SHIFTX", p.dx);
        header.set("SHIFTY", p.dy);
        header.set("ROTANGLE", p.degrees);
        header.set("SKYSCALE", p.scale);
        header.set("SKYMIRR", p.mirrored ? 1.0 : 0.0);
        std::string name = std::to_string(seed);
        // Pads to three digits: seed 7 becomes 007.
        name.insert(0, 3 - std::min<std::size_t>(3, name.size()), '0');
        night.light.push_back((directory / ("light_" + name + ".fit")).string());
        engine::writeFits16(night.light.back(), lightOf(sky, skyLevel, skyToLight, seed), header, 0.0, 65535.0);
        ++seed;
    }
    return night;
}

} // namespace bench
