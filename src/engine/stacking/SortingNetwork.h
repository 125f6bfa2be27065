#pragma once

#include <algorithm>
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

/// Applies a network to values laid out position by position, `Lanes` pixels a position:
/// every lane ends sorted. NaN must have been replaced before (it does not order).
template <std::size_t Lanes>
void applyNetwork(const std::vector<Comparator> &network, float *values) {
    for (const auto &[low, high] : network) {
        float *a = values + low * Lanes;
        float *b = values + high * Lanes;
        for (std::size_t p = 0; p < Lanes; ++p) {
            const float x = a[p], y = b[p];
            a[p] = std::min(x, y);
            b[p] = std::max(x, y);
        }
    }
}

} // namespace engine
