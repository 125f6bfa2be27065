/*
 * Implements the document's file, header, size and display-limit members and its plane storage.
 * Plane 0 lives in image_ and any further planes in morePlanes_; planePointers lists them all for
 * members that treat every plane alike. The members that fill the document replace its planes and
 * header, then derive display limits from the new pixels and clear what no longer applies. Members
 * that need pixels call requireImage first, so an empty document raises ObjectNotSet naming the
 * member.
 */
#include "engine/automation/Document.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/display/DisplayLimits.h"
#include "engine/fits/FitsFile.h"

#include <filesystem>
#include <iterator>
#include <limits>

namespace engine {
namespace {

constexpr double Full16Bit = 65535.0;

std::string fileNameOf(const std::string &path) {
    return std::filesystem::path(path).filename().string();
}

/// The smallest and largest pixel of every plane, NaN pixels left out; 0, 0 when there is
/// no number.
std::pair<double, double> pixelRange(const std::vector<const Image *> &planes) {
    // Both start at infinities, so they stay crossed (lowest > highest) when there are no pixels
    // or every pixel is NaN.
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
    for (const Image *plane : planes)
        for (float v : plane->pixels) {
            // Comparisons with NaN are false, so undefined pixels never count.
            lowest = v < lowest ? v : lowest;
            highest = v > highest ? v : highest;
        }
    if (lowest > highest)
        return {0.0, 0.0};
    return {lowest, highest};
}

// Gives a value only when the card holds a number; a text or logical value counts as absent.
std::optional<double> numberIn(const FitsHeader &header, const std::string &keyword) {
    const FitsValue value = header.get(keyword);
    if (const auto *number = std::get_if<double>(&value))
        return *number;
    return std::nullopt;
}

} // namespace

Document::Document(std::weak_ptr<Application> application) : application_(std::move(application)) {}

void Document::OpenFile(const std::string &path) {
    // Read everything first: a file that cannot be read leaves the document as it was.
    FitsImageReader reader(path);
    std::vector<Image> planes = reader.readPlanes();
    FitsHeader header = reader.header();
    image_ = std::move(planes.front());
    morePlanes_.assign(std::make_move_iterator(planes.begin() + 1), std::make_move_iterator(planes.end()));
    header_ = std::move(header);
    // Runs after the planes are in place, because automatic limits are measured from them; a
    // missing or non-numeric CBLACK or CWHITE leaves that side automatic.
    resetDisplayLimits(numberIn(header_, "CBLACK"), numberIn(header_, "CWHITE"));
    displayName_ = fileNameOf(path);
    filePath_ = path;
    // The left-out frames and frame table describe a combine, so they are dropped once the
    // document shows a file.
    leftOut_.clear();
    frameTable_.clear();
}

void Document::SaveFile(const std::string &path, int format, bool stretch, int sizeFormat) {
    // Codes are checked before the image, so bad codes raise InvalidCall even on an empty
    // document; for example, (3, false, 2) is refused.
    if (format != 3 || stretch || (sizeFormat != 1 && sizeFormat != 3))
        throw standardError(err::InvalidCall,
                            "SaveFile supports FITS 16-bit unsigned (3, false, 1) and 32-bit float (3, false, 3) only, "
                            "not (" + std::to_string(format) + ", " + (stretch ? "true" : "false") + ", " +
                                std::to_string(sizeFormat) + ") for " + path);
    requireImage("SaveFile");
    if (sizeFormat == 3)
        writeFitsFloat(path, planePointers(), header_, stretchMin_, stretchMax_);
    else
        writeFits16(path, planePointers(), header_, stretchMin_, stretchMax_);
    // The name and path change only after the write returns, so a write that throws leaves them as
    // they were.
    displayName_ = fileNameOf(path);
    filePath_ = path;
}

std::string Document::DisplayName() const { return displayName_; }

FitsValue Document::GetFITSKey(const std::string &keyword) const { return header_.get(keyword); }

void Document::SetFITSKey(const std::string &keyword, const FitsValue &value) { header_.set(keyword, value); }

int Document::XSize() const {
    requireImage("XSize");
    return image_.width;
}

int Document::YSize() const {
    requireImage("YSize");
    return image_.height;
}

const Image &Document::imageArray() const {
    requireImage("ImageArray");
    return image_;
}

double Document::StretchMin() const {
    requireImage("StretchMin");
    return stretchMin_;
}

void Document::SetStretchMin(double value) {
    requireImage("StretchMin");
    stretchMin_ = value;
}

double Document::StretchMax() const {
    requireImage("StretchMax");
    return stretchMax_;
}

void Document::SetStretchMax(double value) {
    requireImage("StretchMax");
    stretchMax_ = value;
}

void Document::Stretch(int mode, int type, int range, int flags) {
    if (mode != 0 || type != 1 || range != 2 || flags != 0)
        throw standardError(err::InvalidCall, "Stretch supports the linear 16-bit stretch (0, 1, 2, 0) only");
    requireImage("Stretch");
    const double highest = pixelRange(planePointers()).second;
    // The negated test also catches NaN; with every pixel NaN or none above 0, pixelRange gives 0
    // and nothing changes.
    if (!(highest > 0.0))
        return; // nothing bright to bring to full scale
    // One factor for every plane, so that a colour image keeps its colours.
    const double factor = Full16Bit / highest;
    for (int index = 0; index < planeCount(); ++index)
        for (float &v : plane(index).pixels)
            v = static_cast<float>(v * factor);
    // The display keeps showing the same part of the range, now scaled.
    stretchMin_ *= factor;
    stretchMax_ *= factor;
}

void Document::assign(Image image, FitsHeader header) {
    image_ = std::move(image);
    // The result is always a single plane, so any colour planes left from before are dropped.
    morePlanes_.clear();
    header_ = std::move(header);
    resetDisplayLimits(std::nullopt, std::nullopt);
    filePath_.clear();
    leftOut_.clear();
    frameTable_.clear();
}

void Document::assignPlanes(std::vector<Image> planes, FitsHeader header) {
    if (planes.size() != 1 && planes.size() != 3)
        throw standardError(err::InvalidCall, "a document holds 1 or 3 planes, not " + std::to_string(planes.size()));
    for (const Image &plane : planes)
        if (plane.width != planes.front().width || plane.height != planes.front().height)
            throw standardError(err::InvalidCall, "the planes of a document must be of one size");
    // Nothing is touched until both checks pass, so a refused call leaves the document as it was.
    image_ = std::move(planes.front());
    morePlanes_.assign(std::make_move_iterator(planes.begin() + 1), std::make_move_iterator(planes.end()));
    header_ = std::move(header);
    resetDisplayLimits(std::nullopt, std::nullopt);
    filePath_.clear();
    leftOut_.clear();
    frameTable_.clear();
}

const Image &Document::plane(int index) const {
    if (index < 0 || index >= planeCount())
        throw standardError(err::SubscriptOutOfRange, "plane " + std::to_string(index) + " of a document of " +
                                                          std::to_string(planeCount()));
    // Index 0 is image_, and indices 1 and 2 map to morePlanes_[0] and [1].
    return index == 0 ? image_ : morePlanes_[static_cast<std::size_t>(index - 1)];
}

Image &Document::plane(int index) {
    // Reuses the const overload's bounds check; the cast is sound because *this is not const here.
    return const_cast<Image &>(static_cast<const Document &>(*this).plane(index));
}

std::optional<BayerPattern> Document::bayerPattern() const {
    // A colour document or an empty one has no mosaic, so there is no pattern.
    if (planeCount() != 1 || image_.empty())
        return std::nullopt;
    return bayerPatternOf(header_, image_.height);
}

std::vector<const Image *> Document::planePointers() const {
    // Plane 0 comes first, then the rest in order; the pointers hold only until the planes are
    // replaced.
    std::vector<const Image *> planes{&image_};
    for (const Image &plane : morePlanes_)
        planes.push_back(&plane);
    return planes;
}

void Document::requireImage(const char *member) const {
    if (image_.empty())
        throw standardError(err::ObjectNotSet, std::string(member) + " needs an image, and the document holds none");
}

void Document::resetDisplayLimits(std::optional<double> black, std::optional<double> white) {
    // When both limits are given, no pixels are scanned; otherwise only the missing side is filled
    // from the limits of all planes, so a given black of 100 is kept beside an automatic white.
    if (!black || !white) {
        const auto [low, high] = automaticDisplayLimits(planePointers());
        black = black.value_or(low);
        white = white.value_or(high);
    }
    stretchMin_ = *black;
    stretchMax_ = *white;
}

void Document::keepDisplayLimitsMeaningful() {
    // The limits show part of the pixels' range when some pixel is at or above the black
    // limit and some at or below the white one; on a sky both are found at once.
    bool reachesBlack = false, reachesWhite = false;
    // Limits that are equal or reversed skip the scan and fall through to reset.
    if (stretchMin_ < stretchMax_)
        for (const Image *plane : planePointers())
            for (const float v : plane->pixels) {
                reachesBlack = reachesBlack || v >= stretchMin_;
                // NaN fails both tests, so blank pixels never count. Example: with limits
                // 1000..2000 and every pixel at 500, reachesBlack stays false and the limits are
                // reset.
                reachesWhite = reachesWhite || v <= stretchMax_;
                if (reachesBlack && reachesWhite)
                    return;
            }
    resetDisplayLimits(std::nullopt, std::nullopt);
}

} // namespace engine
