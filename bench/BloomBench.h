#pragma once

#include "BenchOptions.h"

namespace bench {

/// The --bloom stage: a synthetic frame with bloomed stars, repaired by Remove_Blooming.Plugin
/// and by Quillon.Plugin in turn; prints each one's seconds, memory and how close the
/// repaired trails come to the sky. Returns the process's exit code.
int runBloomBench(const BenchOptions &options);

} // namespace bench
