#pragma once

#include "engine/display/DisplayMapping.h"

#include <QImage>

#include <array>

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

/// One channel's mapping: its black and white points and its curve's table.
struct ChannelMapping {
    double black = 0.0;
    double white = 1.0;
    const engine::DisplayLut *lut = nullptr;
};

/// A 32-bit RGB image of the red, green and blue planes (one size), each mapped as toGrey
/// maps a grey image, through its own mapping: the same three for a linked stretch, which
/// keeps the colours' ratios.
QImage toColour(const std::array<const engine::Image *, 3> &planes, const std::array<ChannelMapping, 3> &mappings);

/// `shown` (8-bit grey or 32-bit RGB) reduced by a whole factor: each output pixel is the
/// mean of a factor x factor block, channel by channel (the blocks at the right and bottom
/// edges may be smaller).
QImage shrink(const QImage &shown, int factor);

} // namespace displaystretch
