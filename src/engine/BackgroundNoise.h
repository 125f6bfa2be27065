#pragma once

#include "Image.h"

namespace engine {

/// The sky of an image: its typical level and the spread of its noise.
struct BackgroundNoise {
    double level = 0.0;  // median of the pixels
    double sigma = 0.0;  // noise sigma, from the median absolute deviation (1.4826 MAD)
};

/// Estimates the background from an even sample of at most about a million pixels, so
/// that a 4096 x 4096 frame costs no more than a small one. Stars and blooms cover too
/// small a share of a frame to move a median; NaN pixels are left out. All NaN or empty:
/// level and sigma 0.
BackgroundNoise estimateBackground(const Image &image);

} // namespace engine
