#pragma once

#include "engine/fits/FitsHeader.h"

#include <QString>

#include <optional>

/// What a frame's header says it is, from the words capture programs write.
enum class ImageType { Unknown, Light, Bias, Dark, Flat };

/// The image type a word names, in any letter case and without surrounding spaces:
/// "LIGHT", "Light Frame", "Object"; "DARK", "Dark Frame"; "FLAT", "Flat Frame",
/// "Flat Field"; "BIAS", "Bias Frame", "Offset", "Zero". Any other word is Unknown.
ImageType imageTypeOfWord(const QString &word);

/// The values of a light frame's header that choose its calibration group.
struct LightHeader {
    QString typeText;  // IMAGETYP as written, or CCDSFPT's code; empty when neither is there
    ImageType type = ImageType::Unknown;
    int xbin = 1, ybin = 1;             // XBINNING, YBINNING; 1 when missing
    std::optional<double> temperature;  // SET-TEMP, else CCD-TEMP
    std::optional<double> exposure;     // EXPTIME, else EXPOSURE, else EXP
    QString filter;                     // FILTER without surrounding spaces
    bool colour = false;                // a raw colour mosaic: the header names a Bayer pattern
};

/// Reads the light's values; CCDSFPT codes 1 to 4 stand for LIGHT, BIAS, DARK and FLAT.
LightHeader lightHeaderOf(const engine::FitsHeader &header);
