#pragma once

#include "engine/fits/BayerPattern.h"
#include "engine/registration/SimilarityTransform.h"

#include <optional>
#include <string>
#include <vector>

namespace bench {

/// The frames of a night, by kind, as file paths.
struct NightFiles {
    std::vector<std::string> bias, dark, flat, light;
};

/// What a synthetic night looks like.
struct NightPlan {
    int width = 2048;
    int height = 2048;
    int frames = 20;       // bias, dark and flat frames each
    int lights = 20;
    double darkSeconds = 300.0, darkTemperature = -15.0;
    double flatSeconds = 2.0;
    double lightSeconds = 240.0, lightTemperature = -13.0;
    /// A colour camera: its filter pattern as the sensor reads out, from its top row;
    /// nullopt for a monochrome camera.
    std::optional<engine::BayerPattern> colour;
    /// How a colour camera's frames store their rows: from the sensor's bottom row
    /// (ROWORDER 'BOTTOM-UP') or, as capture programs write them, from its top ('TOP-DOWN').
    bool bottomUp = false;
};

/// Writes a synthetic night into folder/bias, dark, flat and light as 16-bit FITS: a bias
/// with a fixed column and row pattern and read noise; darks with dark current, amplifier
/// glow, hot pixels and cosmic-ray hits; vignetted flats at different levels with dust
/// shadows; lights of a star field moved by a known offset and turned by a known small angle
/// per frame (SHIFTX, SHIFTY and ROTANGLE in the header; see lightPlacement), with sky, dark
/// current and shot noise.
/// A colour night (plan.colour) writes raw mosaics with BAYERPAT, XBAYROFF, YBAYROFF and
/// ROWORDER in every frame's header: each pixel sees its own colour of flats lit by a
/// coloured panel (flatLampColour) and of lights of coloured stars over a coloured sky with a
/// nebula (ColourSky.h). Their truth goes to folder/colour_truth.csv (writeColourTruth).
NightFiles writeSyntheticNight(const std::string &folder, const NightPlan &plan);

/// Where a light sees the sky: sky pixel coordinates -> this light's, mirrored left-right when
/// asked, turned by `degrees` and scaled by `scale` about the frame's centre, then shifted by
/// (dx, dy).
engine::AffineTransform lightPlacement(int width, int height, double dx, double dy, double degrees,
                                       double scale = 1.0, bool mirrored = false);

/// The FITS files (*.fit, *.fits, *.fts) of folder/bias, dark, flat and light, by name.
NightFiles listNight(const std::string &folder);

} // namespace bench
