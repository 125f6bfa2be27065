#pragma once

#include "engine/core/Image.h"
#include "engine/fits/BayerPattern.h"

#include <array>

namespace engine {

/// Sets pixel (x, y) of the three planes by bilinear interpolation: its own colour from the
/// mosaic, each other colour the mean of that colour's non-blank pixels among its 3 x 3
/// neighbours (NaN when there is none).
void debayerBilinearPixel(const Image &mosaic, const BayerPattern &pattern, int x, int y,
                          std::array<Image, 3> &planes);

/// Ratio corrected demosaicing (RcdDebayer.cpp).
std::array<Image, 3> debayerRcd(const Image &mosaic, const BayerPattern &pattern);

} // namespace engine
