#pragma once

#include "StageMeter.h"

#include <string>
#include <vector>

namespace bench {

/// Aligns the FITS files matching pattern through the engine (as CombineFiles does), timed
/// as the stage "register", then stacks them by each method (0 sum, 1 average, 2 median),
/// each timed as a stage "stack_<method>". Writes the stacked images and transforms.csv into folder and
/// prints, for synthetic lights (SHIFTX, SHIFTY, ROTANGLE in their headers), how far each
/// found transform lies from the true one.
void stackLights(StageMeter &meter, const std::string &pattern, int align, const std::vector<int> &combines,
                 const std::string &folder);

} // namespace bench
