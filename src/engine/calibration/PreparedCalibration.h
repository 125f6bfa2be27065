#pragma once

#include "engine/core/Image.h"
#include "engine/fits/FitsHeader.h"
#include "engine/stacking/FrameCombiner.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace engine {

/// What CalSet prepares: each kind's frames combined. The dark still holds the bias and the
/// flat still holds bias and dark, exactly as the masters are saved. A kind without frames
/// is empty and is skipped by calibration.
struct PreparedCalibration {
    std::optional<CombinedFrame> bias;
    std::optional<CombinedFrame> dark;
    std::optional<CombinedFrame> flat;

    /// What the flat's levels (FlatLevels.h) are found from, taken at the first light that
    /// needs them and kept: too slow to take again for every light, and not worth taking
    /// for a set that calibrates none (a master's own CalSet).
    mutable std::mutex flatLevelsMutex;
    /// The mean pixel of bias, dark and flat (0 for a kind without frames).
    mutable std::optional<std::array<double, 3>> means;
    /// A mosaic flat's levels per site, with the dark share they were found for.
    mutable std::optional<std::pair<float, std::array<double, 4>>> mosaicFlatLevels;
};

/// The application's calibration settings, as Calibrate reads them.
struct CalibrationSettings {
    int scaleType = 0;                 // 0 none, 1 exposure, 2 exposure and temperature, 3 manual
    double manualScale = 1.0;          // dark scale for type 3
    bool autoFlat = false;             // take the dark current out of the flat
    double doublingTemperature = 6.0;  // degrees C per doubling of dark current (type 2)
};

/// Calibrates a light in place with the prepared set, row block by row block on all cores:
/// result = (L - B - k * d) / f, where d is the dark current (D - B, or D itself, unscaled,
/// when there is no bias), k the dark scale, and f the flat with bias (and, with autoFlat,
/// dark current) removed, normalised by its mean (a raw mosaic's flat: each site of the
/// Bayer cell by its own median, FlatLevels.h); pixels where f is not positive keep their
/// unflattened value. Exposure and temperature come from the light's header.
/// Returns what was applied as CALSTAT text ("B", "BD", "BDF", "DF", ...).
/// Raises 65535 naming the light and the frame when sizes differ, or when the scale needs an
/// exposure or temperature that a header does not give; raises 5 for an unknown scale type.
/// The light is untouched when it raises.
std::string applyCalibration(Image &light, const std::string &lightName, const FitsHeader &lightHeader,
                             const PreparedCalibration &set, const CalibrationSettings &settings);

} // namespace engine
