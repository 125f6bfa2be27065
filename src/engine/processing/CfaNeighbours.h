#pragma once

#include "engine/fits/BayerPattern.h"

#include <array>

namespace engine {

struct PixelOffset {
    int dx, dy;
};

/// The 8 nearest pixels of the same colour around a pixel of a Bayer mosaic, as offsets:
/// for red and blue the 8 at distance 2 (x and y each -2, 0 or +2); for green the 4
/// diagonal neighbours and the 4 at distance 2 along the row and the column. Cosmetic
/// steps compare a pixel with these, as a monochrome image's with its 8 neighbours.
inline const std::array<PixelOffset, 8> &sameColourNeighbours(CfaColour colour) {
    static const std::array<PixelOffset, 8> redOrBlue = {
        {{-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}}};
    static const std::array<PixelOffset, 8> green = {
        {{0, -2}, {-1, -1}, {1, -1}, {-2, 0}, {2, 0}, {-1, 1}, {1, 1}, {0, 2}}};
    return colour == CfaColour::Green ? green : redOrBlue;
}

} // namespace engine
