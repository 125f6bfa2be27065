#pragma once

#include "engine/core/Image.h"

#include <opencv2/core.hpp>

namespace engine {

/// The image through a low pass in the frequency domain (cv::dft). The transfer is separable,
/// h(fx) h(fy), with h(f) = 1 up to the cutoff and a raised cosine from there down to 0 at
/// twice the cutoff, f and the cutoff as fractions of the Nyquist frequency: smooth, so it
/// does not ring, and at a cutoff of 100 % it passes every frequency. The image is padded by
/// reflection so that opposite edges do not leak into each other. `pixels` must be finite;
/// the result may be a view into a larger padded matrix.
cv::Mat fourierLowPass(const cv::Mat &pixels, double cutoffPercent);

enum class FourierPass { High, Low };

/// High or low pass at `cutoffPercent` % of the Nyquist frequency, blended with the original:
/// out = (1 - w) L + w filtered(L), w = weightPercent / 100. The high pass is the image less
/// its low pass, keeping the image's mean level. Cutoff and weight outside 0..100 raise 5.
void fftFilter(Image &image, FourierPass pass, double cutoffPercent, double weightPercent);

} // namespace engine
