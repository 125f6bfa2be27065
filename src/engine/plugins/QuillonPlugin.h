#pragma once

#include "engine/automation/AutomationObject.h"
#include "engine/plugins/ParameterStore.h"
#include "engine/plugins/QuillonRepair.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace engine {

class Document;

/// "Quillon.Plugin": bloom removal with limits, fuzzy fill and star rounding. The callers
/// set the properties, then call quillonize.
///
/// How a bloom is repaired (QuillonRepair.cpp): vertical runs of pixels at or above the
/// bloom limit, grouped by touching columns, around the star's saturated core, are the
/// trail (runs that do not leave the core are a saturated star, not a bloom). Each trail
/// row then reaches out sideways, and each run end up or down, while pixels stay above the
/// star limit: the trail's unsaturated fringe. Rows through the star are repaired over the
/// columns the trail covers above and below it. Every repaired row takes the straight line
/// between the sky pixels beside it; the core and NaN pixels keep their values.
///
/// Settings store: an object made with a store starts from the values stored there, and
/// quillonize with saveSettings true writes them back for the next object. Keys are the
/// option window's control names; numbers are plain decimals with a point ("50000",
/// "0.5"), switches "0" or "1": txtBloomLimit (bloomLimit), txtStarLimit (starLimit),
/// txtFillDistance (fuzzyDistance), txtBloomIterations (iterations), txtNoiseFactor
/// (noiseFactor), chkFixTopBottom (starRounding), chkFuzzy (fuzzyActive), chkAuto
/// (autoLimits), txtStarSize (starSize), txtBloomIncrement (AutoIncrement), txtStarAdjust
/// (starAdjustment), chkRotate (fixByRotation), chkNoStars (displayRotatedStars),
/// txtMinStarSize (minStarSize), txtStarFactor (starFactor). leftAdjustment,
/// rightAdjustment, saveSettings and noiseSeed are never stored. A stored text that does
/// not read as its kind is ignored.
///
/// Parameters out of range raise 5 naming the parameter (checked only where used: the two
/// limits only without autoLimits, starAdjustment only with it).
class QuillonPlugin : public AutomationObject {
public:
    /// Starts from the defaults below, then from what `store` holds; null: no store.
    explicit QuillonPlugin(std::shared_ptr<ParameterStore> store = nullptr);

    /// Write the parameters to the store when quillonize runs.
    bool saveSettings = false;
    /// Pixels at or above this level are bloom (saturated). Must lie above the image's
    /// background and above starLimit. Replaced by an automatic value with autoLimits.
    double bloomLimit = 50000;
    /// Pixels above this level beside a bloom are its fringe, and around the core the star
    /// itself: too high chops star tops and bottoms, too low leaves bloom fringes. Must lie
    /// above the image's background. Replaced by an automatic value with autoLimits.
    double starLimit = 3000;
    /// With fuzzyActive, how many columns either side of a repaired row blend from the
    /// repair into the image (weight falling linearly to 0), softening the repair's edges
    /// and any fringe left below the star limit; rows through a star are not blended, so
    /// the star's wings stay. Pixels, 0 to 1000.
    double fuzzyDistance = 6;
    /// Passes over each trail, 1 to 100 (rounded). Every pass after the first scans on
    /// from where the last one stopped, AutoIncrement percent further, for fringe still
    /// above the star limit, and repairs the trail again; passes stop early when a pass
    /// finds nothing new.
    double iterations = 1;
    /// With fuzzyActive, the noise added to the repair, as 20ths of the sky's own noise
    /// sigma: 20 matches the sky, 10 half of it, 0 none. The noise is pseudo-random from
    /// noiseSeed, so a run is repeatable.
    double noiseFactor = 20;
    /// Not 0: repaired pixels in the rows through the star take the star's own round
    /// profile where it is brighter than the sky fill (see fixByRotation), so the star
    /// keeps its top and bottom. The rows through the star are those within its radius
    /// (see starFactor) of the core's centre; there the trail is repaired over the columns
    /// it covers above and below the star.
    int starRounding = 1;
    /// Not 0: fuzzy fill, i.e. the blending over fuzzyDistance and the noise of noiseFactor.
    /// 0: a smooth fill with hard edges.
    int fuzzyActive = 1;
    /// Not 0: the limits come from the image: starLimit = background + starAdjustment;
    /// bloomLimit = background + 95% of the way from it to the saturation level, the
    /// highest level that two vertically neighbouring pixels reach (a lone hot pixel or
    /// cosmic-ray hit does not set it). When the bloom limit does not come out above the
    /// star limit the image has nothing bright enough to bloom and is left as it is.
    int autoLimits = 1;
    /// Scan length: how far, in pixels, the first pass follows a trail's fringe sideways
    /// and past its ends, and how far beyond its core a star is measured. At least 1.
    double starSize = 9;
    /// Percent by which each pass's scan length exceeds the previous one's. At least 0.
    double AutoIncrement = 50;
    /// With autoLimits, the star limit's height above the background. Above 0.
    double starAdjustment = 3200;
    /// Columns added to (removed from, when negative) every trail row's left side, for a
    /// camera that blooms lopsidedly; never into the saturated columns. Whole pixels.
    double leftAdjustment = 0;
    /// The same on the right side.
    double rightAdjustment = 0;
    /// Not 0: star rounding reads the star a quarter turn away about the core's centre,
    /// from the star's undisturbed left and right. 0: from the mean of the core row's
    /// pixels at the same distance from the centre.
    int fixByRotation = 1;
    /// Not 0: every bloom's core is rounded as a star, however small, without the
    /// minStarSize check first.
    int displayRotatedStars = 0;
    /// Cores narrower than this (pixels across) are not taken for stars: they get no
    /// protected star disc and no rounding. At least 0.
    double minStarSize = 3;
    /// Percent by which a star's radius, measured out to the star limit, is widened to
    /// take in the wings below that limit. At least 0.
    double starFactor = 15;
    /// The seed of the fuzzy fill's noise.
    std::uint32_t noiseSeed = 1;

    /// Repairs the blooms of the document's image in place; a colour document's planes each
    /// against their own sky. Raises 5 for a parameter out of range (naming it), 91 for a
    /// document without an image; either leaves every plane as it was.
    virtual void quillonize(Document &document);

private:
    void loadSettings();
    void storeSettings() const;
    /// The repair of one plane, its limits checked; nullopt when nothing in it can bloom.
    std::optional<QuillonRepair> repairFor(const Image &image) const;

    std::shared_ptr<ParameterStore> store_;
};

} // namespace engine
