#pragma once

#include "engine/stacking/PixelRejection.h"

#include <cstddef>

namespace engine {

/// Winsorized rejection (RejectionMethod::Winsorized) of many pixels: pixel p's counts[p]
/// sorted values are at sorted[i * stride + p]; kept[p] receives its range. The same ranges,
/// to the bit, as rejecting the pixels one by one.
void winsorizedRejection(const float *sorted, std::size_t stride, const int *counts, std::size_t pixels,
                         double lowKappa, double highKappa, KeptRange *kept);

} // namespace engine
