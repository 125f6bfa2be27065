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
/// (last entry: grey 255) along `curve`; never decreasing.
DisplayLut displayLut(StretchCurve curve);

/// Maps the image to 8-bit grey through `lut`: `black` and below take entry 0, `white` and
/// above the last entry, NaN entry 0. Row y goes to out + y * stride. A white point not
/// above the black point shows everything at or above it white.
void mapToGrey(const Image &image, double black, double white, const DisplayLut &lut, std::uint8_t *out,
               std::size_t stride);

} // namespace engine
