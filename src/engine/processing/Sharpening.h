#pragma once

#include "engine/core/Image.h"

#include <optional>

namespace engine {

/// The blur that digital development and the unsharp mask compare the image with: a Fourier
/// low pass at a cutoff in % of the Nyquist frequency, or the 3x3 ([1 2 1]) or 5x5
/// ([1 4 6 4 1]) binomial low pass.
enum class SharpenBlur { Fourier, LowPass3, LowPass5 };

/// Digital development: out = (L - bg) / (max(blur(L) - bg, 0) + mid), mapped linearly back
/// onto the input's range. Pixels at or below the background keep a linear response (the
/// blur is clipped at the background, so the denominator never reaches 0). A background or
/// mid level left out is found from the image: the sigma-clipped sky level, and for the mid
/// level the 99 % point of the pixels above that sky (at least 3 noise sigmas), where faint
/// detail ends and compression should begin. The mid level must be positive and the cutoff
/// (Fourier blur only) 0 to 100 %, else error 5. Returns false, leaving the image as it was,
/// when it has no range to develop (every pixel alike).
bool digitalDevelopment(Image &image, SharpenBlur blur, std::optional<double> background,
                        std::optional<double> midLevel, double cutoffPercent);

/// Unsharp mask: out = (L - w mask) / (1 - w), w = weightPercent / 100 in 0..100 (100
/// excluded), else error 5. The mask is blur(L), or with `geometric` the geometric mean of L
/// and blur(L), both shifted to positive values first when the image reaches 0 or below.
void unsharpMask(Image &image, SharpenBlur blur, double weightPercent, bool geometric, double cutoffPercent);

} // namespace engine
