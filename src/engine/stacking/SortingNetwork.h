#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

/// One compare-exchange step: after it, position `first` holds the smaller value.
using Comparator = std::pair<std::uint16_t, std::uint16_t>;

/// The compare-exchange steps of Batcher's odd-even merge sort for count values. Applied
/// lane-wise to a chunk, they sort every pixel's values at once without branches.
std::vector<Comparator> sortingNetwork(std::size_t count);

/// Pixels combined together, a chunk: their values across the frames fit in the first-level
/// cache, and every step of a network runs over the chunk's pixels with SIMD.
constexpr std::size_t chunkPixels = 256;

/// Applies a network to values laid out position by position, chunkPixels pixels a position:
/// every pixel ends sorted. NaN must have been replaced before (it does not order).
void applyNetwork(const std::vector<Comparator> &network, float *values);

} // namespace engine
