#include "engine/display/AutoStretch.h"

#include "engine/display/ImageStatistics.h"

#include <algorithm>

namespace engine {

DisplayStretch automaticStretch(const ImageStatistics &statistics, StretchCurve curve) {
    DisplayStretch stretch;
    const double sky = statistics.median;
    stretch.black = std::max(statistics.minimum, sky - kAutoStretchShadowSigmas * statistics.noise);
    stretch.white = statistics.maximum;
    if (!(stretch.white > stretch.black)) {
        // Nothing to spread: show the level mid grey.
        stretch.black = sky - 0.5;
        stretch.white = sky + 0.5;
        return stretch;
    }
    const double skyAfterCurve = curveAt(curve, (sky - stretch.black) / (stretch.white - stretch.black));
    // A sky at the black point (no noise to place it by) or at the white point keeps the curve.
    if (skyAfterCurve > 0.0 && skyAfterCurve < 1.0)
        stretch.midtone = midtoneBringing(skyAfterCurve, kAutoStretchSkyLevel);
    return stretch;
}

} // namespace engine
