#pragma once

namespace engine { class Document; }
class Program;

/// Keeps saved images within 16 bits and sets the display limits of reopened combined
/// images. The callers test "SmartStretch active" (chkStretch) before calling.
namespace smartstretch {

/// The largest pixel value of the document, over every plane of a colour one; 0 when no
/// pixel is above 0.
double brightestPixel(const engine::Document &document);

/// Reports the brightest pixel (rounded, halves to even) in the status log and has the
/// engine stretch the image (Stretch(0, 1, 2, 0), every plane by one factor) when it is
/// above 65535.
void stretchTo16Bits(Program &program, engine::Document &document);

/// Sets StretchMin to the most frequent value among the darkest values that together hold
/// less than minStretch (a fraction; the program's minStretch) of the pixels, and StretchMax to the first value at which the
/// cumulative share exceeds maxStretch (the brightest value when none does). A colour
/// image's three planes are counted together, so that one pair of limits, applied to each
/// plane alike, keeps its colours (linked). Raises
/// Overflow (6) for a side above 32767, Subscript out of range (9) for a pixel below 0 and
/// Out of memory (7) for a histogram too large.
void setStretchLimits(engine::Document &document, double minStretch, double maxStretch);

} // namespace smartstretch
