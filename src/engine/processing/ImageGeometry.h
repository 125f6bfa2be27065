#pragma once

#include "engine/core/Image.h"

namespace engine {

/// Top-bottom: row 0 swaps with the last row.
void flipImage(Image &image);
/// Left-right: column 0 swaps with the last column.
void mirrorImage(Image &image);

/// Resamples to width x height pixels, each rounded to a whole number and 1 to 32767 (else
/// error 5 naming it): bicubic where the image grows, pixel-area averaging where it shrinks
/// on both axes (cubic would alias there). Blank (NaN) pixels stay blank where they cover at
/// least half of an output pixel and never bleed into the rest.
void resizeImage(Image &image, double width, double height);

/// Twice the width and height (bicubic). Raises 5 when a side would pass 32767.
void doubleImageSize(Image &image);

} // namespace engine
