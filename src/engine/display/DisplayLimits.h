#pragma once

#include <utility>
#include <vector>

namespace engine {

struct Image;

/// Display limits for an image that brings none of its own: the 0.5 % and 99.5 % points of
/// its finite pixels, so that the sky shows and a few hot pixels or bright stars do not
/// flatten it. Always low < high; an image without finite pixels gives 0 and 1.
std::pair<double, double> automaticDisplayLimits(const Image &image);
/// The same over the pixels of every plane together (a colour image's red, green and blue),
/// so that one pair of limits shows the whole image with its colours in balance.
std::pair<double, double> automaticDisplayLimits(const std::vector<const Image *> &planes);

} // namespace engine
