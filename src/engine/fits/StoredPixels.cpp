#include "engine/fits/StoredPixels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <opencv2/core/hal/intrin.hpp>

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

/// storeUnsigned16 pixel by pixel, on the float's bits so that the loop has no branch: for
/// floats of one sign the bits order as the values. Adding 2^23 to a float of 0..65535
/// leaves it rounded by the hardware (ties to even) in the low bits of the sum's mantissa.
void storeOne16(float value, unsigned char *out, ClippedPixels &clipped) {
    constexpr std::int32_t kInfinity = 0x7f800000, kTop = 0x477fff00; // the bits of +inf and of 65535.0f
    constexpr std::int32_t kShift = 0x4b000000;                      // the bits of 2^23
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::int32_t magnitude = bits & 0x7fffffff;
    const std::int32_t nan = magnitude > kInfinity;
    const std::int32_t negative = bits < 0;
    clipped.blank += static_cast<std::size_t>(nan);
    clipped.below += static_cast<std::size_t>(negative & (magnitude != 0) & (nan ^ 1)); // -0 is not below 0
    clipped.above += static_cast<std::size_t>((bits > kTop) & (nan ^ 1));
    const std::int32_t clippedBits = std::min(bits, kTop) & ((nan | negative) - 1);
    float inRange;
    std::memcpy(&inRange, &clippedBits, sizeof inRange);
    const float shifted = inRange + 8388608.0f;
    std::int32_t rounded;
    std::memcpy(&rounded, &shifted, sizeof rounded);
    // Stored as value - 32768 in a signed word: the top bit flipped.
    const auto word = bigEndian(static_cast<std::uint16_t>((rounded - kShift) ^ 0x8000));
    std::memcpy(out, &word, sizeof word);
}

#if CV_SIMD128
/// storeUnsigned16 eight pixels at a time, as many as `count` holds whole eights of, in
/// OpenCV's universal intrinsics (the compiler does not vectorise float comparisons on its
/// own); returns how many it stored. The same steps as storeOne16: NaN to 0, clipped to
/// 0..65535, rounded by adding 2^23. Each count lane takes at most count / 4 pixels.
std::size_t storeEights16(const float *in, std::size_t count, unsigned char *out, ClippedPixels &clipped) {
    using namespace cv;
    const v_float32x4 zero = v_setzero_f32(), top = v_setall_f32(65535.0f), shift = v_setall_f32(8388608.0f);
    const v_int32x4 offset = v_setall_s32(0x4b000000 + 32768); // the bits of 2^23, and the stored words' offset
    v_int32x4 blanks = v_setzero_s32(), belows = v_setzero_s32(), aboves = v_setzero_s32();
    // The stored word (value - 32768) of four pixels, counting the ones clipped; a true
    // comparison is -1 in every bit.
    const auto storedWords = [&](const v_float32x4 &value) {
        const v_float32x4 nan = value != value;
        blanks -= v_reinterpret_as_s32(nan);
        belows -= v_reinterpret_as_s32(value < zero); // false for -0 and NaN
        aboves -= v_reinterpret_as_s32(value > top);
        const v_float32x4 inRange = v_select(nan, zero, v_min(v_max(value, zero), top));
        return v_reinterpret_as_s32(inRange + shift) - offset;
    };
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        v_uint16x8 words = v_reinterpret_as_u16(v_pack(storedWords(v_load(in + i)), storedWords(v_load(in + i + 4))));
        if constexpr (std::endian::native == std::endian::little)
            words = (words << 8) | (words >> 8);
        v_store(reinterpret_cast<ushort *>(out + 2 * i), words);
    }
    clipped.blank += static_cast<std::size_t>(v_reduce_sum(blanks));
    clipped.below += static_cast<std::size_t>(v_reduce_sum(belows));
    clipped.above += static_cast<std::size_t>(v_reduce_sum(aboves));
    return i;
}
#endif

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
    ClippedPixels clipped;
    std::size_t done = 0;
#if CV_SIMD128
    constexpr std::size_t block = std::size_t{1} << 30; // whole eights, few enough for the count lanes
    while (count - done >= 8) {
        const std::size_t n = std::min(block, count - done);
        done += storeEights16(in + done, n, out + 2 * done, clipped);
    }
#endif
    for (; done < count; ++done)
        storeOne16(in[done], out + 2 * done, clipped);
    return clipped;
}

} // namespace engine
