#pragma once

#include "engine/core/Image.h"

#include <string>
#include <vector>

namespace engine {

struct PixelPosition {
    int x = 0; // column, from 0
    int y = 0; // row, from 0
};

/// Reads a bad-pixel map: a text file with one "x y" pair per line (0-based column and row),
/// blank lines and "#" comments allowed. Raises 53 naming the path when the file does not
/// exist, 75 when it cannot be read, 13 naming the file and line for a line that is not two
/// whole numbers inside width x height.
std::vector<PixelPosition> readBadPixelMap(const std::string &path, int width, int height);

/// Each listed pixel takes the median of its good neighbours (not listed, not blank) in the
/// 3x3 around it, or in the 5x5 or 7x7 when a cluster of bad pixels leaves none closer; a
/// pixel with no good neighbour within 7x7 stays as it is. Positions must lie in the image.
void repairBadPixels(Image &image, const std::vector<PixelPosition> &bad);

/// Writes the bad-pixel map of a master dark to `path`: the hot pixels, those above
/// median + 5 robust sigmas (sigma = 1.4826 x the median absolute deviation of the finite
/// pixels), so that the dark's noise never counts, written through a temporary file and a
/// rename. Returns how many pixels it lists. Raises 75 naming the path when it cannot write.
int writeBadPixelMapFromDark(const Image &dark, const std::string &path);

} // namespace engine
