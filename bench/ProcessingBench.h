#pragma once

#include "engine/core/Image.h"

namespace bench {

/// Sky with a gentle gradient, read and shot noise, and a few thousand stars.
engine::Image starField(int width, int height);

/// Times each processing member of a document on a width x height float image of sky, noise
/// and stars, beside the OpenCV primitive it is built on, and prints the table. Best of three
/// runs each, on all cores; then debayers the field read as an RGGB mosaic by each method.
/// Returns the process exit code.
int runProcessingBench(int width, int height, const char *mapFolder);

} // namespace bench
