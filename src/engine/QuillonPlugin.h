#pragma once

#include "AutomationObject.h"

namespace engine {

class Document;

/// "Quillon.Plugin": bloom removal with limits, fuzzy fill and star rounding. The callers
/// set the properties, then call quillonize.
class QuillonPlugin : public AutomationObject {
public:
    bool saveSettings = false;
    double bloomLimit = 50000;
    double starLimit = 3000;
    double fuzzyDistance = 6;
    double iterations = 1;
    double noiseFactor = 20;
    int starRounding = 1;
    int fuzzyActive = 1;
    int autoLimits = 1;
    double starSize = 9;
    double AutoIncrement = 50;
    double starAdjustment = 3200;
    double leftAdjustment = 0;
    double rightAdjustment = 0;
    int fixByRotation = 1;
    int displayRotatedStars = 0;
    double minStarSize = 3;
    double starFactor = 15;

    /// Repairs the blooms of the document's image in place.
    virtual void quillonize(Document &document);
};

} // namespace engine
