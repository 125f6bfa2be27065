#pragma once

#include "engine/calibration/PreparedCalibration.h"

#include <array>

namespace engine {

/// The site of pixel (x, y) in the 2 x 2 cell: the index into flatLevels' result.
inline int cellSite(int x, int y) { return (y & 1) * 2 + (x & 1); }

/// The levels that normalise the set's flat f = F - B - darkShare * d (d the dark current),
/// one per site of the 2 x 2 cell. A monochrome flat: its mean at every site. A raw
/// mosaic's flat (its header names a Bayer pattern): each site's own median, so that
/// flat-fielding keeps a light's colour balance; normalised by one level, a colour camera's
/// flat (far brighter in green than in red or blue) would pass its own colour to the light.
/// A level that is not positive means the flat holds no signal; the caller raises.
struct FlatLevels {
    std::array<double, 4> levels;
    bool perSite; // a mosaic's medians rather than one mean
};
FlatLevels flatLevels(const PreparedCalibration &set, float darkShare);

} // namespace engine
