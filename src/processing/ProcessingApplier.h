#pragma once

namespace engine { class Document; }
class Program;

/// Applies the current processing options to one open image, in place: bad-pixel map, dead
/// and hot pixels, debayering (debayerLight; a kernel median runs just before it on a light
/// to be debayered), bloom removal, background, flip, mirror, one sharpening method, resize,
/// in this order. Each option is read from its control when its step is reached; every step
/// sets currentStep, adds its piece to the status log and yields before its engine call.
///
/// Stops before a step when cancelRequested is set. A failing step ends the applier with the
/// "Err3 has occured while applying processing options." report; no failure reaches the
/// caller, who tests cancelRequested itself. The document is never saved or closed here.
void applyProcessingOptions(Program &program, engine::Document &document);
