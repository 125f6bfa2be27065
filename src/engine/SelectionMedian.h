#pragma once

#include <opencv2/core.hpp>

namespace engine {

/// The median over size x size pixels of a CV_32F image by selection (nth_element) per
/// pixel, rows on all cores, edges replicated as OpenCV's medianBlur does. For the sizes that
/// cv::medianBlur cannot take on floats (above 5); src and dst may be the same.
void selectionMedianBlur(const cv::Mat &src, cv::Mat &dst, int size);

} // namespace engine
