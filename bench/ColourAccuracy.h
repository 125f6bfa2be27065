#pragma once

#include "ColourSky.h"

#include "engine/core/Image.h"

#include <string>
#include <vector>

namespace bench {

/// How true a colour stack's colours are to the sky it was made from. Errors are in %:
/// measured ratio / true ratio - 1.
struct ColourFigures {
    int stars = 0;             // stars measured: isolated, well inside the frame, bright enough
    int starsInPlace = 0;      // of them, those whose light peaks within a pixel of the truth
    double redMedian = 0.0, redScatter = 0.0;   // each star's red / green: median, standard deviation
    double blueMedian = 0.0, blueScatter = 0.0; // each star's blue / green
    double balanceRed = 0.0, balanceBlue = 0.0; // the sum of the stars' fluxes per colour
    double nebulaRed = 0.0, nebulaBlue = 0.0;   // the nebula's glow per colour
};

/// Measures a stack's red, green and blue planes (in that order, in the first light's
/// pixels, as the stack of a night registered on its first light lies) against the truth:
/// aperture sums of 6 pixels' radius above the median of a ring from 9 to 13 pixels, for
/// every star with no other within 12 pixels, at least 80 pixels inside the frame, off the
/// nebula (4 sigmas from its centre: its curved glow is no flat sky) and of a green flux of
/// at least 10000 ADU (in one light, a fainter star's red or blue is lost in its sky's noise
/// by several %); the nebula's mean within half its sigma of its centre
/// above the median of a ring from 3.5 to 4.5 sigmas, star surroundings left out. Ratios
/// do not depend on the stack's scale (a tool may store 0 to 1).
ColourFigures measureColour(const std::vector<engine::Image> &planes, const ColourTruth &truth);

/// One line: "colour: N stars; R/G +0.12 % +- 0.80 %, B/G ...; balance ...; nebula ...".
std::string describeColour(const ColourFigures &figures);

} // namespace bench
