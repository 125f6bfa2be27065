#pragma once

#include "engine/automation/FrameTable.h"
#include "engine/core/Image.h"
#include "engine/core/Progress.h"
#include "engine/fits/FitsHeader.h"
#include "engine/registration/FrameAligner.h"
#include "engine/registration/FrameMeasures.h"
#include "engine/registration/SimilarityTransform.h"
#include "engine/stacking/StackOptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// One frame to stack: a name for messages and the report, its header and size as known
/// before its pixels are read, and how to read them.
struct StackFrame {
    std::string name;
    int width = 0;
    int height = 0;
    FitsHeader header;
    /// A monochrome frame's pixels.
    std::function<Image()> load;
    /// A colour frame's red, green and blue planes (a raw mosaic debayered as it is read);
    /// empty for a monochrome frame. A stack takes frames of one kind only.
    std::function<std::vector<Image>()> loadColour;

    bool colour() const { return static_cast<bool>(loadColour); }
};

/// What became of one frame.
struct FrameOutcome {
    std::string name;
    bool included = false;
    std::string reason;         // why it was left out
    FrameAlignment alignment;   // transform onto the reference, stars, rms
    double skyLevel = 0.0;      // robust sky level (median) and noise (from the MAD), as read
    double skyNoise = 0.0;
    /// Normalisation: each value v became v * skyScale + skyOffset. A colour frame's planes
    /// are each levelled onto the reference's plane of their colour; these figures (and the
    /// sky above, the measures and the weight) are then its luminance's.
    double skyScale = 1.0;
    double skyOffset = 0.0;
    FrameMeasures measures;     // taken on its pixels as read, before resampling
    double weight = 1.0;        // in the mean; the included frames' weights sum to their count
};

struct StackReport {
    std::vector<FrameOutcome> frames; // in input order; the first is the reference
    int combined = 0;
    /// Rejection stacks: the values rejected below and above, in percent of all the values
    /// combined.
    double rejectedLowPercent = 0.0;
    double rejectedHighPercent = 0.0;
    double prepareSeconds = 0.0;  // wall clock: reading, aligning, resampling and parking
    double combineSeconds = 0.0;  // wall clock: combining the parked frames
};

struct StackResult {
    /// The stack; a colour stack's red, with its green and blue in colourPlanes.
    Image image;
    std::vector<Image> colourPlanes;
    /// The reference's header with NCOMBINE, for a sum the summed EXPTIME, and HISTORY
    /// cards naming the method and the frames left out.
    FitsHeader header;
    StackReport report;
    /// With CombineOptions::rejectionMaps: per pixel, the frames rejected low and high (for a
    /// colour stack, the values rejected in the three planes together).
    Image rejectedLow;
    Image rejectedHigh;
};

class FrameStore;

/// Frames read, aligned, resampled, levelled and parked on disk, ready to be combined by
/// any method (more than once, without aligning again).
struct PreparedStack {
    PreparedStack();
    PreparedStack(PreparedStack &&) noexcept;
    ~PreparedStack();

    StackReport report;
    AlignMethod align = AlignMethod::None;
    Normalisation normalisation = Normalisation::None;
    int width = 0;
    int height = 0;
    int planes = 1;                    // 3 for colour frames (red, green, blue)
    std::vector<FitsHeader> headers;   // each frame's, in input order
    std::unique_ptr<FrameStore> store; // the included frames' aligned pixels, frame by frame and plane by plane
};

/// Aligns frames onto the first and parks them. Each frame is read once, measured
/// (measureFrame: stars, FWHM, roundness, sky; star matching uses the stars found there),
/// aligned, resampled and parked in a temporary file (FrameStore); frames are read and
/// aligned two at a time, one per core.
///
/// Colour frames are measured and aligned on their luminance, the mean of their three
/// planes: stars of every colour count, and no colour's sampling or noise leans the star
/// centres one way. Each plane is then resampled with the one transform, levelled onto the
/// reference's plane of its colour and parked on its own, so that the memory held is a
/// frame's planes while it is prepared, never every frame's.
///
/// Normalisation brings each frame's values to the reference's (StackOptions.h), measured on
/// the frame as read; additive is the plain stacks' choice, since sky brightness changes
/// through a night by an offset far more than by a gain, and additive with scale the
/// rejection stacks', where a hazier frame's stars must not look like outliers. Pixels
/// outside a frame after alignment and NaN pixels stay NaN.
///
/// Raises an error naming the first frame whose size (or kind, colour or monochrome) differs
/// from the reference's (err::FrameSizeMismatch), and err::NoAlignment naming the frames left out when fewer than
/// two frames can be combined.
///
/// With a progress report, it counts the frames prepared (read, aligned, parked).
PreparedStack prepareStack(const std::vector<StackFrame> &frames, AlignMethod align, Normalisation normalisation,
                           Progress *progress = nullptr);

/// Combines the parked frames row block by row block on all cores, a colour stack plane by
/// plane with the same method, weights and rejection. NaN pixels do not count;
/// a pixel no frame covers is NaN. A sum is the mean of the covering frames times the frame
/// count, so the edges where fewer frames overlap are not darker than the middle. Sum,
/// average and median without weights are those of combineBlock (FrameCombiner.h); with
/// rejection or weights, combineRejectingBlock (RejectionCombiner.h). With a progress
/// report, it counts the rows combined. Raises 5 naming the parameter for kappas that are
/// not positive, GESD parameters outside (0, 0.5], or weights that are not one positive
/// number per frame.
StackResult combinePrepared(const PreparedStack &prepared, const CombineOptions &options,
                            Progress *progress = nullptr);

/// prepareStack, then combinePrepared; the progress report ends with no activity.
StackResult stackFrames(const std::vector<StackFrame> &frames, AlignMethod align, Normalisation normalisation,
                        const CombineOptions &options, Progress *progress = nullptr);
/// The automation's choice: normalize means additive.
StackResult stackFrames(const std::vector<StackFrame> &frames, AlignMethod align, StackMethod method, bool normalize,
                        Progress *progress = nullptr);

/// Every frame's measures and fate, in input order: the table written beside a stack. The
/// file column holds the frames' names.
std::vector<FrameRow> frameTableOf(const StackReport &report, AlignMethod align);

/// A file as a frame to stack, read from disk only when its pixels are needed: a colour
/// image's three planes, a raw mosaic (its header names a Bayer pattern) debayered, else
/// its one plane.
StackFrame stackFrameOf(const std::string &path);

/// The files matching a folder + wildcard pattern (filesMatching), in name order, as
/// stackFrameOf takes them.
std::vector<StackFrame> stackFramesOf(const std::string &pattern);

/// stackFrames over the files matching a folder + wildcard pattern (filesMatching), in name
/// order, read from disk one at a time; the automation codes are checked (5 when unknown).
/// Frame names are the paths. What Document::CombineFiles does with its combine
/// properties at their first values, with the report.
StackResult stackFiles(const std::string &pattern, int alignType, bool normalize, int combineType,
                       Progress *progress = nullptr);

} // namespace engine
