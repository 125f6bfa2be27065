#pragma once

#include "engine/fits/FitsHeader.h"

#include <optional>

namespace engine {

/// The exposure in seconds a frame states (EXPTIME, else EXPOSURE); empty when neither
/// is a number.
std::optional<double> exposureOf(const FitsHeader &header);

/// The sensor temperature in degrees C a frame states (CCD-TEMP, else TEMPERAT).
std::optional<double> temperatureOf(const FitsHeader &header);

/// How many raw frames a frame stands for: its NCOMBINE, else 1.
int combinedCountOf(const FitsHeader &header);

} // namespace engine
