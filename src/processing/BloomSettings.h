#pragma once

#include <QString>

class Program;

/// The Quillon plug-in's parameters in their own settings application, section "Resume",
/// one key per control of the bloom removal window, named as the control.
inline const QString kQuillonApplication = QStringLiteral("Veltrane Quillon");

/// Puts the stored value, or the default, into each of the fifteen stored Quillon controls.
/// The two adjustments and "Save to registry" are never stored.
void getBloomSettings(Program &program);

/// Writes the fifteen keys, texts as typed and check boxes as "0" or "1", but only while
/// "Save to registry" is ticked and the Quillon method is selected; otherwise nothing.
void saveBloomSettings(Program &program);
