#pragma once

#include <opencv2/core.hpp>

namespace engine {

/// The exact median over 7 x 7 pixels of a CV_32F image, edges replicated as cv::medianBlur
/// does, which takes floats only up to 5 x 5. Forgetful selection (see the .cpp), run on
/// many pixels at once in SIMD lanes, rows on all cores. src and dst may be the same.
void medianBlur7(const cv::Mat &src, cv::Mat &dst);

} // namespace engine
