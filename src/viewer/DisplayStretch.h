#pragma once

#include "engine/display/DisplayMapping.h"

#include <QImage>

namespace engine { struct Image; }

/// Turning float pixels into screen grey levels.
namespace displaystretch {

/// Where the black and white points come from; Custom: the user's own, set on the histogram.
enum class Preset { Automatic, MinimumToMaximum, DocumentLimits, Custom };

/// The levels a histogram spans and its bin count.
struct HistogramBins {
    double low = 0.0;
    double high = 1.0;
    int bins = 1;
};

/// Bins from `low` to `high`, at most `maxBins`. For data of whole numbers every bin holds
/// the same count of whole levels, its edges half-way between them, so no bin is left empty
/// between filled ones (at most one bin per level).
HistogramBins histogramBins(double low, double high, bool wholeNumbers, int maxBins);

/// True when every finite pixel is a whole number (raw camera frames).
bool holdsWholeNumbers(const engine::Image &image);

/// An 8-bit grey image: `black` and below black, `white` and above white, `curve` between,
/// mapped through the curve's lookup table. Row y of the image is line y of the result;
/// NaN shows black.
QImage toGrey(const engine::Image &image, double black, double white, const engine::DisplayLut &lut);

/// `grey` reduced by a whole factor: each output pixel is the mean of a factor x factor
/// block (the blocks at the right and bottom edges may be smaller).
QImage shrink(const QImage &grey, int factor);

} // namespace displaystretch
