/*
 * Builds and stores the truth of a synthetic colour sky. colouredStar gives a star its red/green
 * and blue/green ratios, and nebulaFor places a Gaussian nebula scaled to the frame, whose glow
 * nebulaAt evaluates. writeColourTruth and readColourTruth carry stars and nebula through a CSV
 * file, one line each, with the nebula line last.
 */
#include "ColourSky.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {

ColourStar colouredStar(double x, double y, double flux, double a, double b) {
    // a runs from hot to cool stars; b adds a scatter of +-10 % that is not a temperature.
    const double scatter = 0.9 + 0.2 * b;
    // Red rises and blue falls as a grows, and scatter multiplies red while dividing blue.
    // Example: a = 0, b = 0.5 gives scatter 1, red 0.55, blue 1.35; a = 1, b = 0.5 gives red 1.75,
    // blue 0.45.
    return {x, y, flux, (0.55 + 1.2 * a) * scatter, (1.35 - 0.9 * a) / scatter};
}

Nebula nebulaFor(int width, int height) {
    // For a 2048 x 2048 frame: centre (778.24, 1187.84), sigma 143.36, level 400, red 1.9, blue
    // 0.7.
    return {0.38 * width, 0.58 * height, 0.07 * std::min(width, height), 400.0, 1.9, 0.7};
}

double nebulaAt(const Nebula &nebula, double x, double y) {
    const double r2 = (x - nebula.x) * (x - nebula.x) + (y - nebula.y) * (y - nebula.y);
    // Equals level at the centre and about 0.61 of it one sigma out.
    return nebula.level * std::exp(-r2 / (2.0 * nebula.sigma * nebula.sigma));
}

void writeColourTruth(const std::string &path, const ColourTruth &truth) {
    std::ofstream csv(path);
    char line[160];
    // Star lines leave the level column empty, and the nebula line stores sigma in the flux
    // column; readColourTruth reads them in the same layout.
    csv << "kind,x,y,flux_or_sigma,level,red,blue\n";
    for (const ColourStar &star : truth.stars) {
        std::snprintf(line, sizeof line, "star,%.4f,%.4f,%.3f,,%.6f,%.6f\n", star.x, star.y, star.flux, star.red,
                      star.blue);
        csv << line;
    }
    const Nebula &n = truth.nebula;
    std::snprintf(line, sizeof line, "nebula,%.4f,%.4f,%.4f,%.3f,%.6f,%.6f\n", n.x, n.y, n.sigma, n.level, n.red, n.blue);
    csv << line;
    // The stream is checked once after all writes. A failed stream stays failed, so an earlier
    // failed write is also caught here.
    if (!csv)
        throw std::runtime_error("cannot write " + path);
}

ColourTruth readColourTruth(const std::string &path) {
    std::ifstream csv(path);
    if (!csv)
        throw std::runtime_error("cannot read the colour truth " + path);
    ColourTruth truth;
    bool nebula = false;
    std::string line;
    // The header is read and discarded.
    std::getline(csv, line); // the column names
    while (std::getline(csv, line)) {
        std::istringstream fields(line);
        std::string kind, x, y, third, level, red, blue;
        std::getline(fields, kind, ',');
        std::getline(fields, x, ',');
        std::getline(fields, y, ',');
        std::getline(fields, third, ',');
        std::getline(fields, level, ',');
        std::getline(fields, red, ',');
        std::getline(fields, blue, ',');
        try {
            if (kind == "star") {
                truth.stars.push_back({std::stod(x), std::stod(y), std::stod(third), std::stod(red), std::stod(blue)});
            } else if (kind == "nebula") {
                truth.nebula = {std::stod(x), std::stod(y), std::stod(third), std::stod(level), std::stod(red),
                                std::stod(blue)};
                // A later nebula line replaces an earlier one.
                nebula = true;
            } else {
                // Any other kind, a blank line included, raises invalid_argument. It is a
                // logic_error, like stod's invalid_argument and out_of_range, so all three end in
                // the one message below.
                throw std::invalid_argument(kind);
            }
        } catch (const std::logic_error &) {
            throw std::runtime_error("malformed line in the colour truth " + path + ": " + line);
        }
    }
    if (!nebula)
        throw std::runtime_error("no nebula line in the colour truth " + path);
    return truth;
}

} // namespace bench
