#pragma once

#include "engine/core/Image.h"

#include <opencv2/core.hpp>

namespace engine {

/// The image's pixels seen as a cv::Mat, without a copy. OpenCV writes into it in place as
/// long as a destination keeps the image's size and type.
inline cv::Mat matOf(Image &image) { return cv::Mat(image.height, image.width, CV_32F, image.pixels.data()); }

/// A read-only view: OpenCV takes no const data, so the const is kept by convention only.
inline const cv::Mat matOf(const Image &image) {
    return cv::Mat(image.height, image.width, CV_32F, const_cast<float *>(image.pixels.data()));
}

} // namespace engine
