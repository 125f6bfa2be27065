#pragma once

#include "AutomationObject.h"

#include <string>

namespace engine {

class Document;

/// "Scrubber.Plugin": cleans isolated outlier pixels (cosmic-ray hits, hot pixels) in
/// bias and dark frames, leaving clean frames unchanged.
class ScrubberPlugin : public AutomationObject {
public:
    short ImageAvgIntensity = 10;
    std::string RowsOrColumns = "R";
    bool DoRowAverage = false;
    bool DoImageAverage = true;

    virtual void scrub(Document &document);
};

} // namespace engine
