#pragma once

#include "engine/core/Image.h"
#include "engine/registration/SimilarityTransform.h"

#include <vector>

namespace engine {

/// Resamples a frame onto the reference's pixel grid (same size as the frame):
/// output(p) = frame(frameToReference^-1(p)), by bicubic interpolation (OpenCV's, a quarter
/// of the cost of its 8 x 8 Lanczos for the same star centres and fluxes) clamped to the
/// smallest and largest of the four source pixels around the sample,
/// so that a hot pixel or a star's sharp core does not ring into dark halos and overshoot.
/// Output pixels whose source lies outside the frame are NaN (no data). Source NaN pixels
/// make the outputs they reach NaN.
Image warpFrame(const Image &frame, const AffineTransform &frameToReference);

/// warpFrame a band of rows at a time, so that a large frame is resampled without a second
/// full-size copy. The frame must outlive the warper.
class FrameWarper {
public:
    FrameWarper(const Image &frame, const AffineTransform &frameToReference);
    /// The same, for a frame already known to hold NaN or infinite pixels or not (finite).
    FrameWarper(const Image &frame, const AffineTransform &frameToReference, bool finite);
    /// Rows [firstRow, firstRow + rows) of warpFrame's output into out (rows x width).
    void warpRows(int firstRow, int rows, float *out) const;

private:
    struct RowKeys;
    template <bool Finite>
    void warpRow(int firstRow, int row, float *line, RowKeys &keys) const;

    const Image &frame_;
    AffineTransform back_; // reference pixel -> frame pixel
    bool finite_;          // the frame holds no NaN or infinite pixel
    // Each column's step of the sample position from its row's start: on the interpolation's
    // fixed-point grid (1 / 1024 pixel; across, less the column) and exact.
    std::vector<int> gridStepX_, gridStepY_;
    std::vector<double> columnX_, columnY_;
};

} // namespace engine
