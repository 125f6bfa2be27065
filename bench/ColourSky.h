#pragma once

#include "engine/fits/BayerPattern.h"

#include <array>
#include <string>
#include <vector>

namespace bench {

/// A star of a colour night's sky: where it is (sky pixels, which are the first light's),
/// its green flux and its colour as flux ratios red / green and blue / green.
struct ColourStar {
    double x, y, flux, red, blue;
};

/// A round coloured nebula: a Gaussian glow of `level` ADU at its centre in green, the other
/// colours by the ratios.
struct Nebula {
    double x, y, sigma, level, red, blue;
};

/// What a synthetic colour night shows, against which a stack's colours are measured.
struct ColourTruth {
    std::vector<ColourStar> stars;
    Nebula nebula{};
};

/// The sky background of each colour (red, green, blue) in ADU: a reddish suburban sky.
inline constexpr std::array<double, 3> skyLevels{330.0, 300.0, 240.0};
/// The light of the flat panel in each colour relative to green: flats are far from grey.
inline constexpr std::array<double, 3> flatLampColour{0.55, 1.0, 0.75};

/// The colour of a star: a spread from blue-white to deep orange, red / green from 0.55 to
/// 1.75 and blue / green from 1.35 to 0.45, with a little scatter of its own. `a` and `b`
/// are uniform numbers from 0 to 1.
ColourStar colouredStar(double x, double y, double flux, double a, double b);

/// The night's nebula, placed off centre in a frame of that size: red (hydrogen-alpha) with
/// some blue.
Nebula nebulaFor(int width, int height);

/// The nebula's level at (x, y) in green.
double nebulaAt(const Nebula &nebula, double x, double y);

/// A colour's share of a green quantity: 1 for green, the ratio for red and blue.
inline double colourRatio(double red, double blue, engine::CfaColour colour) {
    return colour == engine::CfaColour::Red ? red : colour == engine::CfaColour::Blue ? blue : 1.0;
}

/// Writes and reads the truth as CSV: "star,x,y,flux,red,blue" and one "nebula,x,y,sigma,
/// level,red,blue" line. Reading a file that is missing or malformed raises
/// std::runtime_error naming it.
void writeColourTruth(const std::string &path, const ColourTruth &truth);
ColourTruth readColourTruth(const std::string &path);

} // namespace bench
