#pragma once

#include <vector>

namespace engine {

/// How aligned frames become one: the automation codes 0 to 6. From SigmaClip on, each
/// pixel's outlying values are rejected (PixelRejection.h) and the kept ones averaged.
enum class StackMethod { Sum = 0, Average = 1, Median = 2, SigmaClip = 3, Winsorized = 4, LinearFit = 5, Gesd = 6 };

inline bool rejects(StackMethod method) { return method >= StackMethod::SigmaClip; }

/// How each frame's values are brought to the reference's before they are combined, from
/// the robust sky level (median) and noise (from the MAD) measured once per frame.
enum class Normalisation {
    None = 0,
    Additive = 1,       // the sky level moved to the reference's by an offset
    Multiplicative = 2, // scaled so that the sky level is the reference's
    AdditiveScale = 3,  // the sky moved to the reference's level and scaled to its noise
};

/// How much each frame counts in the mean.
enum class FrameWeighting {
    None = 0,
    Noise = 1, // 1 / the frame's background noise squared (after normalisation)
};

/// How prepared frames are combined.
struct CombineOptions {
    CombineOptions(StackMethod stackMethod = StackMethod::Average) : method(stackMethod) {}

    StackMethod method;
    /// Kappas in standard deviations below and above; for GESD the largest fraction of
    /// outliers (0 to 0.5) and the significance (0 to 0.5).
    double low = 3.0;
    double high = 3.0;
    FrameWeighting weighting = FrameWeighting::None;
    /// Per-frame weights, one per input frame (left-out frames' entries are ignored), any
    /// positive scale; empty for none. They multiply the weighting's; the product is
    /// normalised to sum to the number of frames combined. A median ignores weights.
    std::vector<double> weights;
    /// Count, per pixel, the frames rejected low and high into two images.
    bool rejectionMaps = false;
};

} // namespace engine
