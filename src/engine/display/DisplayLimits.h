#pragma once

#include <utility>

namespace engine {

struct Image;

/// Display limits for an image that brings none of its own: the 0.5 % and 99.5 % points of
/// its finite pixels, so that the sky shows and a few hot pixels or bright stars do not
/// flatten it. Always low < high; an image without finite pixels gives 0 and 1.
std::pair<double, double> automaticDisplayLimits(const Image &image);

} // namespace engine
