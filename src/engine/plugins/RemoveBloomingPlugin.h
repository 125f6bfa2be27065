#pragma once

#include "engine/automation/AutomationObject.h"

namespace engine {

class Document;

/// "Remove_Blooming.Plugin": repairs vertical bloom trails of saturated stars.
///
/// A bloom is found as for Quillon.Plugin (BloomDetection.h): vertical runs of saturated
/// pixels, grouped by touching columns, around the star's saturated core; only runs that
/// leave the core count. Each such run's column is repaired `width` columns either side,
/// over the run's rows and, at an end that lies outside the core, `width` rows further,
/// where the trail fades out. Each repaired row takes the straight line between the
/// undisturbed pixels beside it (ColumnInterpolation.h), without added noise. The core and
/// NaN pixels keep their values.
class RemoveBloomingPlugin : public AutomationObject {
public:
    /// Finds vertical runs of pixels at or above `saturation` at least `length` pixels long
    /// and repairs the trail `width` pixels either side of the run's column from the
    /// undisturbed columns beside it, leaving the star's saturated core in place. `flag`
    /// receives the number of blooms repaired (a colour document's planes are repaired one
    /// by one; the most any plane had). Returns true when something was repaired.
    /// Raises 5 naming the argument for a length or width below 1 or a saturation level
    /// not above the image's background, 91 for a document without an image.
    virtual bool RemoveBlooms(double saturation, int length, int width, int &flag, Document &document);
};

} // namespace engine
