#pragma once

#include "engine/fits/FitsHeader.h"

#include <array>
#include <optional>
#include <string>

namespace engine {

/// The colour filter over one pixel of a one-shot-colour sensor.
enum class CfaColour { Red = 0, Green = 1, Blue = 2 };

/// The 2 x 2 Bayer cell as it lies over the stored pixels: the colour of pixel (x, y) of an
/// Image (y = 0 the first stored row) is colourAt(x, y). Every offset and row order is
/// already folded in, so the pixel code never looks at header keys.
class BayerPattern {
public:
    /// "RGGB", "BGGR", "GRBG" or "GBRG" (any case, blanks around allowed); nullopt for any
    /// other text.
    static std::optional<BayerPattern> fromName(const std::string &name);

    /// The pattern's name, read from the cell's first row then its second: "RGGB"...
    std::string name() const;

    CfaColour colourAt(int x, int y) const { return sites_[static_cast<std::size_t>((y & 1) * 2 + (x & 1))]; }

    /// The pattern of the same pixels after Mirror (columns reversed) or Flip (rows
    /// reversed) of an image of that width or height.
    BayerPattern mirrored(int width) const;
    BayerPattern flipped(int height) const;
    /// The pattern seen from pixel (dx, dy) on, as after cropping that many columns and rows.
    BayerPattern shifted(int dx, int dy) const;

    bool operator==(const BayerPattern &other) const { return sites_ == other.sites_; }
    bool operator!=(const BayerPattern &other) const { return !(*this == other); }

private:
    explicit BayerPattern(std::array<CfaColour, 4> sites) : sites_(sites) {}
    std::array<CfaColour, 4> sites_; // (0,0), (1,0), (0,1), (1,1)
};

/// The pattern of a raw frame of the given height from its header: BAYERPAT (or COLORTYP
/// when it names a pattern), moved by XBAYROFF and YBAYROFF, and read by ROWORDER.
/// Capture programs give the pattern as the sensor reads out, from its top row. A frame
/// stored 'TOP-DOWN' (or without ROWORDER, as they write it) has that top row first, so
/// the pattern lies over the stored rows as it stands; a 'BOTTOM-UP' frame stores the top
/// row last, so the pattern is taken from the last stored row. nullopt for a monochrome
/// frame: no key, or one naming no Bayer pattern.
std::optional<BayerPattern> bayerPatternOf(const FitsHeader &header, int height);

/// Writes the pattern into a header so that bayerPatternOf reads it back for an image of
/// that height: BAYERPAT with XBAYROFF and YBAYROFF 0, under the header's own ROWORDER
/// (which says how the rows are stored, and so stays).
void writeBayerPattern(FitsHeader &header, const BayerPattern &pattern, int height);

/// Removes the pattern keys, as debayering does: the pixels are no longer a mosaic.
void removeBayerPattern(FitsHeader &header);

} // namespace engine
