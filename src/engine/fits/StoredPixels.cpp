#include "engine/fits/StoredPixels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace engine {
namespace {

/// Big-endian bytes to the host's order and back (the same swap both ways).
template <class Bits>
Bits bigEndian(Bits bits) {
    if constexpr (std::endian::native == std::endian::big || sizeof(Bits) == 1)
        return bits;
    else if constexpr (sizeof(Bits) == 2)
        return __builtin_bswap16(bits);
    else if constexpr (sizeof(Bits) == 4)
        return __builtin_bswap32(bits);
    else
        return __builtin_bswap64(bits);
}

template <class Stored>
Stored storedValue(const unsigned char *stored, std::size_t i) {
    std::make_unsigned_t<Stored> bits;
    std::memcpy(&bits, stored + i * sizeof bits, sizeof bits);
    return static_cast<Stored>(bigEndian(bits));
}

template <class Stored>
void scaleStored(const unsigned char *stored, std::size_t count, const IntegerScaling &scaling, float *out) {
    if (scaling.blank) {
        const float undefined = std::numeric_limits<float>::quiet_NaN();
        for (std::size_t i = 0; i < count; ++i) {
            const Stored value = storedValue<Stored>(stored, i);
            out[i] = static_cast<long long>(value) == *scaling.blank
                         ? undefined
                         : static_cast<float>(value * scaling.scale + scaling.zero);
        }
        return;
    }
    if constexpr (sizeof(Stored) <= 2) {
        // Unsigned 16-bit frames (BZERO 32768) take this way. A whole zero well inside 32
        // bits makes value + zero a whole number that int and double both hold exactly, and
        // both conversions to float round it alike; integers convert four to an instruction.
        if (scaling.scale == 1.0 && scaling.zero == std::trunc(scaling.zero) && std::abs(scaling.zero) <= 0x40000000) {
            const auto zero = static_cast<std::int32_t>(scaling.zero);
            for (std::size_t i = 0; i < count; ++i)
                out[i] = static_cast<float>(static_cast<std::int32_t>(storedValue<Stored>(stored, i)) + zero);
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(storedValue<Stored>(stored, i) * scaling.scale + scaling.zero);
}

/// storeUnsigned16 on at most 2^31 pixels (its counts are 32 bits wide, which lets the loop
/// run in the widest vectors). On the float's bits, so that the loop has no branch and
/// vectorises: for floats of one sign the bits order as the values. Adding 2^23 to a float of
/// 0..65535 leaves it rounded by the hardware (ties to even) in the low bits of the sum's
/// mantissa. Built also for wider vector units, picked at run time (the one float operation
/// is an addition, which no multiply can be fused with): AVX-512 takes a third of the time
/// of the baseline.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
storeSome16(const float *in, std::size_t count, unsigned char *out, ClippedPixels &clipped) {
    constexpr std::int32_t kInfinity = 0x7f800000, kTop = 0x477fff00; // the bits of +inf and of 65535.0f
    constexpr std::int32_t kShift = 0x4b000000;                      // the bits of 2^23
    std::uint32_t blank = 0, below = 0, above = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t bits;
        std::memcpy(&bits, in + i, sizeof bits);
        const std::int32_t magnitude = bits & 0x7fffffff;
        const std::int32_t nan = magnitude > kInfinity;
        const std::int32_t negative = bits < 0;
        blank += static_cast<std::uint32_t>(nan);
        below += static_cast<std::uint32_t>(negative & (magnitude != 0) & (nan ^ 1)); // -0 is not below 0
        above += static_cast<std::uint32_t>((bits > kTop) & (nan ^ 1));
        const std::int32_t clippedBits = std::min(bits, kTop) & ((nan | negative) - 1);
        float inRange;
        std::memcpy(&inRange, &clippedBits, sizeof inRange);
        const float shifted = inRange + 8388608.0f;
        std::int32_t rounded;
        std::memcpy(&rounded, &shifted, sizeof rounded);
        // Stored as value - 32768 in a signed word: the top bit flipped.
        const auto word = bigEndian(static_cast<std::uint16_t>((rounded - kShift) ^ 0x8000));
        std::memcpy(out + 2 * i, &word, sizeof word);
    }
    clipped.blank += blank;
    clipped.below += below;
    clipped.above += above;
}

} // namespace

void scaleStoredIntegers(int bitpix, const unsigned char *stored, std::size_t count, const IntegerScaling &scaling,
                         float *out) {
    switch (bitpix) {
    case 8: return scaleStored<unsigned char>(stored, count, scaling, out);
    case 16: return scaleStored<std::int16_t>(stored, count, scaling, out);
    case 32: return scaleStored<std::int32_t>(stored, count, scaling, out);
    default: return scaleStored<long long>(stored, count, scaling, out);
    }
}

ClippedPixels storeUnsigned16(const float *in, std::size_t count, unsigned char *out) {
    constexpr std::size_t block = std::size_t{1} << 31;
    ClippedPixels clipped;
    for (std::size_t done = 0; done < count; done += block)
        storeSome16(in + done, std::min(block, count - done), out + 2 * done, clipped);
    return clipped;
}

} // namespace engine
