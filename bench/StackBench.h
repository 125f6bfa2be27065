#pragma once

#include "StageMeter.h"

#include "engine/automation/FrameSelection.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// Aligns the FITS files (the first is the reference) through the engine (as CombineFiles
/// does), timed as the stage "register", then stacks them by each method (the engine's
/// combine types: 0 sum, 1 average, 2 median, 3 to 6 the rejection stacks with `kappas`, or
/// 3,3 and for GESD 0.3,0.05), each timed as a stage "stack_<method>". The rejection stacks
/// normalise additively with scale, so their frames are prepared once more for them, untimed.
/// The frame rules leave frames out before the stacks and `weight` weighs the rest (0 none,
/// 1 noise, 2 FWHM, 3 stars), as the combine's CombineWeighting does. Writes the stacked
/// images, transforms.csv and frames.csv (every light's measures and fate) into folder and
/// prints, for synthetic lights (their placement in their headers, see placementOf), how far
/// each found transform lies from the true one, per frame and over all. Returns the stacked
/// images' paths, in the order of `combines`.
std::vector<std::string> stackLights(StageMeter &meter, const std::vector<std::string> &paths, int align, const std::vector<int> &combines,
                 const std::optional<std::pair<double, double>> &kappas, const std::string &folder,
                 const engine::FrameSelection &rules = {}, int weight = 0);

} // namespace bench
