#pragma once

#include "SyntheticNight.h"

#include <string>

namespace bench {

/// Writes folder/light only: 20 lights of twice the size of a real star image (the first
/// image in the FITS file `skyImage`, such as a space telescope's frame of a globular
/// cluster), each seeing that sky, magnified 2 x, through a known placement: shifts up to an
/// eighth of the frame, turns of 0.1 to 2 degrees and of 37, 90 and 180, one mirrored, scale
/// within 1 % (SHIFTX, SHIFTY, ROTANGLE, SKYSCALE, SKYMIRR in the header, see
/// lightPlacement). The image's values are taken as electrons at a gain of 0.3 ADU per
/// electron over a pedestal, so a space telescope's saturated cores stay flat where they are,
/// below the 16-bit ceiling; shot and read noise, hot pixels and cosmic-ray hits come on top.
NightFiles writeRealFieldNight(const std::string &folder, const std::string &skyImage);

} // namespace bench
