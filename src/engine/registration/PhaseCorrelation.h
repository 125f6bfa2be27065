#pragma once

#include "engine/registration/SimilarityTransform.h"

#include <opencv2/core.hpp>

#include <optional>

namespace engine {

struct Image;

/// The translation found between a frame and the reference.
struct TranslationMatch {
    Point2 shift;               // reference coordinates = frame coordinates + shift
    double significance = 0.0;  // correlation peak in noise levels of the correlation surface
};

/// Sub-pixel translation by phase correlation against one reference. Both images are cut to
/// at most 2048 x 2048 about their centre, cleared of single-pixel spikes,
/// background-subtracted (sky level, clipped at zero) and tapered at
/// the edges; the normalised cross-power spectrum is smoothed by a Gaussian low-pass, which
/// keeps pixel noise out and gives the peak a Gaussian shape. The peak is then refined by
/// evaluating the surface between pixels until the log-parabola through the samples either
/// side of the estimate is centred on it, which removes the bias of fitting off-centre peaks.
class PhaseCorrelator {
public:
    explicit PhaseCorrelator(const Image &reference);

    /// nullopt when the peak does not stand out of the surface's noise (no common field).
    std::optional<TranslationMatch> match(const Image &frame) const;

private:
    cv::Mat spectrum(const Image &image) const;

    cv::Rect area_;           // the part of each image correlated
    cv::Mat taper_;           // edge taper over that part
    cv::Mat referenceSpectrum_;
};

} // namespace engine
