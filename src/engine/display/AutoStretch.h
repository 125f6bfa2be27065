#pragma once

#include "engine/display/DisplayMapping.h"

namespace engine {

struct ImageStatistics;

/// A display stretch: the black and the white point, and the midtone of the transfer that
/// follows the curve (0.5: none).
struct DisplayStretch {
    double black = 0.0;
    double white = 1.0;
    double midtone = 0.5;
};

/// Where the automatic stretch puts the sky: a quarter of the way from black to white.
inline constexpr double kAutoStretchSkyLevel = 0.25;
/// How many robust sigmas below the sky the automatic black point stands.
inline constexpr double kAutoStretchShadowSigmas = 2.8;

/// The stretch astronomers know from screen transfer functions: the black point 2.8 robust
/// sigmas (statistics.noise) below the median sky, never below the minimum; the white point
/// at the maximum; the midtone chosen so that the sky, after `curve`, shows at a quarter of
/// the grey range. The points do not depend on the curve, only the midtone does. A flat
/// image gets a unit range about its level and no midtone change.
DisplayStretch automaticStretch(const ImageStatistics &statistics, StretchCurve curve);

} // namespace engine
