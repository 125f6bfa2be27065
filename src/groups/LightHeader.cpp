/*
 * Turns a frame's FITS header into the values that pick its calibration group: image type,
 * binning, set or measured temperature, exposure, filter, and whether the frame is a colour
 * mosaic. A number is accepted whether it is stored as a number or as a quoted text. A missing or
 * unusable value becomes nullopt, or 1 for binning. lightHeaderOf drives the reading, and the
 * helpers each read one value kind.
 */
#include "groups/LightHeader.h"

#include "engine/fits/BayerPattern.h"

#include <cmath>

namespace {

// Capture programs write numbers as numbers, some as quoted texts; FITS texts use a point.
std::optional<double> numberOf(const engine::FitsHeader &header, const char *keyword) {
    const engine::FitsValue value = header.get(keyword);
    if (const double *number = std::get_if<double>(&value))
        return std::isfinite(*number) ? std::optional<double>(*number) : std::nullopt;
    if (const std::string *text = std::get_if<std::string>(&value)) {
        bool ok = false;
        const double number = QString::fromStdString(*text).trimmed().toDouble(&ok);
        if (ok && std::isfinite(number))
            return number;
    }
    return std::nullopt;
}

// Keywords are tried in the order given, and the first one with a usable number wins. SET-TEMP of
// -20 therefore beats CCD-TEMP of -19.8, while an unusable SET-TEMP falls through to CCD-TEMP.
std::optional<double> firstNumberOf(const engine::FitsHeader &header, std::initializer_list<const char *> keywords) {
    for (const char *keyword : keywords)
        if (auto number = numberOf(header, keyword))
            return number;
    return std::nullopt;
}

int binningOf(const engine::FitsHeader &header, const char *keyword) {
    const auto number = numberOf(header, keyword);
    // Values from 1 up to below 1000 are rounded half away from zero, so 2.4 gives 2 and 2.5 gives
    // 3. A missing value, zero, a negative value, or 1000 and above gives 1.
    return number && *number >= 1 && *number < 1000 ? static_cast<int>(std::lround(*number)) : 1;
}

QString textOf(const engine::FitsValue &value) {
    return QString::fromStdString(engine::toText(value)).trimmed();
}

} // namespace

ImageType imageTypeOfWord(const QString &word) {
    struct Word {
        const char *text;
        ImageType type;
    };
    static const Word kWords[] = {
        {"light", ImageType::Light},      {"light frame", ImageType::Light}, {"object", ImageType::Light},
        {"dark", ImageType::Dark},        {"dark frame", ImageType::Dark},   {"flat", ImageType::Flat},
        {"flat frame", ImageType::Flat},  {"flat field", ImageType::Flat},   {"bias", ImageType::Bias},
        {"bias frame", ImageType::Bias},  {"offset", ImageType::Bias},       {"zero", ImageType::Bias},
    };
    // Matching is exact after trimming and lowering the case, so "Light_Frame" and "Darks" give
    // Unknown.
    const QString wanted = word.trimmed().toLower();
    for (const Word &known : kWords)
        if (wanted == QLatin1String(known.text))
            return known.type;
    return ImageType::Unknown;
}

LightHeader lightHeaderOf(const engine::FitsHeader &header) {
    LightHeader light;
    light.typeText = textOf(header.get("IMAGETYP"));
    light.type = imageTypeOfWord(light.typeText);
    // CCDSFPT is read only when IMAGETYP is absent or blank. typeText then holds its text whether
    // or not it is a valid code: "3" gives Dark, while "5" or "x" leave Unknown.
    if (light.typeText.isEmpty()) {
        static const ImageType kCodes[] = {ImageType::Light, ImageType::Bias, ImageType::Dark, ImageType::Flat};
        light.typeText = textOf(header.get("CCDSFPT"));
        bool ok = false;
        const int code = light.typeText.toInt(&ok);
        if (ok && code >= 1 && code <= 4)
            light.type = kCodes[code - 1];
    }
    light.xbin = binningOf(header, "XBINNING");
    light.ybin = binningOf(header, "YBINNING");
    light.temperature = firstNumberOf(header, {"SET-TEMP", "CCD-TEMP"});
    light.exposure = firstNumberOf(header, {"EXPTIME", "EXPOSURE", "EXP"});
    light.filter = textOf(header.get("FILTER"));
    // The height only turns a pattern; whether there is one does not depend on it.
    light.colour = engine::bayerPatternOf(header, 2).has_value();
    return light;
}
