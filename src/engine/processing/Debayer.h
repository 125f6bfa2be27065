#pragma once

#include "engine/core/Image.h"
#include "engine/fits/BayerPattern.h"

#include <array>
#include <optional>
#include <string>

namespace engine {

/// Bilinear: quick, soft, with colour fringes along sharp edges. RCD (ratio corrected
/// demosaicing): the method for star fields (RcdDebayer.cpp says why).
enum class DebayerMethod { Bilinear = 0, RCD = 1 };

/// A method by its name (any case); nullopt for any other text.
std::optional<DebayerMethod> debayerMethodFromName(const std::string &name);
const char *debayerMethodName(DebayerMethod method);

/// The red, green and blue planes of a raw mosaic, each the mosaic's size: every pixel keeps
/// its own colour's value and gains the other two by interpolation. Blank (NaN) pixels stay
/// blank in their own colour and are left out of their neighbours' interpolation.
std::array<Image, 3> debayer(const Image &mosaic, const BayerPattern &pattern, DebayerMethod method);

} // namespace engine
