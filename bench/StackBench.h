#pragma once

#include "StageMeter.h"

#include "engine/automation/FrameSelection.h"

#include <string>
#include <vector>

namespace bench {

/// Aligns the FITS files matching pattern through the engine (as CombineFiles does), timed
/// as the stage "register", then stacks them by each method (0 sum, 1 average, 2 median),
/// each timed as a stage "stack_<method>". Writes the stacked images and transforms.csv into folder and
/// prints, for synthetic lights (SHIFTX, SHIFTY, ROTANGLE in their headers), how far each
/// found transform lies from the true one.
/// The frame rules leave frames out before the stacks and `weight` weighs the rest (0 none,
/// 1 noise, 2 FWHM, 3 stars), as the combine's CombineWeighting does; frames.csv in folder
/// holds every light's measures and fate.
void stackLights(StageMeter &meter, const std::string &pattern, int align, const std::vector<int> &combines,
                 const std::string &folder, const engine::FrameSelection &rules = {}, int weight = 0);

} // namespace bench
