/*
 * Implements the Quillon automation object. Its parameters are loaded from and written to a
 * ParameterStore through two key tables, and quillonize range-checks them before building one
 * QuillonRepair per plane. repairFor derives each plane's limits from its measured sky, either
 * from the saturation level or from the given limits, and returns nothing when no bloom can occur.
 */
#include "engine/plugins/QuillonPlugin.h"

#include "engine/automation/Document.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/core/SkyLevel.h"
#include "engine/fits/FitsValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

// Pairs a store key with the member it holds, so loadSettings and storeSettings walk the same
// tables and each key maps to one member.
struct StoredNumber {
    const char *key;
    double QuillonPlugin::*member;
};

struct StoredSwitch {
    const char *key;
    int QuillonPlugin::*member;
};

constexpr StoredNumber storedNumbers[] = {
    {"txtBloomLimit", &QuillonPlugin::bloomLimit},       {"txtStarLimit", &QuillonPlugin::starLimit},
    {"txtFillDistance", &QuillonPlugin::fuzzyDistance},  {"txtBloomIterations", &QuillonPlugin::iterations},
    {"txtNoiseFactor", &QuillonPlugin::noiseFactor},     {"txtStarSize", &QuillonPlugin::starSize},
    {"txtBloomIncrement", &QuillonPlugin::AutoIncrement}, {"txtStarAdjust", &QuillonPlugin::starAdjustment},
    {"txtMinStarSize", &QuillonPlugin::minStarSize},     {"txtStarFactor", &QuillonPlugin::starFactor},
};

constexpr StoredSwitch storedSwitches[] = {
    {"chkFixTopBottom", &QuillonPlugin::starRounding}, {"chkFuzzy", &QuillonPlugin::fuzzyActive},
    {"chkAuto", &QuillonPlugin::autoLimits},           {"chkRotate", &QuillonPlugin::fixByRotation},
    {"chkNoStars", &QuillonPlugin::displayRotatedStars},
};

/// A plain decimal with a point, never an exponent: the store is read back by the program
/// on systems with either decimal separator, and by people.
std::string plainDecimal(double value) {
    // Fixed notation takes up to 309 digits for the largest doubles and about 326 characters for
    // the smallest, so 400 hold any finite value.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, result.ptr);
}

std::optional<double> readDecimal(const std::string &text) {
    double value = 0.0;
    // The whole text must be consumed in fixed format: "50000" and "0.5" read, while "5e4" and
    // "1,5" stop early and are rejected, and inf or nan fail isfinite.
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || rest != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

[[noreturn]] void outOfRange(const char *parameter, double value, const std::string &rule) {
    throw standardError(err::InvalidCall, std::string("Quillon ") + parameter + " " + toText(value) + " " + rule);
}

/// Checks that low <= value <= high (NaN fails).
void requireWithin(const char *parameter, double value, double low, double high) {
    // Written as a negated conjunction so that NaN, which fails every comparison, counts as out of
    // range.
    if (!(value >= low && value <= high))
        outOfRange(parameter, value, "must lie between " + toText(low) + " and " + toText(high));
}

/// The highest level that two vertically neighbouring pixels both reach: saturation
/// stretches over several pixels, a hot pixel or a cosmic-ray hit does not.
double saturationLevel(const Image &image) {
    float top = -std::numeric_limits<float>::infinity();
#pragma omp parallel for reduction(max : top) schedule(static)
    for (int y = 0; y < image.height - 1; ++y) {
        const float *upper = image.row(y);
        const float *lower = image.row(y + 1);
        for (int x = 0; x < image.width; ++x) {
            // The lower of the pair is what both reach: 60000 above 61000 gives 60000, while a
            // lone hot pixel of 65535 above sky at 100 gives only 100.
            const float pair = std::min(upper[x], lower[x]);
            if (pair > top) // false for NaN
                top = pair;
        }
    }
    return top;
}

} // namespace

QuillonPlugin::QuillonPlugin(std::shared_ptr<ParameterStore> store) : store_(std::move(store)) { loadSettings(); }

void QuillonPlugin::loadSettings() {
    if (!store_)
        return;
    // A stored number replaces the current value only when it reads as a plain decimal.
    for (const StoredNumber &stored : storedNumbers)
        if (const auto text = store_->read(stored.key))
            if (const auto value = readDecimal(*text))
                this->*stored.member = *value;
    for (const StoredSwitch &stored : storedSwitches)
        if (const auto text = store_->read(stored.key); text && (*text == "0" || *text == "1"))
            this->*stored.member = *text == "1" ? 1 : 0;
}

void QuillonPlugin::storeSettings() const {
    // Requires store_ to be set; quillonize calls it only when it is.
    for (const StoredNumber &stored : storedNumbers)
        store_->write(stored.key, plainDecimal(this->*stored.member));
    for (const StoredSwitch &stored : storedSwitches)
        store_->write(stored.key, this->*stored.member != 0 ? "1" : "0");
}

void QuillonPlugin::quillonize(Document &document) {
    constexpr double largest = 32767; // no pixel distance in an image goes beyond this
    requireWithin("iterations", iterations, 1, 100);
    requireWithin("fuzzyDistance", fuzzyDistance, 0, 1000);
    requireWithin("noiseFactor", noiseFactor, 0, 1000);
    requireWithin("starSize", starSize, 1, largest);
    requireWithin("AutoIncrement", AutoIncrement, 0, 1000);
    requireWithin("leftAdjustment", leftAdjustment, -largest, largest);
    requireWithin("rightAdjustment", rightAdjustment, -largest, largest);
    requireWithin("minStarSize", minStarSize, 0, largest);
    requireWithin("starFactor", starFactor, 0, 1000);
    // Checked only with autoLimits, the one case that uses it; 0, negatives, NaN and infinity all
    // fail.
    if (autoLimits && !(starAdjustment > 0 && std::isfinite(starAdjustment)))
        outOfRange("starAdjustment", starAdjustment, "must be above 0");
    if (document.image().empty())
        throw standardError(err::ObjectNotSet, "the document holds no image to quillonize");
    // Every plane's limits are checked before any plane changes.
    std::vector<std::optional<QuillonRepair>> repairs;
    for (int plane = 0; plane < document.planeCount(); ++plane)
        repairs.push_back(repairFor(document.plane(plane)));
    // Written only after every plane's repair was built, so a rejected limit leaves the store
    // unchanged too.
    if (saveSettings && store_)
        storeSettings();
    for (int plane = 0; plane < document.planeCount(); ++plane)
        if (const auto &repair = repairs[static_cast<std::size_t>(plane)])
            repair->apply(document.plane(plane));
}

std::optional<QuillonRepair> QuillonPlugin::repairFor(const Image &image) const {
    const SkyLevel background = measureSky(image);
    QuillonRepair repair;
    if (autoLimits) {
        // E.g. background 1000, saturation 65000, starAdjustment 3200: star limit 4200, bloom
        // limit 1000 + 0.95 * 64000 = 61800.
        const double top = saturationLevel(image);
        const double star = background.level + starAdjustment;
        // An image under two rows tall or all NaN gives a top of minus infinity, so the bloom
        // limit is minus infinity and the plane gets no repair.
        const double bloom = background.level + 0.95 * (top - background.level);
        repair.starLimit = static_cast<float>(star);
        repair.bloomLimit = static_cast<float>(bloom);
    } else {
        // The given limits must rise as background < starLimit < bloomLimit; an infinite starLimit
        // fails the last test against the finite bloomLimit.
        if (!(bloomLimit > background.level) || !std::isfinite(bloomLimit))
            outOfRange("bloomLimit", bloomLimit, "is not above the image's background " + toText(background.level));
        if (!(starLimit > background.level))
            outOfRange("starLimit", starLimit, "is not above the image's background " + toText(background.level));
        if (!(starLimit < bloomLimit))
            outOfRange("starLimit", starLimit, "is not below bloomLimit " + toText(bloomLimit));
        repair.starLimit = static_cast<float>(starLimit);
        repair.bloomLimit = static_cast<float>(bloomLimit);
    }
    // Automatic limits on a frame without anything near saturation: nothing can bloom.
    if (!(repair.bloomLimit > repair.starLimit))
        return std::nullopt;

    repair.scanLength = starSize;
    repair.increment = AutoIncrement;
    // Counts and adjustments round to whole pixels, halves away from zero: iterations 2.5 gives 3
    // passes, leftAdjustment -1.5 gives -2.
    repair.passes = static_cast<int>(std::lround(iterations));
    repair.leftAdjustment = static_cast<int>(std::lround(leftAdjustment));
    repair.rightAdjustment = static_cast<int>(std::lround(rightAdjustment));
    repair.fuzzy = fuzzyActive != 0;
    repair.fuzzyDistance = static_cast<int>(std::lround(fuzzyDistance));
    repair.skySigma = background.noise;
    // A noise factor of 20 gives the sky's own sigma: with sky noise 8, a factor of 10 gives 4.
    repair.noiseSigma = background.noise * noiseFactor / 20.0;
    repair.rounding = starRounding != 0;
    repair.byRotation = fixByRotation != 0;
    repair.roundEveryCore = displayRotatedStars != 0;
    repair.minStarSize = minStarSize;
    repair.starFactor = starFactor;
    repair.seed = noiseSeed;
    return repair;
}

} // namespace engine
