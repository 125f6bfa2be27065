#pragma once

#include "groups/FrameKind.h"

class Program;

/// Clear Bias / Clear Darks / Clear Flats: ticks the kind's Create Master box, then
/// removes every entry of its list, last to first.
void clearKind(Program &program, FrameKind kind);

/// Clear Selected of one list: ticks the kind's Create Master box, then removes each
/// selected entry, last to first.
void clearSelected(Program &program, FrameKind kind);

/// Clear Selected of all three lists: bias, dark, flat.
void clearAllSelected(Program &program);

/// Clear All: every list emptied (each Create Master box ticked), root name, temperature
/// and exposure emptied, bin mode back to its first entry. Scaling is left alone.
void clearAll(Program &program);
