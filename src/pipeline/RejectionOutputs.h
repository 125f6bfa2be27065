#pragma once

#include <QString>

class AlignCombineWindow;
class Program;

namespace engine {
class Document;
}

/// What the combine stage does for a "Sigma clip" stack beyond the Part's combine.
namespace rejectionoutputs {

/// The window's rejection choices on the document that will combine: kappas (or GESD's
/// parameters), normalisation (the caller passes normalize = false for "None"), noise
/// weighting and rejection maps. Entries that are not numbers reach the engine as NaN and
/// are refused there (error 5 naming them).
void prepare(const AlignCombineWindow &window, engine::Document &document);

/// False when the window's normalisation is "None": the combine call's normalize argument.
bool normalizes(const AlignCombineWindow &window);

/// "  rejected 0.4 % low, 1.1 % high", in the system's number format.
QString rejectedText(const engine::Document &combined);

/// With "Save rejection maps" ticked: the maps of the combine saved beside the stack as
/// `<stack without .fts>_rejlow.fts` and `_rejhigh.fts` (16-bit: they count frames).
void saveMaps(Program &program, engine::Document &combined, const QString &stackPath);

} // namespace rejectionoutputs
