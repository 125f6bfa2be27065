#pragma once

#include <QImage>

namespace engine { struct Image; }

/// Turning float pixels into screen grey levels.
namespace displaystretch {

/// An 8-bit grey image: `low` and below black, `high` and above white, linear between.
/// Row y of the image is line y of the result; NaN shows black.
QImage toGrey(const engine::Image &image, double low, double high);

/// `grey` reduced by a whole factor: each output pixel is the mean of a factor x factor
/// block (the blocks at the right and bottom edges may be smaller).
QImage shrink(const QImage &grey, int factor);

} // namespace displaystretch
