#pragma once

#include "engine/core/Image.h"

#include <string>
#include <utility>
#include <vector>

namespace testfits {

/// A header card for a synthetic file: keyword and value as FITS writes it
/// ("300", "-19.5", "'Red     '", "T").
using Card = std::pair<std::string, std::string>;

/// The writers take cfitsio's extended file-name syntax ("x.fit.gz" is written compressed,
/// "[...]" is a filter): give them plain names.
///
/// Writes `image` with cfitsio as a primary-HDU FITS file of the given BITPIX
/// (8, 16, 32, -32, -64), applying `bzero` and `bscale` when they are not 0 and 1,
/// followed by the cards. Pixel values are stored as the type allows (rounded for integers).
void writeFits(const std::string &path, const engine::Image &image, int bitpix = -32,
               const std::vector<Card> &cards = {}, double bzero = 0.0, double bscale = 1.0);

/// Writes an empty primary HDU followed by `image` as a 32-bit float image extension.
void writeFitsExtension(const std::string &path, const engine::Image &image);

/// Writes a 3-D cube of 32-bit floats, one plane per image (all of the same size).
void writeFitsCube(const std::string &path, const std::vector<engine::Image> &planes);

/// Writes `image` as a Rice tile-compressed unsigned 16-bit image (as fpack does), with the cards.
void writeFitsCompressed(const std::string &path, const engine::Image &image, const std::vector<Card> &cards = {});

/// Writes an empty primary HDU followed by a binary table: a FITS file without an image.
void writeFitsTableOnly(const std::string &path);

/// An image whose pixel (x, y) is f(x, y).
template <class F>
engine::Image makeImage(int width, int height, F f) {
    engine::Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = static_cast<float>(f(x, y));
    return image;
}

/// Reads a file's first image back with cfitsio directly (values as doubles, BSCALE/BZERO
/// applied), for checks that must not trust the engine's own reader. The readers take the
/// name literally.
std::vector<double> readPixelsWithCfitsio(const std::string &path, int *width = nullptr, int *height = nullptr,
                                          int *bitpix = nullptr);

/// A keyword's raw value text as cfitsio reads it, or "" when absent.
std::string readKeywordWithCfitsio(const std::string &path, const std::string &keyword);

} // namespace testfits
