#include "engine/automation/Application.h"
#include "engine/automation/Document.h"
#include "engine/calibration/FlatLevels.h"
#include "engine/calibration/PreparedCalibration.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/core/ParallelRows.h"
#include "engine/fits/FrameKeywords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {
namespace {

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

/// "the dark frame /n/d1.fit" or "the 5 dark frames (the first /n/d1.fit)", for messages.
std::string framesText(const char *kind, const CombinedFrame &frame) {
    if (frame.paths.size() == 1)
        return std::string("the ") + kind + " frame " + frame.paths.front();
    return "the " + std::to_string(frame.paths.size()) + " " + kind + " frames (the first " + frame.paths.front() + ")";
}

AutomationError calibrationError(const std::string &lightName, const std::string &why) {
    return AutomationError(err::Calibration, "Cannot calibrate " + lightName + ": " + why);
}

void checkSize(const Image &light, const std::string &lightName, const char *kind,
               const std::optional<CombinedFrame> &frame) {
    if (frame && (frame->image.width != light.width || frame->image.height != light.height))
        throw calibrationError(lightName, "it is " + sizeText(light.width, light.height) + " but " +
                                              framesText(kind, *frame) + " " +
                                              (frame->paths.size() == 1 ? "is " : "are ") +
                                              sizeText(frame->image.width, frame->image.height));
}

/// A value the dark scaling needs from the light's header.
double lightValue(const std::optional<double> &value, const std::string &lightName, const std::string &purpose,
                  const char *keywords) {
    if (!value)
        throw calibrationError(lightName, purpose + " needs the light's " + keywords + ", which its header does not give");
    return *value;
}

/// A value the dark scaling needs from a combined frame's headers.
double frameValue(const std::optional<double> &value, const std::string &lightName, const std::string &purpose,
                  const char *kind, const CombinedFrame &frame, const char *keywords) {
    if (!value)
        throw calibrationError(lightName, purpose + " needs the " + keywords + " of " + framesText(kind, frame) +
                                              ", which the headers do not give");
    return *value;
}

/// A positive exposure of a combined frame: the scale divides by it.
double frameExposure(const std::string &lightName, const std::string &purpose, const char *kind,
                     const CombinedFrame &frame) {
    const double seconds = frameValue(frame.exposure, lightName, purpose, kind, frame, "exposure (EXPTIME or EXPOSURE)");
    if (!(seconds > 0.0))
        throw calibrationError(lightName, purpose + " needs a positive exposure of " + framesText(kind, frame));
    return seconds;
}

/// k, the factor applied to the dark current.
double darkScale(const PreparedCalibration &set, const CalibrationSettings &settings, const FitsHeader &lightHeader,
                 const std::string &lightName) {
    if (settings.scaleType < 0 || settings.scaleType > 3)
        throw standardError(err::InvalidCall, "CalScaleType must be 0 to 3, not " + std::to_string(settings.scaleType));
    // Without a bias the dark still holds it, and scaling it would scale the bias too.
    if (!set.dark || !set.bias)
        return 1.0;
    const CombinedFrame &dark = *set.dark;
    switch (settings.scaleType) {
    case 1:
    case 2: {
        const std::string purpose = settings.scaleType == 1 ? "Scaling the dark by exposure"
                                                            : "Scaling the dark by exposure and temperature";
        const double t = lightValue(exposureOf(lightHeader), lightName, purpose, "exposure (EXPTIME or EXPOSURE)");
        double k = t / frameExposure(lightName, purpose, "dark", dark);
        if (settings.scaleType == 2) {
            if (!(settings.doublingTemperature > 0.0))
                throw standardError(err::InvalidCall, "the dark-current doubling temperature must be positive");
            const char *keywords = "temperature (CCD-TEMP or TEMPERAT)";
            const double temperature = lightValue(temperatureOf(lightHeader), lightName, purpose, keywords);
            const double darkTemperature = frameValue(dark.temperature, lightName, purpose, "dark", dark, keywords);
            k *= std::exp2((temperature - darkTemperature) / settings.doublingTemperature);
        }
        return k;
    }
    case 3:
        return settings.manualScale;
    default:
        return 1.0;
    }
}

/// The share of the dark current that the flat holds, removed from it with autoFlat.
double flatDarkShare(const PreparedCalibration &set, const CalibrationSettings &settings,
                     const std::string &lightName) {
    if (!settings.autoFlat || !set.dark || !set.flat)
        return 0.0;
    if (!set.bias)
        return 1.0; // the dark holds the bias the flat also holds: subtract it whole, as for lights
    const std::string purpose = "Taking the dark current out of the flat";
    const double flatSeconds =
        frameValue(set.flat->exposure, lightName, purpose, "flat", *set.flat, "exposure (EXPTIME or EXPOSURE)");
    return flatSeconds / frameExposure(lightName, purpose, "dark", *set.dark);
}

/// The quotient where the gain is positive (+inf too), else the value as it is. Chosen on
/// the bits with a mask: the compiler turns a choice made on floats into a branch around
/// the division, which keeps the loop from vectorising.
float flattenedWherePositive(float value, float gain) {
    constexpr std::int32_t kInfinity = 0x7f800000; // the bits of +inf
    const float quotient = value / gain;
    std::int32_t gainBits, valueBits, quotientBits;
    std::memcpy(&gainBits, &gain, sizeof gainBits);
    std::memcpy(&valueBits, &value, sizeof valueBits);
    std::memcpy(&quotientBits, &quotient, sizeof quotientBits);
    const std::int32_t take = -((gainBits > 0) & (gainBits <= kInfinity)); // not -0, negative or NaN
    const std::int32_t bits = (quotientBits & take) | (valueBits & ~take);
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

/// What each row's calibration takes besides the frames: the dark scale k, the flat's dark
/// share a and the flat's scale per site of the 2 x 2 cell.
struct CalibrationRow {
    float k;
    float a;
    std::array<float, 4> flatScale;

    /// Calibrates one row of `width` pixels in place, each frame present or not as its
    /// template flag says, so that the loop holds no test but the flat's and vectorises.
    /// A missing bias counts as 0 and a missing dark current as 0, as in the formula; where
    /// the flat's gain is not positive the pixel keeps its unflattened value.
    template <bool Bias, bool Dark, bool Flat>
    void apply(float *l, const float *b, const float *d, const float *f, const float *gainScale, int width) const {
        // Copies: the light's row cannot overwrite them, so they stay in registers.
        const float k = this->k, a = this->a;
        for (int x = 0; x < width; ++x) {
            float biasLevel = 0.0f;
            if constexpr (Bias)
                biasLevel = b[x];
            float darkCurrent = 0.0f;
            if constexpr (Dark)
                darkCurrent = d[x] - biasLevel;
            float value = l[x] - biasLevel - k * darkCurrent;
            if constexpr (Flat)
                value = flattenedWherePositive(value, (f[x] - biasLevel - a * darkCurrent) * gainScale[x]);
            l[x] = value;
        }
    }
};

/// Every row of the light on all cores, in bands of rows; the template flag and the
/// branches here pick the row loop for the frames the set holds.
template <bool Bias>
void calibrateRows(Image &light, const Image *bias, const Image *dark, const Image *flat, const CalibrationRow &row) {
    constexpr int bandRows = 32;
    parallelRows((light.height + bandRows - 1) / bandRows, [&](int band) {
        std::vector<float> gainScale(flat ? static_cast<std::size_t>(light.width) : 0);
        for (int y = band * bandRows; y < std::min(light.height, (band + 1) * bandRows); ++y) {
            float *l = light.row(y);
            const float *b = bias ? bias->row(y) : nullptr;
            if (flat) {
                // The scale of each pixel's site, laid out along the row so that the loop
                // reads it like the frames.
                for (int x = 0; x < light.width; ++x)
                    gainScale[static_cast<std::size_t>(x)] = row.flatScale[static_cast<std::size_t>(cellSite(x, y))];
                if (dark)
                    row.apply<Bias, true, true>(l, b, dark->row(y), flat->row(y), gainScale.data(), light.width);
                else
                    row.apply<Bias, false, true>(l, b, nullptr, flat->row(y), gainScale.data(), light.width);
            } else if (dark) {
                row.apply<Bias, true, false>(l, b, dark->row(y), nullptr, nullptr, light.width);
            } else {
                row.apply<Bias, false, false>(l, b, nullptr, nullptr, nullptr, light.width);
            }
        }
    });
}

} // namespace

std::string applyCalibration(Image &light, const std::string &lightName, const FitsHeader &lightHeader,
                             const PreparedCalibration &set, const CalibrationSettings &settings) {
    checkSize(light, lightName, "bias", set.bias);
    checkSize(light, lightName, "dark", set.dark);
    checkSize(light, lightName, "flat", set.flat);
    const float k = static_cast<float>(darkScale(set, settings, lightHeader, lightName));
    const float a = static_cast<float>(flatDarkShare(set, settings, lightName));

    std::array<float, 4> flatScale{}; // per site of the 2 x 2 cell
    if (set.flat) {
        const FlatLevels flatLevel = flatLevels(set, a);
        for (std::size_t site = 0; site < 4; ++site) {
            if (!(flatLevel.levels[site] > 0.0))
                throw calibrationError(lightName, framesText("flat", *set.flat) +
                                                      " leave no signal above bias and dark (the " +
                                                      (flatLevel.perSite ? "median of a site of the Bayer cell" : "mean") +
                                                      " is not positive)");
            flatScale[site] = static_cast<float>(1.0 / flatLevel.levels[site]);
        }
    }

    const Image *bias = set.bias ? &set.bias->image : nullptr;
    const Image *dark = set.dark ? &set.dark->image : nullptr;
    const Image *flat = set.flat ? &set.flat->image : nullptr;
    const CalibrationRow row{k, a, flatScale};
    if (bias)
        calibrateRows<true>(light, bias, dark, flat, row);
    else
        calibrateRows<false>(light, bias, dark, flat, row);
    return std::string(bias ? "B" : "") + (dark ? "D" : "") + (flat ? "F" : "");
}

void Document::Calibrate() {
    const std::shared_ptr<Application> application = application_.lock();
    const std::shared_ptr<const PreparedCalibration> set =
        application ? application->preparedCalibration() : nullptr;
    if (!set)
        throw AutomationError(err::Calibration, "calibration set not prepared");
    // Calibrating with nothing would pass the raw light off as calibrated.
    if (!set->bias && !set->dark && !set->flat)
        throw AutomationError(err::Calibration, "no calibration frames are set");
    requireImage("Calibrate");
    // Masters are raw mosaics or monochrome frames: their pixels match a light's only before
    // it is debayered.
    const std::string name = displayName_.empty() ? std::string("the image") : displayName_;
    if (planeCount() == 3)
        throw AutomationError(err::Calibration, name + " is a colour image: calibrate raw frames before debayering");
    const CalibrationSettings settings{application->CalScaleType, application->CalManualScale,
                                       application->CalAutoFlat, application->DarkDoublingTemperature};
    const std::string applied =
        applyCalibration(image_, name, header_, *set, settings);
    header_.set("CALSTAT", applied);
    // The levels moved (bias and dark are gone), so the limits read with the raw frame no longer fit.
    resetDisplayLimits(std::nullopt, std::nullopt);
}

} // namespace engine
