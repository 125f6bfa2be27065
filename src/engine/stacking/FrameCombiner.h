#pragma once

#include "engine/core/Image.h"
#include "engine/core/Progress.h"
#include "engine/fits/FitsHeader.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class FitsImageReader;

enum class CombineMethod { Average, Median };

/// Combines frames.size() blocks of pixelCount pixels each into out, pixel by pixel, on all
/// cores. With gains, frame i's value v first becomes offset + (v - offset) * gains[i]
/// (offset: a block laid out like the frames, or null for zero); this brings flats taken at
/// different levels to one level while the bias they hold stays where it is.
void combineBlock(const std::vector<const float *> &frames, std::size_t pixelCount, CombineMethod method,
                  const std::vector<float> &gains, const float *offset, float *out);

/// One kind's frames combined into one.
struct CombinedFrame {
    Image image;
    /// The first frame's cards, with NCOMBINE (how many raw frames went in), and EXPTIME and
    /// CCD-TEMP set to the mean over the frames that state them.
    FitsHeader header;
    std::vector<std::string> paths;     // the frames, for messages
    std::optional<double> exposure;     // seconds, mean over the frames (EXPTIME or EXPOSURE)
    std::optional<double> temperature;  // degrees C, mean over the frames (CCD-TEMP or TEMPERAT)
};

/// How to combine one kind of frames.
struct CombineRequest {
    CombineMethod method = CombineMethod::Average;
    /// Scale each frame to the frames' common median before combining (flats). The median of
    /// a frame is taken above `levelOffset` (the combined bias) when there is one.
    bool scaleToCommonMedian = false;
    const Image *levelOffset = nullptr;
    std::string kindName = "calibration"; // "bias", "dark", "flat": for messages
    /// Where the rows combined are counted, under `activity`; null: not reported.
    Progress *progress = nullptr;
    Progress::Activity activity = Progress::Activity::None;
};

/// Combines opened frames of one size into one, streaming: a block of rows is read from every
/// frame, combined and dropped before the next block, so the frames are never held whole.
/// One frame comes back exactly as read. Raises 65535 naming the frame for a flat without
/// signal above the offset; reader failures pass through.
CombinedFrame combineFrames(const std::vector<FitsImageReader> &frames, const std::vector<std::string> &paths,
                            const CombineRequest &request);

} // namespace engine
