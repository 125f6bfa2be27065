#pragma once

#include "AutomationObject.h"

namespace engine {

class Document;

/// "Remove_Blooming.Plugin": repairs vertical bloom trails of saturated stars.
class RemoveBloomingPlugin : public AutomationObject {
public:
    /// Finds vertical runs of pixels at or above `saturation` at least `length` pixels long
    /// and repairs the trail `width` pixels either side of the run's column from the
    /// undisturbed columns beside it, leaving the star's saturated core in place. `flag` is
    /// kept for the automation signature. Returns true when something was repaired.
    virtual bool RemoveBlooms(double saturation, int length, int width, int &flag, Document &document);
};

} // namespace engine
