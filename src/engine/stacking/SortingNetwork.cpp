#include "engine/stacking/SortingNetwork.h"

namespace engine {

std::vector<Comparator> sortingNetwork(std::size_t count) {
    std::vector<Comparator> network;
    std::size_t padded = 1;
    while (padded < count)
        padded *= 2;
    for (std::size_t p = 1; p < padded; p *= 2)
        for (std::size_t k = p; k > 0; k /= 2)
            for (std::size_t j = k % p; j + k < padded; j += 2 * k)
                for (std::size_t i = 0; i < k && i + j + k < padded; ++i)
                    // Steps that reach past count would meet padding that sorts last: no-ops.
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < count)
                        network.emplace_back(static_cast<std::uint16_t>(i + j), static_cast<std::uint16_t>(i + j + k));
    return network;
}

} // namespace engine
