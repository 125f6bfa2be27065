#pragma once

#include "engine/automation/AutomationObject.h"

#include <string>

namespace engine {

class Document;

/// "Scrubber.Plugin": cleans isolated outlier pixels (cosmic-ray hits, hot pixels) in
/// bias and dark frames, leaving clean frames unchanged.
///
/// A pixel is an outlier when it stands above the median of its 3x3 neighbourhood by more
/// than 7 noise sigmas (the sigma estimated robustly, from the median absolute deviation of
/// every pixel from its local median) and by more than a margin of ImageAvgIntensity percent
/// of a typical level. An outlier and the touching pixels that stand as high above its
/// surroundings form a group; each pixel of a group of at most 25 takes the median of its
/// nearest neighbours outside any group. Larger groups are structure (a hot column, a bright
/// patch) and stay as they are.
class ScrubberPlugin : public AutomationObject {
public:
    /// The margin, in percent of the typical level, that an outlier must also exceed; it keeps
    /// faint noise peaks of a bright frame from counting. Negative: error 5.
    short ImageAvgIntensity = 10;
    /// "R" or "C": with DoRowAverage, whether the typical level is each row's or each column's.
    std::string RowsOrColumns = "R";
    /// The typical level is the median of the pixel's row (or column): for frames whose level
    /// changes across the sensor (amplifier glow, bias gradients).
    bool DoRowAverage = false;
    /// The typical level is the median of the whole image (when DoRowAverage is false).
    /// With neither set there is no margin and the sigma test alone decides.
    bool DoImageAverage = true;

    /// Scrubs the document's pixels in place, a colour document's plane by plane. Raises 91
    /// for a document without an image.
    virtual void scrub(Document &document);
};

} // namespace engine
