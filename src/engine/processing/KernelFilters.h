#pragma once

#include "engine/core/Image.h"

namespace engine {

// Small-kernel filters, in place. Blank (NaN) pixels stay blank and do not spread; arguments
// out of range raise 5 naming the argument and leave the image as it was.

/// 3x3 sharpening that keeps the level of flat areas: the image plus its difference from the
/// mean of its 4 nearest neighbours, or (`more`) from the mean of all 8 neighbours.
void highPass(Image &image, bool more);

/// 3x3 smoothing: the binomial kernel [1 2 1] x [1 2 1] / 16, or (`more`) the 3x3 average.
void lowPass(Image &image, bool more);

/// Single-pixel spikes take the median of their 8 neighbours: a pixel below (dead) or above
/// (hot) all of them, by more than `percent` % of their median and well beyond the noise.
/// A hot pixel's neighbours must also be flat: a star's core, whose neighbours fall off from
/// it and stand above their own surroundings, is kept (the exact rule is at repairSpikes).
void removeDeadPixels(Image &image, double percent);
void removeHotPixels(Image &image, double percent);

/// Average, median, maximum (dilation) and minimum (erosion) over size x size pixels,
/// size 3, 5 or 7.
void averageFilter(Image &image, int size);
void medianFilter(Image &image, int size);
void dilateFilter(Image &image, int size);
void erodeFilter(Image &image, int size);

} // namespace engine
