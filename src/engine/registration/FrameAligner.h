#pragma once

#include "engine/registration/PhaseCorrelation.h"
#include "engine/registration/SimilarityTransform.h"
#include "engine/registration/StarDetection.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Image;

/// How frames are brought onto the reference: the automation codes 0, 1 and 2.
enum class AlignMethod { PhaseCorrelation = 0, StarMatching = 1, None = 2 };

/// Where a frame lies on the reference, or why that could not be found.
struct FrameAlignment {
    bool aligned = false;
    std::string failure;        // why not, when not aligned
    AffineTransform transform;  // frame pixel coordinates -> reference pixel coordinates
    int stars = 0;              // star matching: stars paired and kept in the fit (the reference: stars found)
    double rmsPixels = 0.0;     // star matching: RMS distance of those stars after the fit
};

/// Measures frames against one reference frame with the chosen method.
class FrameAligner {
public:
    /// Star matching uses `referenceStars` when given (the reference's brightest maxStars, as
    /// measureFrame keeps them), else detects them itself.
    FrameAligner(AlignMethod method, const Image &reference, const std::vector<Star> *referenceStars = nullptr);

    /// The reference's own entry: the identity, with its star count.
    FrameAlignment reference() const;
    /// Safe to call from several threads at once. Star matching uses `stars` when given (the
    /// frame's brightest maxStars, as measureFrame keeps them), else detects them itself.
    FrameAlignment align(const Image &frame, const std::vector<Star> *stars = nullptr) const;

    /// The stars star matching works with: the brightest this many of a frame.
    static constexpr int maxStars = 300;

private:
    AlignMethod method_;
    std::optional<PhaseCorrelator> correlator_;
    std::vector<Star> referenceStars_;
};

} // namespace engine
