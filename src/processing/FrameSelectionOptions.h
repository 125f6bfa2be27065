#pragma once

#include "engine/automation/FrameSelection.h"

#include <QString>

class AlignCombineWindow;
namespace engine { class Document; }

/// The "Frame selection" group of the align and combine window as the engine takes it.
namespace frameselection {

/// The ticked rules with their bounds (the star bound from percent to a share). A ticked
/// rule whose bound is no number raises AutomationError 13 naming the entry.
engine::FrameSelection rulesOf(const AlignCombineWindow &window);

/// Sets the rules (rulesOf) and the weighting ("Weight frames by": none, noise, FWHM, stars)
/// on the document a combine is called on.
void applyTo(engine::Document &document, const AlignCombineWindow &window);

/// Why the ticked rules' bounds cannot be taken, as Done says it; empty when they can.
QString problemOf(const AlignCombineWindow &window);

/// The summary's line, e.g. "Frame selection: FWHM > 1.5x, stars < 50 %; weights: FWHM",
/// with the bounds as typed; empty when no rule is ticked and frames are not weighted.
QString summaryLine(const AlignCombineWindow &window);

} // namespace frameselection
