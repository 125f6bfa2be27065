#pragma once

#include <optional>

namespace engine {

/// Rules that leave frames out of a combine before stacking, each optional and measured on the
/// night's own figures (NightFigures). A frame breaking any rule is left out; the rules do not
/// move the reference, which still gives the stack its geometry.
struct FrameSelection {
    std::optional<double> fwhmAboveMedian;  // k: FWHM above k x the night's median
    std::optional<double> roundnessBelow;   // roundness below this bound
    std::optional<double> starsBelowBest;   // a star count below this share (0..1) of the best frame's
    std::optional<double> backgroundSigmas; // k: background above the night's median by k sigmas
    std::optional<double> keepBestPercent;  // keep only this percentage of the frames, best score first

    bool anyRule() const {
        return fwhmAboveMedian || roundnessBelow || starsBelowBest || backgroundSigmas || keepBestPercent;
    }
};

} // namespace engine
