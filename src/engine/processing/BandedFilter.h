#pragma once

#include "engine/core/Image.h"

#include <opencv2/core.hpp>

#include <functional>

namespace engine {

/// What a neighbourhood filter does to one band of rows: from `input`, the band's `rows`
/// rows with up to `radius` rows of the image above (the first `top` rows) and below, it
/// sets `output` to the band's own rows filtered (rows x width). `input` is a standalone
/// matrix, so OpenCV's border handling sees only these rows.
using BandFilter = std::function<void(const cv::Mat &input, int top, int rows, cv::Mat &output)>;

/// Runs a filter of the given radius over the image in place, band by band of rows, so that
/// its scratch memory is a few rows instead of a second full image (which costs a page fault
/// per 4 KiB on every call). Each band sees the original pixels of its neighbours; the
/// result is the same as filtering the whole image at once. `bandRows` 0 chooses about a
/// million pixels a band, enough for OpenCV to spread over the cores.
void filterInBands(Image &image, int radius, const BandFilter &filter, int bandRows = 0);

} // namespace engine
