#pragma once

#include "engine/core/Image.h"

#include <functional>

namespace engine {

/// Runs `filter` on each of the four sites of a raw mosaic's 2 x 2 Bayer cell as an image of
/// its own, half the mosaic's size, and puts the results back. A filter that compares a pixel
/// with its neighbours then compares it with pixels of its own colour, which on a colour
/// camera's mosaic may lie at half or twice its level: red and blue with the 8 of their
/// colour at distance 2; green with the 8 greens of its own site at distance 2 (the cell's
/// two greens kept apart, as some sensors read them at slightly different levels, so a
/// diagonal green would differ from the pixel by more than the noise). `filter` receives the
/// site's image and the site's column and row in the cell (0 or 1); where the site's image
/// would be empty (a mosaic 1 pixel wide or high) it is not called.
void filterEachSite(Image &mosaic, const std::function<void(Image &site, int cellX, int cellY)> &filter);

} // namespace engine
