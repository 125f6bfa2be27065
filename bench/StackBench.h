#pragma once

#include "StageMeter.h"

#include <string>

namespace bench {

/// Aligns and stacks the FITS files matching pattern through the engine (as CombineFiles
/// does), timed as one stage. Writes the stacked image and transforms.csv into folder and
/// prints, for synthetic lights (SHIFTX, SHIFTY, ROTANGLE in their headers), how far each
/// found transform lies from the true one.
void stackLights(StageMeter &meter, const std::string &pattern, int align, int combine, const std::string &folder);

} // namespace bench
