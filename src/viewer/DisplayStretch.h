#pragma once

#include "engine/display/DisplayMapping.h"

#include <QImage>

namespace engine { struct Image; }

/// Turning float pixels into screen grey levels.
namespace displaystretch {

/// Where the black and white points come from.
enum class Preset { Automatic, MinimumToMaximum, DocumentLimits };

/// An 8-bit grey image: `black` and below black, `white` and above white, `curve` between,
/// mapped through the curve's lookup table. Row y of the image is line y of the result;
/// NaN shows black.
QImage toGrey(const engine::Image &image, double black, double white, const engine::DisplayLut &lut);

/// `grey` reduced by a whole factor: each output pixel is the mean of a factor x factor
/// block (the blocks at the right and bottom edges may be smaller).
QImage shrink(const QImage &grey, int factor);

} // namespace displaystretch
