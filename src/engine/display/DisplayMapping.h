#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {

struct Image;

/// How the grey level rises between the black and the white point.
enum class StretchCurve { Linear, SquareRoot, Logarithmic, Asinh };

/// Entries of the display lookup table: fine enough that the steep foot of the logarithmic
/// curve moves by less than one grey level from one entry to the next.
inline constexpr std::size_t kDisplayLutSize = 65536;

using DisplayLut = std::array<std::uint8_t, kDisplayLutSize>;

/// The grey level for each step from the black point (entry 0: grey 0) to the white point
/// (last entry: grey 255) along `curve`, then through the midtones transfer with `midtone`
/// (0.5 leaves the curve as it is); never decreasing.
DisplayLut displayLut(StretchCurve curve, double midtone = 0.5);

/// The curve's value at `t` from 0 to 1.
double curveAt(StretchCurve curve, double t);

/// The midtones transfer function: 0, `midtone` and 1 go to 0, 0.5 and 1 along a smooth
/// rising curve; a midtone below 0.5 lifts the faint levels. `midtone` in (0, 1), x in [0, 1].
double midtonesTransfer(double midtone, double x);

/// The midtone whose transfer brings `from` to `to` (both strictly between 0 and 1).
double midtoneBringing(double from, double to);

/// Maps the image to 8-bit grey through `lut`: `black` and below take entry 0, `white` and
/// above the last entry, NaN entry 0. Row y goes to out + y * stride. A white point not
/// above the black point shows everything at or above it white.
void mapToGrey(const Image &image, double black, double white, const DisplayLut &lut, std::uint8_t *out,
               std::size_t stride);

} // namespace engine
