#pragma once

#include "StageMeter.h"

#include <string>
#include <vector>

namespace bench {

/// Aligns the FITS files (the first is the reference) through the engine (as CombineFiles
/// does), timed as the stage "register", then stacks them by each method (0 sum, 1 average,
/// 2 median), each timed as a stage "stack_<method>". Writes the stacked images and
/// transforms.csv into folder and prints, for synthetic lights (their placement in their
/// headers, see placementOf), how far each found transform lies from the true one, per frame
/// and over all.
void stackLights(StageMeter &meter, const std::vector<std::string> &paths, int align, const std::vector<int> &combines,
                 const std::string &folder);

} // namespace bench
