#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace engine {

// Pixels as a FITS data unit stores them: big-endian integers, or here, big-endian 16-bit
// words of an unsigned image (BZERO 32768). The conversions work on the stored bytes
// themselves, so that a frame goes between file and floats in one pass.

/// How stored integers become pixel values: value * scale + zero, the blank value undefined.
struct IntegerScaling {
    double scale = 1.0;
    double zero = 0.0;
    std::optional<long long> blank;
};

/// The pixel values of `count` stored integers of BITPIX 8, 16, 32 or 64 (big-endian, as
/// read from the file), each exactly float(value * scale + zero) in double, or NaN for the
/// blank value.
void scaleStoredIntegers(int bitpix, const unsigned char *stored, std::size_t count, const IntegerScaling &scaling,
                         float *out);

/// How many pixels a 16-bit save could not store as they were.
struct ClippedPixels {
    std::size_t blank = 0, below = 0, above = 0;
};

/// The stored bytes of `count` pixels in an unsigned 16-bit image (BZERO 32768): each
/// rounded to the nearest whole number (ties to even, as nearbyint rounds), clipped to
/// 0..65535 with NaN as 0, two big-endian bytes a pixel. Returns what it clipped.
ClippedPixels storeUnsigned16(const float *in, std::size_t count, unsigned char *out);

} // namespace engine
