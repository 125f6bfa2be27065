/*
 * Measures frames against one reference with the method chosen at construction. The constructor
 * prepares only that method's reference data: a phase correlator over the reference, or the
 * reference's stars. After that, reference() reports the reference's own entry and align() reports
 * each frame's, with either a transform or a failure text.
 */
#include "engine/registration/FrameAligner.h"

#include "engine/registration/StarMatching.h"

namespace engine {
namespace {
constexpr int minStars = 6; // fewer cannot confirm a match
} // namespace

// Only the chosen method's member is filled. For PhaseCorrelation the correlator is always created
// here, which align relies on when it dereferences correlator_.
FrameAligner::FrameAligner(AlignMethod method, const Image &reference, const std::vector<Star> *referenceStars)
    : method_(method) {
    if (method == AlignMethod::PhaseCorrelation)
        correlator_.emplace(reference);
    else if (method == AlignMethod::StarMatching)
        referenceStars_ = referenceStars ? *referenceStars : detectStars(reference, maxStars);
}

FrameAlignment FrameAligner::reference() const {
    FrameAlignment alignment;
    // For None and phase correlation the reference always counts as aligned, and stars stays 0
    // because referenceStars_ is empty.
    alignment.aligned = method_ != AlignMethod::StarMatching || referenceStars_.size() >= minStars;
    if (!alignment.aligned)
        alignment.failure = "only " + std::to_string(referenceStars_.size()) + " stars found in the reference";
    alignment.stars = static_cast<int>(referenceStars_.size());
    return alignment;
}

FrameAlignment FrameAligner::align(const Image &frame, const std::vector<Star> *frameStars) const {
    FrameAlignment alignment;
    switch (method_) {
    case AlignMethod::None:
        alignment.aligned = true;
        break;
    case AlignMethod::PhaseCorrelation:
        // match returns nothing when the frame is smaller than the correlated area or the peak's
        // significance is below its threshold.
        if (const auto match = correlator_->match(frame)) {
            alignment.aligned = true;
            // Phase correlation gives only a shift, so stars and rmsPixels keep their zero
            // defaults.
            alignment.transform = AffineTransform::translation(match->shift.x, match->shift.y);
        } else {
            alignment.failure = "no correlation peak stands out of the noise";
        }
        break;
    case AlignMethod::StarMatching: {
        const std::vector<Star> stars = frameStars ? *frameStars : detectStars(frame, maxStars);
        // Both sides are checked. For example, 5 frame stars against 300 reference stars fails
        // here and reports both counts.
        if (stars.size() < minStars || referenceStars_.size() < minStars) {
            alignment.failure = "too few stars (" + std::to_string(stars.size()) + " in the frame, " +
                                std::to_string(referenceStars_.size()) + " in the reference)";
        } else if (const auto match = matchStars(stars, referenceStars_)) {
            alignment.aligned = true;
            alignment.transform = match->transform;
            alignment.stars = match->matchedStars;
            alignment.rmsPixels = match->rmsPixels;
        } else {
            alignment.failure = "no star pattern in common with the reference (" + std::to_string(stars.size()) +
                                " stars found)";
        }
        break;
    }
    }
    return alignment;
}

} // namespace engine
