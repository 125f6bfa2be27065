#include "engine/automation/Application.h"
#include "engine/automation/Document.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/fits/BayerPattern.h"
#include "engine/processing/BackgroundRemoval.h"
#include "engine/processing/BadPixelMap.h"
#include "engine/processing/Debayer.h"
#include "engine/processing/FourierFilters.h"
#include "engine/processing/ImageGeometry.h"
#include "engine/processing/KernelFilters.h"
#include "engine/processing/MosaicSites.h"
#include "engine/processing/Sharpening.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <new>
#include <vector>

// The processing members: argument codes checked and mapped here, the pixel work in the
// operation files, display limits kept meaningful afterwards.
namespace engine {
namespace {

/// Runs a step, turning an allocation failure into error 7 naming the member. The operations
/// take their large buffers before they write, so the image is then normally as it was.
template <class Step>
auto withMemoryCheck(const char *member, Step step) {
    try {
        return step();
    } catch (const std::bad_alloc &) {
        throw standardError(err::OutOfMemory, std::string(member) + " found too little memory for this image");
    } catch (const cv::Exception &error) {
        if (error.code != cv::Error::StsNoMem)
            throw;
        throw standardError(err::OutOfMemory, std::string(member) + " found too little memory for this image");
    }
}

/// Runs a single-plane operation on every plane of the document, a colour document's one
/// by one, as withMemoryCheck does.
template <class Operation>
void forEachPlane(Document &document, const char *member, Operation operation) {
    withMemoryCheck(member, [&] {
        for (int plane = 0; plane < document.planeCount(); ++plane)
            operation(document.plane(plane));
    });
}

/// A raw mosaic resampled mixes its colours: it is resized once it is debayered.
void refuseResizingAMosaic(const Document &document, const char *member) {
    if (const auto pattern = document.bayerPattern()) {
        const std::string name = document.DisplayName().empty() ? std::string("the image") : document.DisplayName();
        throw standardError(err::InvalidCall, std::string(member) + ": " + name + " is a raw colour mosaic (" +
                                                  pattern->name() + "); resize after debayering");
    }
}

/// A number typed by the user: C-locale digits, a decimal comma accepted as well as a point,
/// spaces around allowed. Anything else (empty, letters, "nan", "inf") raises 13 naming it.
double numberFromText(const std::string &text, const char *member, const char *argument) {
    std::string digits = text;
    const auto first = digits.find_first_not_of(" \t");
    const auto last = digits.find_last_not_of(" \t");
    digits = first == std::string::npos ? std::string() : digits.substr(first, last - first + 1);
    if (digits.find('.') == std::string::npos)
        std::replace(digits.begin(), digits.end(), ',', '.');
    if (!digits.empty() && digits.front() == '+')
        digits.erase(0, 1);
    double value = 0.0;
    const char *end = digits.data() + digits.size();
    const auto [rest, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc() || rest != end || !std::isfinite(value))
        throw standardError(err::TypeMismatch, std::string(member) + " " + argument + " \"" + text + "\" is not a number");
    return value;
}

SharpenBlur sharpenBlurOf(int filter, const char *member) {
    switch (filter) {
    case 0: return SharpenBlur::Fourier;
    case 1: return SharpenBlur::LowPass3;
    case 2: return SharpenBlur::LowPass5;
    default:
        throw standardError(err::InvalidCall, std::string(member) + " filter must be 0 (FFT), 1 (low pass) or "
                                                                    "2 (low pass more), not " + std::to_string(filter));
    }
}

/// The second argument of KernelFilter, which types 4 to 9 need.
double kernelArgument(int type, std::optional<double> argument, const char *what) {
    if (!argument || !std::isfinite(*argument))
        throw standardError(err::InvalidCall, "KernelFilter type " + std::to_string(type) + " needs a " + what);
    return *argument;
}

int kernelSize(int type, std::optional<double> argument) {
    const double size = kernelArgument(type, argument, "kernel size (3, 5 or 7)");
    if (size != 3.0 && size != 5.0 && size != 7.0)
        throw standardError(err::InvalidCall, "KernelFilter size must be 3, 5 or 7, not " + std::to_string(size));
    return static_cast<int>(size);
}

/// Runs a step that compares each pixel with its neighbours: on a raw mosaic (the header
/// names a Bayer pattern) on each site of the cell apart, so that neighbours are of the
/// pixel's own colour; on any other image on the image as it is.
void compareWithinColours(Image &image, const FitsHeader &header, const std::function<void(Image &)> &step) {
    if (bayerPatternOf(header, image.height))
        filterEachSite(image, [&](Image &site, int, int) { step(site); });
    else
        step(image);
}

/// repairBadPixels, on a raw mosaic from neighbours of each pixel's own colour.
void repairBadPixelsWithinColours(Image &image, const FitsHeader &header, const std::vector<PixelPosition> &bad) {
    if (!bayerPatternOf(header, image.height)) {
        repairBadPixels(image, bad);
        return;
    }
    filterEachSite(image, [&](Image &site, int cellX, int cellY) {
        std::vector<PixelPosition> onSite;
        for (const PixelPosition &p : bad)
            if ((p.x & 1) == cellX && (p.y & 1) == cellY)
                onSite.push_back({p.x / 2, p.y / 2});
        repairBadPixels(site, onSite);
    });
}

/// A method by its automation value. The switch names every method, so that a new one
/// cannot be forgotten here (the build warns of an enumeration value not handled).
std::optional<DebayerMethod> debayerMethodOf(int value) {
    const auto method = static_cast<DebayerMethod>(value);
    switch (method) {
    case DebayerMethod::Bilinear:
    case DebayerMethod::RCD: return method;
    }
    return std::nullopt;
}

} // namespace

void Document::RemoveBadPixels(const std::string &mapName, int mode) {
    if (mode != 1)
        throw standardError(err::InvalidCall, "RemoveBadPixels mode must be 1, not " + std::to_string(mode));
    requireImage("RemoveBadPixels");
    const auto application = application_.lock();
    if (!application)
        throw standardError(err::ObjectNotSet,
                            "RemoveBadPixels looks for " + mapName + ".map in the application's map folder, "
                            "and this document belongs to no application");
    const auto bad = readBadPixelMap(application->MapFolder + mapName + ".map", image_.width, image_.height);
    forEachPlane(*this, "RemoveBadPixels", [&](Image &image) { repairBadPixelsWithinColours(image, header_, bad); });
    keepDisplayLimitsMeaningful();
}

void Document::KernelFilter(int type, std::optional<double> argument) {
    if (type < 0 || type > 9)
        throw standardError(err::InvalidCall, "KernelFilter type must be 0 to 9, not " + std::to_string(type));
    requireImage("KernelFilter");
    double threshold = 0.0;
    int size = 0;
    if (type == 4 || type == 5)
        threshold = kernelArgument(type, argument, "threshold in percent");
    else if (type >= 6)
        size = kernelSize(type, argument);
    forEachPlane(*this, "KernelFilter", [&](Image &image) {
        switch (type) {
        case 0: highPass(image, false); break;
        case 1: highPass(image, true); break;
        case 2: lowPass(image, false); break;
        case 3: lowPass(image, true); break;
        case 4: compareWithinColours(image, header_, [&](Image &i) { removeDeadPixels(i, threshold); }); break;
        case 5: compareWithinColours(image, header_, [&](Image &i) { removeHotPixels(i, threshold); }); break;
        case 6: averageFilter(image, size); break;
        case 7: compareWithinColours(image, header_, [&](Image &i) { medianFilter(i, size); }); break;
        case 8: dilateFilter(image, size); break;
        default: erodeFilter(image, size); break;
        }
    });
    keepDisplayLimitsMeaningful();
}

void Document::FlattenBackground() {
    requireImage("FlattenBackground");
    forEachPlane(*this, "FlattenBackground", [](Image &image) { flattenBackground(image); });
    keepDisplayLimitsMeaningful();
}

void Document::RemoveGradient() {
    requireImage("RemoveGradient");
    forEachPlane(*this, "RemoveGradient", [](Image &image) { removeGradient(image); });
    keepDisplayLimitsMeaningful();
}

void Document::Flip() {
    requireImage("Flip");
    const std::optional<BayerPattern> pattern = bayerPattern();
    forEachPlane(*this, "Flip", [](Image &image) { flipImage(image); });
    // The same pixels under their filters, now in the other row order.
    if (pattern)
        writeBayerPattern(header_, pattern->flipped(image_.height), image_.height);
}

void Document::Mirror() {
    requireImage("Mirror");
    const std::optional<BayerPattern> pattern = bayerPattern();
    forEachPlane(*this, "Mirror", [](Image &image) { mirrorImage(image); });
    if (pattern)
        writeBayerPattern(header_, pattern->mirrored(image_.width), image_.height);
}

void Document::DoubleSize() {
    requireImage("DoubleSize");
    refuseResizingAMosaic(*this, "DoubleSize");
    forEachPlane(*this, "DoubleSize", [](Image &image) { doubleImageSize(image); });
    keepDisplayLimitsMeaningful();
}

void Document::Resize(double width, double height) {
    requireImage("Resize");
    refuseResizingAMosaic(*this, "Resize");
    forEachPlane(*this, "Resize", [&](Image &image) { resizeImage(image, width, height); });
    keepDisplayLimitsMeaningful();
}

bool Document::DDP(int filter, bool autoBackground, bool autoMidLevel, double background, double midLevel,
                   double cutoff) {
    const SharpenBlur blur = sharpenBlurOf(filter, "DDP");
    requireImage("DDP");
    bool applied = false;
    forEachPlane(*this, "DDP", [&](Image &image) {
        applied = digitalDevelopment(image, blur, autoBackground ? std::nullopt : std::optional(background),
                                     autoMidLevel ? std::nullopt : std::optional(midLevel), cutoff) ||
                  applied;
    });
    keepDisplayLimitsMeaningful();
    return applied;
}

void Document::FFTFilter(int type, const std::string &cutoff, const std::string &weight) {
    if (type != 0 && type != 1)
        throw standardError(err::InvalidCall,
                            "FFTFilter type must be 0 (high pass) or 1 (low pass), not " + std::to_string(type));
    const double cutoffPercent = numberFromText(cutoff, "FFTFilter", "cutoff");
    const double weightPercent = numberFromText(weight, "FFTFilter", "weight");
    requireImage("FFTFilter");
    forEachPlane(*this, "FFTFilter", [&](Image &image) {
        fftFilter(image, type == 0 ? FourierPass::High : FourierPass::Low, cutoffPercent, weightPercent);
    });
    keepDisplayLimitsMeaningful();
}

void Document::UnsharpMask(int filter, double weight, bool geometricMask, double cutoff) {
    const SharpenBlur blur = sharpenBlurOf(filter, "UnsharpMask");
    requireImage("UnsharpMask");
    forEachPlane(*this, "UnsharpMask", [&](Image &image) { unsharpMask(image, blur, weight, geometricMask, cutoff); });
    keepDisplayLimitsMeaningful();
}

void Document::Debayer(int method, const std::string &pattern) {
    requireImage("Debayer");
    const std::string name = displayName_.empty() ? std::string("the image") : displayName_;
    const std::optional<DebayerMethod> chosenMethod = debayerMethodOf(method);
    if (!chosenMethod)
        throw standardError(err::InvalidCall, "Debayer method " + std::to_string(method) + " is unknown (" + name + ")");
    if (planeCount() == 3)
        throw standardError(err::InvalidCall, "Debayer: " + name + " holds colour planes already");
    std::optional<BayerPattern> cell = bayerPattern();
    if (!pattern.empty()) {
        cell = BayerPattern::fromName(pattern);
        if (!cell)
            throw standardError(err::InvalidCall, "Debayer pattern \"" + pattern + "\" is not RGGB, BGGR, GRBG or GBRG (" +
                                                      name + ")");
    }
    if (!cell)
        throw standardError(err::InvalidCall, "Debayer: " + name + " has no Bayer pattern in its header; choose one");
    auto planes = withMemoryCheck("Debayer", [&] { return debayer(image_, *cell, *chosenMethod); });
    image_ = std::move(planes[0]);
    // Moved one by one: a braced list would copy them.
    morePlanes_.clear();
    morePlanes_.push_back(std::move(planes[1]));
    morePlanes_.push_back(std::move(planes[2]));
    removeBayerPattern(header_);
    header_.appendCard("HISTORY Debayered (" + cell->name() + ", " + debayerMethodName(*chosenMethod) + ")");
    keepDisplayLimitsMeaningful();
}

} // namespace engine
